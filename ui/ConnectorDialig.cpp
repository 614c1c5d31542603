/*
 * Lets the user choose a hotspot or a wired link to the robot and shows a turning picture while
 * the link is being made. The dialog has two faces, choosing and progress; startProgressAnimation
 * brings up the second and setProgressVisible(false) returns to the first. A click on a button or
 * its caption settles the kind of connection from the current project type, sets m_bLinking and
 * calls link, which uses a replacement function if one is set and ConnectorInstance otherwise. If
 * the dialog finishes while m_bLinking is still set, done drops the link.
 */
#include "ui/ConnectorDialig.h"

#include "core/CSS.h"
#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "editor/QWidgetUtils.h"
#include "net/ConnectorInstance.h"
#include "ui/SsidDialog.h"
#include "widgets/MessageDialog.h"
#include "widgets/PanelShape.h"
#include "widgets/ScreenFit.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

// Project types by what their connection allows.
const int kSerialPortModels[] = {8, 73, 75, 12, 76, 77, 43, 44};
// A subset of the serial list: 43 and 44 are missing here, so they use a serial cable but may use
// the hotspot too.
const int kWiredOnlyModels[] = {8, 73, 75, 12, 76, 77};
// These are wired-only as well; for them the settings button stays hidden.
const int kModelsWithoutHotspotSettings[] = {8, 73, 75};

// The length is deduced from the array, so a list can grow without a count to keep in step.
template <std::size_t N>
bool contains(const int (&types)[N], int type)
{
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

const QString kSsidKey = QStringLiteral("ssid.id");

// Joins adjacent string literals at compile time, so its argument must be a literal. It is
// undefined again after the constructor.
#define PICTURE(file) ":/connector_dialog/res/images/connector_dialog/" file

const char* const kBackgroundStyle = "QWidget{ border-image: url(" PICTURE("bakground.png") ");}";
const char* const kLineStyle = "QLabel{background-color:rgba(0,0,0,10%);}";
const char* const kCloseIcon = PICTURE("close_icon.png");
const char* const kProgressBackgroundStyle = "QWidget{ border-image: url(" PICTURE("progrss_back.png") ");}";
const char* const kProgressImageStyle =
    "QWidget{background:transparent; border-image: url(" PICTURE("progress_anima.png") ");}";
const char* const kProgressViewStyle = "background:transparent;border: none;";
const char* const kWirelessLabelStyle = "QLabel{color:#ffffff};";
const char* const kWireLabelStyle = "QLabel{color:#ffffff;};";

// Border images of a picture button, addressed to its object name, with a disabled face when given.
QString buttonStyle(const QString& name, const char* normal, const char* hover, const char* pressed,
                    const char* disabled = nullptr)
{
    QString style = QWidgetUtils::ButtonIconStyleSheet(name, QString::fromLatin1(normal), QString::fromLatin1(hover),
                                                       QString::fromLatin1(pressed));
    if (disabled)
        style += QStringLiteral(" QPushButton#%1:disabled{border-image: url(%2);}").arg(name, QString::fromLatin1(disabled));
    return style;
}

// The name must be the one the style was built with, because the style selects the button by
// "#name"; under another name the pictures would not apply.
QPushButton* createPictureButton(const char* name, const QRect& geometry, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setStyleSheet(style);
    return button;
}

// Lays a caption over the lower part of a square button with side s. For s = 150 it starts 90
// pixels below the button's top and is 110 wide, 20 in from either side.
QLabel* createCaption(const char* name, const QRect& button, int s, const char* style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(button.x() + 20, static_cast<int>(0.6 * s) + button.y(), s - 40, 54);
    label->setStyleSheet(QString::fromLatin1(style));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Create comes first, as it gives the facade the kind and attributes of the connection that
// linkToRobot then opens.
void linkThroughFacade(Net::CONNECT_TYPE type, const Net::Attribute_t& attributes)
{
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    facade->Create(type, attributes);
    facade->linkToRobot();
}

// Shared by all dialogs of this class; while it is empty, links go through the facade.
ConnectorDialig::LinkFunction s_linkFunction;

// Goes to the facade even when a replacement function made the link.
void abandonLink()
{
    qCDebug(lcUi) << "ConnectorDialig: link abandoned";
    Net::ConnectorInstance::getInstance()->unlink();
}

void link(Net::CONNECT_TYPE type, const Net::Attribute_t& attributes)
{
    qCDebug(lcUi) << "ConnectorDialig: connecting, kind" << type;
    if (s_linkFunction)
        s_linkFunction(type, attributes);
    else
        linkThroughFacade(type, attributes);
}

// Asked for anew at each use and not kept, so a change of project between two clicks is taken into
// account.
int currentProjectType()
{
    return CommonHelper::getInstance()->getProjectType();
}

} // namespace

ConnectorDialig::ConnectorDialig(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(Width, Height);
    move(placement(ScreenFit::availableArea()));

    // The side of the square picture buttons, taken from the height, so the resize above has to
    // come first. A height of 300 would give 135.
    const int s = static_cast<int>(0.45 * height());

    // Made before the other children, because later siblings are stacked on top of earlier ones.
    m_pBackground = new QWidget(this);
    m_pBackground->setObjectName(QStringLiteral("m_pBackground"));
    m_pBackground->setGeometry(0, 0, Width, Height);
    m_pBackground->setStyleSheet(QString::fromLatin1(kBackgroundStyle));
    PanelShape::attach(this, m_pBackground);

    m_pTitleLabel = new QLabel(this);
    m_pTitleLabel->setObjectName(QStringLiteral("m_pTitleLabel"));
    m_pTitleLabel->setGeometry(115, 10, 345, 50);
    m_pTitleLabel->setStyleSheet(QString());
    m_pTitleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = CSS::font();
    titleFont.setPointSize(15);
    titleFont.setWeight(QFont::Bold);
    m_pTitleLabel->setFont(titleFont);

    m_pLine = new QLabel(this);
    m_pLine->setGeometry(115, 70, 345, 1);
    m_pLine->setStyleSheet(QString::fromLatin1(kLineStyle));

    m_pCloseButton = new QPushButton(this);
    m_pCloseButton->setObjectName(QStringLiteral("m_pCloseButton"));
    m_pCloseButton->setGeometry(525, 10, 20, 20);
    m_pCloseButton->setIcon(QIcon(QString::fromLatin1(kCloseIcon)));
    m_pCloseButton->setStyleSheet(buttonStyle(m_pCloseButton->objectName(), ":/images/res/images/none.png",
                                              PICTURE("close_hover.png"), PICTURE("close_pressed.png")));

    // The buttons stand either side of x = 287.5, the middle of the title (115 + 345 / 2), with a
    // gap of 0.2 s. For s = 100 the left one starts at 177 and the right one at 297, after the
    // cast drops the half.
    const QRect wirelessRect(static_cast<int>(287.5 - 1.1 * s), static_cast<int>(0.7 * s), s, s);
    const QRect wireRect(static_cast<int>(0.1 * s + 287.5), static_cast<int>(0.7 * s), s, s);
    m_pWirelessButton = createPictureButton(
        "m_pWirelessButton", wirelessRect,
        buttonStyle(QStringLiteral("m_pWirelessButton"), PICTURE("wireless_normal.png"), PICTURE("wireless_hover.png"),
                    PICTURE("wireless_pressed.png"), PICTURE("wireless_disable.png")),
        this);
    m_pWireButton = createPictureButton(
        "m_pWireButton", wireRect,
        buttonStyle(QStringLiteral("m_pWireButton"), PICTURE("wire_normal.png"), PICTURE("wire_hover.png"),
                    PICTURE("wire_pressed.png"), PICTURE("wire_disable.png")),
        this);

    m_pWirelessLabel = createCaption("m_pWirelessLabel", wirelessRect, s, kWirelessLabelStyle, this);
    m_pWireLabel = createCaption("m_pWireLabel", wireRect, s, kWireLabelStyle, this);
    // The captions lie over the buttons and receive the clicks made there, so eventFilter passes
    // those on.
    m_pWirelessLabel->installEventFilter(this);
    m_pWireLabel->installEventFilter(this);

    m_pSettingButton = createPictureButton(
        "m_pSettingButton", QRect(40, 276, 30, 30),
        buttonStyle(QStringLiteral("m_pSettingButton"), PICTURE("setting_normal.png"), PICTURE("setting_hover.png"),
                    PICTURE("setting_pressed.png")),
        this);
    m_pSettingButton->hide();
    // Shows the button again only if the current project type has hotspot settings.
    setSettingButtonVisible(true);

    m_pProgressBackground = new QWidget(this);
    m_pProgressBackground->setObjectName(QStringLiteral("m_pProgressBackground"));
    m_pProgressBackground->setGeometry(187, 77, 201, 201);
    m_pProgressBackground->setStyleSheet(QString::fromLatin1(kProgressBackgroundStyle));

    // The spinner picture turns with the view that shows it.
    m_pScene = new QGraphicsScene(this);
    // Has no parent because a scene embeds only top-level widgets. The proxy made by addWidget
    // takes over its ownership.
    m_pProgressImage = new QWidget();
    m_pProgressImage->setGeometry(0, 0, 201, 201);
    m_pProgressImage->setStyleSheet(QString::fromLatin1(kProgressImageStyle));
    m_pScene->addWidget(m_pProgressImage);
    m_pScene->setSceneRect(0, 0, 201, 201);
    m_pProgressView = new QGraphicsView(m_pScene, this);
    m_pProgressView->setObjectName(QStringLiteral("m_pProgressView"));
    // 284 is about 201 times the square root of 2, the diagonal of the picture, so its corners
    // stay in view while it turns. The middle lies within half a pixel of that of the progress
    // background.
    m_pProgressView->setGeometry(145, 36, 284, 284);
    m_pProgressView->setStyleSheet(QString::fromLatin1(kProgressViewStyle));
    // With scroll bars allowed, the turned picture could make them appear and shift the view.
    m_pProgressView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pProgressView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pProgressView->setRenderHint(QPainter::SmoothPixmapTransform);

    connect(m_pCloseButton, &QPushButton::released, this, &ConnectorDialig::onCloseButtonClicked);
    connect(m_pWirelessButton, &QPushButton::released, this, &ConnectorDialig::onWirelessButtonClicked);
    connect(m_pWireButton, &QPushButton::released, this, &ConnectorDialig::onWireButtonClicked);
    connect(m_pSettingButton, &QPushButton::released, this, &ConnectorDialig::onSettingButtonClicked);
    // Return must not press the close button, made first and so the dialog's default otherwise.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    retranslate();

    WRITE_LOG(-1, QStringLiteral("ConnectorDialig::ConnectorDialig begin  %1").arg(1));
    // setProgressVisible(false) stops this timer, so it must not be called earlier in the
    // constructor.
    m_pProgressTimer = new QTimer(this);
    m_pProgressTimer->setInterval(ProgressIntervalMs);
    connect(m_pProgressTimer, &QTimer::timeout, this, &ConnectorDialig::onProgressTimeout);
}

#undef PICTURE

// Types outside the serial list fall to USB: 43 gives serial, 1 gives USB.
Net::CONNECT_TYPE ConnectorDialig::wiredConnectType(int projectType)
{
    return contains(kSerialPortModels, projectType) ? Net::CONNECT_SERIAL : Net::CONNECT_USB;
}

bool ConnectorDialig::isWiredOnly(int projectType)
{
    return contains(kWiredOnlyModels, projectType);
}

bool ConnectorDialig::hasHotspotSettings(int projectType)
{
    return !contains(kModelsWithoutHotspotSettings, projectType);
}

// Depends on the given area alone, so a position can be worked out without a dialog.
QPoint ConnectorDialig::placement(const QRect& available)
{
    return ScreenFit::centred(available, QSize(Width, Height)).topLeft();
}

// Affects dialogs that are already open too, from their next link on. An empty function brings the
// facade back.
void ConnectorDialig::setLinkFunction(LinkFunction function)
{
    s_linkFunction = std::move(function);
}

// Leaves out the settings button, whose visibility also depends on the project type; callers deal
// with it themselves.
void ConnectorDialig::setChoosingWidgetsVisible(bool visible)
{
    m_pTitleLabel->setVisible(visible);
    m_pLine->setVisible(visible);
    m_pWireButton->setVisible(visible);
    m_pWirelessButton->setVisible(visible);
    m_pWireLabel->setVisible(visible);
    m_pWirelessLabel->setVisible(visible);
}

// Passing false also ends the connecting state, so a later close does not drop the link. Passing
// true only swaps the widgets: it neither starts the timer nor sets m_bLinking.
void ConnectorDialig::setProgressVisible(bool visible)
{
    m_pProgressBackground->setVisible(visible);
    m_pProgressImage->setVisible(visible);
    m_pProgressView->setVisible(visible);
    if (!visible) {
        m_pProgressTimer->stop();
        m_bLinking = false;
    }
    setChoosingWidgetsVisible(!visible);
    setSettingButtonVisible(!visible);
}

// The argument is a wish: the button still stays hidden for project types without hotspot
// settings.
void ConnectorDialig::setSettingButtonVisible(bool visible)
{
    m_pSettingButton->setVisible(visible && hasHotspotSettings(currentProjectType()));
}

// Does not set m_bLinking. The click handlers do that just before they call link, so the progress
// face alone never causes an unlink.
void ConnectorDialig::startProgressAnimation()
{
    m_pProgressBackground->show();
    m_pProgressImage->show();
    m_pProgressView->show();
    setChoosingWidgetsVisible(false);
    m_pSettingButton->hide();
    m_pProgressTimer->start();
}

// Overwrites both members with the stored values, so call it before the prompt and not after.
void ConnectorDialig::readSsid()
{
    m_ssid = Config::getValue(kSsidKey);
    m_pwd = Config::getValue(Config::PasswordKey);
}

void ConnectorDialig::saveSsid(QString ssid, QString pwd)
{
    Config::setValue(kSsidKey, ssid);
    // Config hands the password to the credential store and keeps it out of config.json.
    Config::setValue(Config::PasswordKey, pwd);
    // Called once, after both values are set.
    Config::save();
}

// Returns false and changes nothing when the prompt is cancelled. When it is accepted, the members
// and the stored values both take the new entries, so a caller can link from the members at once.
bool ConnectorDialig::askForSsid()
{
    SsidDialog dialog(tr("SSID和密码"), m_ssid, m_pwd, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_ssid = dialog.m_pSsidEdit->text();
    m_pwd = dialog.m_pPwdEdit->text();
    saveSsid(m_ssid, m_pwd);
    // Without a working credential store the password lives until the program ends. The toast
    // goes over the owner of the dialog, so that it outlasts a link made at once.
    if (Config::takePasswordNotRemembered())
        MessageDialog::warning(tr("无法使用系统的密码存储，热点密码不会被记住"), parentWidget());
    return true;
}

// Each showing starts at the choosing face, whatever state the last one ended in, and follows the
// project type of that moment.
void ConnectorDialig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    setProgressVisible(false);
    m_pWirelessButton->setEnabled(!isWiredOnly(currentProjectType()));
}

// A disabled wireless button ignores clicks, but its caption still leads to the handler here,
// which is why onWirelessButtonClicked checks the project type itself.
bool ConnectorDialig::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_pWirelessLabel)
            onWirelessButtonClicked();
        else if (watched == m_pWireLabel)
            onWireButtonClicked();
    }
    return QDialog::eventFilter(watched, event);
}

void ConnectorDialig::languageChanged(LanguageChanger*)
{
    retranslate();
}

void ConnectorDialig::retranslate()
{
    m_pTitleLabel->setText(tr("连接机器人"));
    m_pCloseButton->setToolTip(tr("关闭"));
    m_pWirelessButton->setToolTip(tr("热点连接"));
    m_pWireButton->setToolTip(tr("有线连接"));
    m_pWirelessLabel->setText(tr("热点连接"));
    m_pWireLabel->setText(tr("有线连接"));
}

// Closing a visible QDialog goes through reject to done, so this button, like the Escape key, also
// drops a link in progress.
void ConnectorDialig::onCloseButtonClicked()
{
    close();
}

void ConnectorDialig::done(int result)
{
    // The owner ends the connecting state before it closes the dialog on the link's report.
    if (m_bLinking) {
        // Cleared before the unlink, so if that leads back into done, the link is not abandoned
        // twice.
        m_bLinking = false;
        m_pProgressTimer->stop();
        abandonLink();
    }
    QDialog::done(result);
}

void ConnectorDialig::onWireButtonClicked()
{
    startProgressAnimation();
    // Set first: the report may come, and end the connecting state, before link returns.
    m_bLinking = true;
    // A wired link needs no name or password, so the attributes are empty. Type 8, for example,
    // goes out as CONNECT_SERIAL.
    link(wiredConnectType(currentProjectType()), Net::Attribute_t());
}

void ConnectorDialig::onWirelessButtonClicked()
{
    WRITE_LOG(-1, QStringLiteral("ConnectorDialig::onWirelessButtonClicked begin  %1").arg(1));
    if (isWiredOnly(currentProjectType())) {
        // Clears the connecting state first, so that closing here drops no link.
        setProgressVisible(false);
        close();
        // Without a parent the toast goes over the main window.
        MessageDialog::information(tr("请使用有线方式连接机器人"), nullptr);
        return;
    }
    // The progress face comes up before the prompt, so a cancelled prompt has to restore the
    // choosing face below.
    startProgressAnimation();
    readSsid();
    // Asks only if the name or the password is missing; with both stored, the && skips the prompt
    // and the link starts straight away.
    if ((m_ssid.isEmpty() || m_pwd.isEmpty()) && !askForSsid()) {
        setProgressVisible(false);
        return;
    }
    Net::Attribute_t attributes;
    attributes.insert(Net::Attribute_t::SSID, m_ssid);
    attributes.insert(Net::Attribute_t::SSID_PWD, m_pwd);
    // Set only once the entries are there, so a cancelled prompt leaves no link to abandon.
    m_bLinking = true;
    link(Net::CONNECT_WIFI, attributes);
    WRITE_LOG(-1, QStringLiteral("ConnectorDialig::onWirelessButtonClicked getInstance()->Create  %1").arg(1));
}

// Reads again first, so the prompt opens with the stored values and not with older ones in the
// members. The answer is ignored because no link follows.
void ConnectorDialig::onSettingButtonClicked()
{
    readSsid();
    askForSsid();
}

void ConnectorDialig::onProgressTimeout()
{
    // rotate adds to the view's present transform, so the angle builds up with each tick, and the
    // next link goes on from where the last one stopped.
    m_pProgressView->rotate(m_fRotationStep);
}

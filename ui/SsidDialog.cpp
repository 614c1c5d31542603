/*
 * Asks for a network name and a password in a scaled panel centred in a transparent dialog as
 * large as the available screen. Positions and font sizes are given in design units and multiplied
 * by g_fScaleX and g_fScaleY. Return leads from the name field to the password field and from
 * there to the same check that the OK button runs; the dialog is accepted only when entryWarning
 * finds nothing to report. eventFilter handles these keys for both fields and both buttons, so
 * each of them must have the dialog installed as its filter.
 */
#include "ui/SsidDialog.h"

#include "core/CommonHelper.h"
#include "core/DialogScale.h"
#include "widgets/MessageDialog.h"
#include "widgets/PanelShape.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

const char* const kBackgroundStyle = "border-image: url(:/save_dialog/res/images/save_dialog/save_background.png);";
const char* const kFieldStyle = "border-image: url(:/save_dialog/res/images/save_dialog/save_edit.png);";
const char* const kTitleStyle = "color:rgb(37,37,40);font:bold;font-size:%1px;";
// The size marker occurs twice, and a single arg() call fills both places.
const char* const kButtonStyle =
    "QPushButton{color:rgb(37,37,40);font-size:%1px;border-image: url(:/save_dialog/res/images/save_dialog/save_cancel.png);}"
    "QPushButton:focus{color:rgb(23,124,200);text-decoration:underline;outline:none;}"
    "QPushButton:pressed{color:rgb(37,37,40);font-size:%1px;border-image: url(:/save_dialog/res/images/save_dialog/save_sure.png);}";

// Design size of the panel; its height gains 40 pixels after scaling.
constexpr int kPanelWidth = 842;
constexpr int kPanelHeight = 528;
constexpr int kPanelExtraHeight = 40;

// A font size in design units as style-sheet text (36 gives "14.4").
QString scaledFontSize(int designSize)
{
    // The smaller scale decides, so text does not outgrow its box when the two scales differ. Six
    // significant digits also round away noise from the multiplication.
    return QString::number(designSize * std::min(g_fScaleX, g_fScaleY), 'g', 6);
}

QSize availableScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen it falls back to 800 x 600, so the geometry still has a size to work with.
    return screen ? screen->availableGeometry().size() : QSize(800, 600);
}

bool isReturn(QEvent* event, QEvent::Type type)
{
    // The type check must come first: the cast below is valid only for key events, so callers may
    // ask only for key press or key release.
    if (event->type() != type)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Key_Enter is the one on the numeric keypad.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QLineEdit* createField(const QString& text, const QRect& geometry, QWidget* panel, QObject* filter)
{
    auto* field = new QLineEdit(text, panel);
    field->setGeometry(geometry);
    field->setEnabled(true);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setStyleSheet(QString::fromLatin1(kFieldStyle));
    field->raise();
    field->installEventFilter(filter);
    return field;
}

QPushButton* createButton(const QString& text, const QRect& geometry, QWidget* panel)
{
    auto* button = new QPushButton(text, panel);
    button->setGeometry(geometry);
    // Tab reaches it, a click keeps the focus where it is. Return in a field never presses it.
    button->setFocusPolicy(Qt::TabFocus);
    // In a dialog push buttons are auto-default unless told otherwise, and Return in a field would
    // press one.
    button->setAutoDefault(false);
    button->setStyleSheet(QString::fromLatin1(kButtonStyle).arg(scaledFontSize(30)));
    return button;
}

} // namespace

SsidDialog::SsidDialog(QString title, QString ssid, QString pwd, QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    const QSize available = availableScreenSize();
    resize(available);

    m_pPanel = new QWidget(this);
    m_pPanel->setObjectName(QStringLiteral("m_pPanel"));
    // Uses the same size that the dialog was just given, so the panel is centred in the dialog's
    // own coordinates.
    m_pPanel->setGeometry(panelGeometry(available));
    m_pPanel->setAttribute(Qt::WA_TranslucentBackground);
    PanelShape::attach(this, m_pPanel);

    m_pBackgroundLabel = new QLabel(m_pPanel);
    m_pBackgroundLabel->setGeometry(0, 0, m_pPanel->width(), m_pPanel->height());
    m_pBackgroundLabel->setScaledContents(true);
    m_pBackgroundLabel->setStyleSheet(QString::fromLatin1(kBackgroundStyle));
    m_pBackgroundLabel->lower();

    m_pTitleLabel = new QLabel(title, m_pPanel);
    m_pTitleLabel->setObjectName(QStringLiteral("m_pTitleLabel"));
    m_pTitleLabel->setGeometry(scaled(108, 27, 630, 110));
    m_pTitleLabel->setWordWrap(true);
    m_pTitleLabel->setAlignment(Qt::AlignCenter);
    m_pTitleLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pTitleLabel->setStyleSheet(QString::fromLatin1(kTitleStyle).arg(scaledFontSize(36)));
    m_pTitleLabel->raise();

    auto* ssidLabel = new QLabel(QStringLiteral("SSID:"), m_pPanel);
    ssidLabel->setGeometry(scaled(100, 182, 160, 88));
    m_pSsidEdit = createField(ssid, scaled(275, 182, 432, 88), m_pPanel, this);
    m_pSsidEdit->setObjectName(QStringLiteral("m_pSsidEdit"));

    auto* pwdLabel = new QLabel(tr("密码:"), m_pPanel);
    pwdLabel->setGeometry(scaled(100, 290, 160, 88));
    m_pPwdEdit = createField(pwd, scaled(275, 290, 432, 88), m_pPanel, this);
    m_pPwdEdit->setObjectName(QStringLiteral("m_pPwdEdit"));
    m_pPwdEdit->setEchoMode(QLineEdit::Password);

    m_pOkButton = createButton(tr("确定"), scaled(205, 400, 186, 105), m_pPanel);
    m_pOkButton->setObjectName(QStringLiteral("m_pOkButton"));
    m_pCancelButton = createButton(tr("取消"), scaled(400, 400, 186, 105), m_pPanel);
    m_pCancelButton->setObjectName(QStringLiteral("m_pCancelButton"));
    connect(m_pOkButton, &QPushButton::clicked, this, &SsidDialog::onComfrimBtnClicked);
    connect(m_pCancelButton, &QPushButton::clicked, this, &SsidDialog::onClose);
    m_pOkButton->installEventFilter(this);
    m_pCancelButton->installEventFilter(this);

    // No stop for Tab: focused, the window shows nothing.
    setFocusPolicy(Qt::NoFocus);
}

// Each value is scaled by its own axis and cut to a whole number. At a scale of 0.4 the title's
// (108, 27, 630, 110) becomes (43, 10, 252, 44).
QRect SsidDialog::scaled(int x, int y, int w, int h)
{
    return QRect(static_cast<int>(x * g_fScaleX), static_cast<int>(y * g_fScaleY), static_cast<int>(w * g_fScaleX),
                 static_cast<int>(h * g_fScaleY));
}

QRect SsidDialog::panelGeometry(const QSize& available)
{
    // At a scale of 0.4 the width is 336 and the height 211.2 + 40, cut to 251. In an area of 800
    // x 600 the panel then stands at (232, 174).
    const int width = static_cast<int>(kPanelWidth * g_fScaleX);
    const int height = static_cast<int>(kPanelHeight * g_fScaleY + kPanelExtraHeight);
    return QRect(static_cast<int>(available.width() / 2.0 - width / 2.0),
                 static_cast<int>(available.height() / 2.0 - height / 2.0), width, height);
}

void SsidDialog::setSsidAndPwd(QString ssid, QString pwd)
{
    m_pSsidEdit->setText(ssid);
    m_pPwdEdit->setText(pwd);
}

QString SsidDialog::entryWarning() const
{
    // Reports the first problem only, the name before the password. A text of exactly MaxLength
    // passes; size() counts UTF-16 units, not bytes, and spaces count as text.
    const QString ssid = m_pSsidEdit->text();
    const QString pwd = m_pPwdEdit->text();
    if (ssid.isEmpty())
        return tr("SSID不能为空，请重新输入!");
    if (ssid.size() > MaxLength)
        return tr("SSID长度不能超过50，请重新输入!");
    if (pwd.isEmpty())
        return tr("密码不能为空，请重新输入!");
    if (pwd.size() > MaxLength)
        return tr("密码长度不能超过50，请重新输入!");
    return QString();
}

void SsidDialog::onComfrimBtnClicked()
{
    const QString warning = entryWarning();
    // After the warning the dialog stays open with both entries intact, so the user can correct
    // them.
    if (!warning.isEmpty()) {
        MessageDialog::warning(warning, this);
        return;
    }
    accept();
}

void SsidDialog::onClose()
{
    // close() ends the dialog as rejected, which tells it apart from a confirmed entry.
    close();
}

bool SsidDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Return presses the button that has the focus, as Space does.
    if ((watched == m_pOkButton || watched == m_pCancelButton) && isReturn(event, QEvent::KeyPress)) {
        // Holding the key down clicks just once; the repeats are still swallowed below, so they do
        // not reach the button or the dialog.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            static_cast<QPushButton*>(watched)->click();
        return true;
    }
    if ((watched == m_pSsidEdit || watched == m_pPwdEdit) && isReturn(event, QEvent::KeyRelease)) {
        // Run after the key handling is over, and only while the dialog still exists.
        QPointer<SsidDialog> self(this);
        // In the name field Return only moves on; in the password field it confirms, with the same
        // checks as the OK button.
        if (watched == m_pSsidEdit) {
            CommonHelper::getInstance()->wait(10, [self] {
                if (self)
                    self->m_pPwdEdit->setFocus(Qt::OtherFocusReason);
            });
        } else {
            CommonHelper::getInstance()->wait(10, [self] {
                if (self)
                    self->onComfrimBtnClicked();
            });
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SsidDialog::mousePressEvent(QMouseEvent* e)
{
    // The panel is a direct child of the dialog, so its geometry and the event's position share
    // one coordinate system.
    if (m_bCloseOnPressOutside && !m_pPanel->geometry().contains(e->localPos().toPoint()))
        close();
    QDialog::mousePressEvent(e);
}

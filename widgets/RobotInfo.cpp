/*
 * Lays out a framed robot picture above a name bar and refits both to the space the layout gives
 * them. setInfo hands the path to the child that paints the picture and the name to the label,
 * then measures the name anew. Resizes of the two labels come back through the event filter, which
 * recomputes the picture's margins or the bar's insets. The last inset is remembered so that the
 * same style sheet is not set twice.
 */
#include "widgets/RobotInfo.h"

#include "core/CSS.h"

#include <QEvent>
#include <QFileInfo>
#include <QVariant>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The robot's picture, as large as the area allows with its own proportions, in the middle.
// A picture "x.png" beside "x@2x.png" is drawn from the larger one on screens of high density.
class RobotPicture : public QWidget
{
public:
    using QWidget::QWidget;

    void setPicture(const QString& path)
    {
        // Dropping the old picture first means that an empty path, or a file that fails to load,
        // leaves the area blank instead of showing the previous robot.
        m_picture = QPixmap();
        const QFileInfo file(path);
        const QString sharp = file.path() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral("@2x.")
            + file.suffix();
        // A missing or unreadable larger file makes load() fail, and the plain path is tried next.
        // The density of 2 set on the larger one lets paintEvent work out its size in widget
        // units.
        if (!path.isEmpty() && devicePixelRatioF() > 1 && m_picture.load(sharp))
            m_picture.setDevicePixelRatio(2);
        else if (!path.isEmpty())
            m_picture.load(path);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_picture.isNull())
            return;
        // Pixels divided by density give the size in widget units, which is then scaled up or down
        // to fit: a 200 x 100 picture in a 100 x 100 area is drawn at 100 x 50.
        const QSize size = (m_picture.size() / m_picture.devicePixelRatio()).scaled(this->size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(rect().center());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace

RobotInfo::RobotInfo(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RobotInfo"));
    resize(667, 611);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setStyleSheet(QStringLiteral("QWidget#RobotInfo-1 { border-image: url(:/topview/res/images/topview/robot_info_bg.png);}"));

    auto* horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(4, 9, 4, 9);

    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto* verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_robotIcon = new QLabel(widget);
    m_robotIcon->setObjectName(QStringLiteral("m_robotIcon"));
    QSizePolicy iconPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    iconPolicy.setHorizontalStretch(1);
    iconPolicy.setVerticalStretch(1);
    m_robotIcon->setSizePolicy(iconPolicy);
    m_robotIcon->setMaximumSize(9999999, 9999999);
    m_robotIcon->setStyleSheet(QStringLiteral("QLabel#m_robotIcon{border-image: url(:/topview/res/images/topview/robot_select.png);}"));
    m_robotIcon->setScaledContents(false);
    m_robotIcon->setWordWrap(false);
    m_robotIcon->setMargin(10);
    // The label serves as the frame, and this layout keeps the picture inside it.
    // fitPictureMargins later changes the margins of this same layout, so the label must have one
    // before its event filter is installed.
    auto* iconLayout = new QVBoxLayout(m_robotIcon);
    iconLayout->setContentsMargins(PictureMargin, PictureMargin, PictureMargin, PictureMargin);
    m_pIcon = new RobotPicture(m_robotIcon);
    m_pIcon->setObjectName(QStringLiteral("m_pIcon"));
    iconLayout->addWidget(m_pIcon);

    m_robotName = new QLabel(widget);
    m_robotName->setObjectName(QStringLiteral("m_robotName"));
    m_robotName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_robotName->setMaximumSize(16777215, 16777215);
    m_robotName->setBaseSize(0, 0);
    m_robotName->setAlignment(Qt::AlignCenter);
    m_robotName->setScaledContents(false);
    m_robotName->setWordWrap(false);
    m_robotName->setMargin(0);

    verticalLayout->addWidget(m_robotIcon, 5);
    verticalLayout->addWidget(m_robotName, 1);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Index 2 is the spacer just added, as addItem takes no stretch. Frame, name and spacer thus
    // have stretches of 5, 1 and 1.
    verticalLayout->setStretch(2, 1);

    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout->addWidget(widget);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout->setStretch(0, 1);
    horizontalLayout->setStretch(1, 900);
    horizontalLayout->setStretch(2, 1);

    // A child of the name label outside any layout, so placeNameOverlay has to set its geometry by
    // hand.
    m_pNameOverlay = new QLabel(m_robotName);
    m_pNameOverlay->setAlignment(Qt::AlignCenter);
    QFont overlayFont = CSS::font();
    overlayFont.setPixelSize(12);
    m_pNameOverlay->setFont(overlayFont);
    m_pNameOverlay->setStyleSheet(CSS::fontStyleSheet(QStringLiteral("#FFFFFF"), 12));
    placeNameOverlay();
    // Installed once both labels, the frame's layout and the overlay exist, because the filter's
    // handlers use them.
    m_robotName->installEventFilter(this);
    m_robotIcon->installEventFilter(this);
    // m_nameBarInset is still -1, below any inset the bounds allow, so this first call is certain
    // to set the bar's style sheet.
    fitNameBar();
}

void RobotInfo::setInfo(QString p_Image, QString p_Name)
{
    // Drawn by the widget itself: a border image would stretch the picture to the area's shape.
    static_cast<RobotPicture*>(m_pIcon)->setPicture(p_Image);
    m_pIcon->setProperty("picture", p_Image);
    m_robotName->setText(p_Name);
    m_robotIcon->setToolTip(p_Name);
    // A new name changes the room needed even if the label keeps its size and no resize event
    // comes, so the fit is run here, after the text is set.
    fitNameBar();
}

void RobotInfo::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placeNameOverlay();
}

bool RobotInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_robotName && event->type() == QEvent::Resize)
        fitNameBar();
    else if (watched == m_robotIcon && event->type() == QEvent::Resize)
        fitPictureMargins();
    // The resize is only observed, not consumed, so the labels still handle it themselves.
    return QWidget::eventFilter(watched, event);
}

void RobotInfo::fitPictureMargins()
{
    // A low top bar (a small or scaled screen) gives the frame little height: fixed margins
    // would leave the picture a fraction of it.
    const QSize frame = m_robotIcon->size();
    // For a frame 300 wide and 60 high the margins are 10 across (a tenth would be 30) and 6 down.
    const int across = qMin(PictureMargin, frame.width() / PictureMarginShare);
    const int down = qMin(PictureMargin, frame.height() / PictureMarginShare);
    m_robotIcon->layout()->setContentsMargins(across, down, across, down);
}

void RobotInfo::fitNameBar()
{
    // Applies any pending style to the label first, since that can change the font the name is
    // measured with.
    m_robotName->ensurePolished();
    const int nameWidth = m_robotName->fontMetrics().horizontalAdvance(m_robotName->text());
    // Without it the area would shrink with the insets, and the bar with it back onto the name.
    m_robotName->setMinimumWidth(nameWidth + 2 * (NamePadding + NameBarLeastInset));
    // What is left beside the name on each side, less the padding, held between 6 and 12. For a
    // name 80 wide, a label of 120 gives 14, cut to 12; one of 110 gives 9; the minimum width of
    // 104 gives exactly 6.
    const int inset = qBound(NameBarLeastInset, (m_robotName->width() - nameWidth) / 2 - NamePadding, NameBarInset);
    if (inset == m_nameBarInset)
        return;
    // Stored before the style sheet is set, so that if the new style resizes the label and leads
    // back here, the same inset ends the call early.
    m_nameBarInset = inset;
    // The bar keeps inside the frame's rounded outline.
    m_robotName->setStyleSheet(QStringLiteral("QLabel#m_robotName{color: white; margin: 0px %1px; "
                                              "border-image: url(:/topview/res/images/topview/robot_title.png);}")
                                   .arg(inset));
}

void RobotInfo::placeNameOverlay()
{
    // Leaves 5 pixels free at either end: a label 120 wide gets an overlay 110 wide starting at 5.
    m_pNameOverlay->setGeometry(5, 0, m_robotName->width() - 10, m_robotName->height());
}

/*
 * Builds a column of three picture buttons from a table and passes each button's release on as a
 * signal of the bar itself, so a listener need not reach for the buttons.
 */
#include "editor/ZoomToolBar.h"

#include "editor/QWidgetUtils.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One row per button, top to bottom: object name and the picture's name under zoom_tools/.
struct ZoomButton_t
{
    const char* objectName;
    const char* picture;
};

const ZoomButton_t s_buttons[] = {
    {"zoomIn", "zoomIn"},
    {"zoomOut", "zoomOut"},
    {"zoomNormal", "zoom-normal"},
};

QPushButton* zoomButton(const ZoomButton_t& p_Row, QWidget* p_pParent, QVBoxLayout* p_pLayout)
{
    const QString l_Name = QString::fromLatin1(p_Row.objectName);
    // The first arg call fills %1 and leaves %2 for the button state: the third row's hover
    // picture ends in zoom-normal-hover.png.
    const QString l_Picture =
        QStringLiteral(":/zoom_tools/res/images/zoom_tools/%1-%2.png").arg(QString::fromLatin1(p_Row.picture));
    auto* l_pButton = new QPushButton(p_pParent);
    l_pButton->setObjectName(l_Name);
    l_pButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QWidgetUtils::setButtonIconStyleSheet(l_pButton, l_Picture.arg(QStringLiteral("normal")),
                                          l_Picture.arg(QStringLiteral("hover")), l_Picture.arg(QStringLiteral("pressed")));
    // Equal stretch shares out the height: a bar 320 high, less two gaps of 10, gives each button
    // 100.
    p_pLayout->addWidget(l_pButton, 1);
    return l_pButton;
}

} // namespace

ZoomToolBar::ZoomToolBar(QWidget* p_pParent)
    : QWidget(p_pParent)
{
    auto* l_pLayout = new QVBoxLayout(this);
    l_pLayout->setContentsMargins(0, 0, 0, 0);
    l_pLayout->setSpacing(10);
    // The indices tie the table's rows to the members, so reordering the table means changing them
    // too.
    m_pZoomIn = zoomButton(s_buttons[0], this, l_pLayout);
    m_pZoomOut = zoomButton(s_buttons[1], this, l_pLayout);
    m_pZoomNormal = zoomButton(s_buttons[2], this, l_pLayout);
    connect(m_pZoomIn, &QPushButton::released, this, &ZoomToolBar::zoomIn);
    connect(m_pZoomOut, &QPushButton::released, this, &ZoomToolBar::zoomOut);
    connect(m_pZoomNormal, &QPushButton::released, this, &ZoomToolBar::zoomNormal);
}

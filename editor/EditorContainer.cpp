/*
 * Lays out a content widget inside a frame made of child widgets whose style sheets name the
 * border pictures. Each layout goes through updateGeometry, reached from setGeometry and from
 * resize events, and works from the width and height alone. Margins and title size are read during
 * the layout, so a change to them shows at the next one. A separate free function places the
 * scroll bars of a scroll area.
 */
#include "editor/EditorContainer.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>

namespace {

const int s_cornerWidth = 40;
const int s_cornerHeight = 15;
const int s_stripHeight = 9;

QWidget* framePiece(QWidget* p_pParent, const QString& p_StyleSheet)
{
    auto* l_pPiece = new QWidget(p_pParent);
    l_pPiece->setStyleSheet(p_StyleSheet);
    return l_pPiece;
}

} // namespace

EditorContainer::EditorContainer(QWidget* p_pContent, QWidget* p_pParent)
    : QWidget(p_pParent)
    , m_pContent(p_pContent)
{
    // The pieces come after the content, so they lie above it.
    m_pContent->setParent(this);
    m_pTopLeft = framePiece(this, QStringLiteral("QWidget{ border-image: url(:/edit_area/res/images/edit_area/top_left.png); }"));
    m_pTopMid = framePiece(this, QStringLiteral("QWidget{border-left-width: 40px;border-right-width: 40px; border-image: "
                                                "url(:/edit_area/res/images/edit_area/top_mid.png) 0 10 0 10 stretch stretch; }"));
    m_pTopRight = framePiece(this, QStringLiteral("QWidget{ border-image: url(:/edit_area/res/images/edit_area/top_right.png); }"));
    m_pBottomLeft =
        framePiece(this, QStringLiteral("QWidget{ border-image: url(:/edit_area/res/images/edit_area/bottom_left.png); }"));
    m_pBottomMid = framePiece(this, QStringLiteral("QWidget{border-left-width: 40px;border-right-width: 40px; border-image: "
                                                   "url(:/edit_area/res/images/edit_area/bottom_mid.png) 0 10 0 10 stretch stretch; }"));
    m_pBottomRight =
        framePiece(this, QStringLiteral("QWidget{ border-image: url(:/edit_area/res/images/edit_area/bottom_right.png); }"));
    m_pTitle = new QLabel(this);
    m_pTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTitle->setStyleSheet(QStringLiteral("QWidget{border-left-width: 10px;border-right-width: 8px; border-image: "
                                           "url(:/edit_area/res/images/edit_area/widget_title.png) 0 10 0 20 stretch stretch; }"));
    // An explicit hide is needed: a child that was merely not shown yet would appear together with
    // the frame.
    m_pTitle->hide();
}

void EditorContainer::resizeEvent(QResizeEvent* p_pEvent)
{
    QWidget::resizeEvent(p_pEvent);
    // QWidget::setGeometry is not virtual, so a resize made through a QWidget pointer or by a
    // layout reaches the children through this event.
    updateGeometry(QRect(0, 0, width(), height()));
}

// With the default margins a 500 x 300 frame gives the content the place (5, 10) and the size 490
// x 280. The name hides QWidget::updateGeometry(), which takes no argument.
void EditorContainer::updateGeometry(const QRect& p_Rect)
{
    const int l_W = p_Rect.width();
    const int l_H = p_Rect.height();
    if (m_pContent)
        m_pContent->setGeometry(m_marginLeft, m_marginTop, l_W - m_marginLeft - m_marginRight,
                                l_H - m_marginTop - m_marginBottom);
    m_pTitle->setGeometry(0, 0, m_titleWidth, m_titleHeight);
    m_pTopLeft->setGeometry(0, 0, s_cornerWidth, s_cornerHeight);
    // The strip fills the space between the corners: in a frame 500 wide it starts at 40 and is
    // 420 wide.
    m_pTopMid->setGeometry(s_cornerWidth, 0, l_W - 2 * s_cornerWidth, s_stripHeight);
    m_pTopRight->setGeometry(l_W - s_cornerWidth, 0, s_cornerWidth, s_cornerHeight);
    m_pBottomLeft->setGeometry(0, l_H - s_cornerHeight, s_cornerWidth, s_cornerHeight);
    m_pBottomMid->setGeometry(s_cornerWidth, l_H - s_stripHeight, l_W - 2 * s_cornerWidth, s_stripHeight);
    m_pBottomRight->setGeometry(l_W - s_cornerWidth, l_H - s_cornerHeight, s_cornerWidth, s_cornerHeight);
}

void EditorContainer::setGeometry(const QRect& p_Rect)
{
    QWidget::setGeometry(p_Rect);
    // Qt holds back the resize event of a hidden widget until it is shown; laying out here places
    // the children at once.
    updateGeometry(p_Rect);
}

// The places are worked out once from the present size of the parents, so the function has to be
// called again after a resize.
void updateScrillBar(QAbstractScrollArea* p_pArea)
{
    if (!p_pArea)
        return;
    QScrollBar* l_pHorizontal = p_pArea->horizontalScrollBar();
    if (QWidget* l_pParent = l_pHorizontal->parentWidget())
        l_pHorizontal->setGeometry(22, 0, l_pParent->width() - 28, 14);
    QScrollBar* l_pVertical = p_pArea->verticalScrollBar();
    if (QWidget* l_pParent = l_pVertical->parentWidget())
        l_pVertical->setGeometry(0, 5, 14, l_pParent->height());
}

/*
 * Recomputes the geometry of one child, assigned from outside, on each resize, using the policy
 * and ratio fixed at construction.
 */
#include "widgets/QSizePolicyWidget.h"

#include <algorithm>

QSizePolicyWidget::QSizePolicyWidget(QWidget* parent, SizePolicyType policy, double ratio)
    : QWidget(parent)
    , m_policy(policy)
    , m_ratio(ratio)
{
}

QRect QSizePolicyWidget::childGeometry(const QSize& size, SizePolicyType policy, double ratio)
{
    const int w = size.width();
    const int h = size.height();
    int cw = 0;
    int ch = 0;
    switch (policy) {
    case FillWidth:
        cw = w;
        // The ratio is height over width here, but width over height under FillHeight; the square
        // ignores it.
        ch = static_cast<int>(w * ratio);
        break;
    case FillHeight:
        ch = h;
        cw = static_cast<int>(h * ratio);
        break;
    default:
        cw = ch = std::min(w, h);
        break;
    }
    // Half of what is left over goes on each side: 200 x 100 with FillWidth and 0.25 gives a 200 x
    // 50 child at (0, 25).
    return QRect(static_cast<int>((w - cw) * 0.5), static_cast<int>((h - ch) * 0.5), cw, ch);
}

void QSizePolicyWidget::resizeEvent(QResizeEvent*)
{
    // Assigning the child does not place it; the next resize does.
    if (!m_pChild)
        return;
    m_pChild->setGeometry(childGeometry(size(), m_policy, m_ratio));
}

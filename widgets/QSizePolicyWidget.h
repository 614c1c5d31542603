#pragma once

#include <QRect>
#include <QWidget>

// Keeps one child centred inside itself as a square or at a fixed width-to-height ratio.
class QSizePolicyWidget : public QWidget
{
    Q_OBJECT
public:
    enum SizePolicyType { Square = 1, FillWidth = 2, FillHeight = 3 };

    QSizePolicyWidget(QWidget* parent, SizePolicyType policy, double ratio);

    // The child's geometry inside a widget of the given size.
    static QRect childGeometry(const QSize& size, SizePolicyType policy, double ratio);

    QWidget* m_pChild = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SizePolicyType m_policy;
    double m_ratio;
};

#pragma once

#include <QToolBar>

// The top bar's tool bar: draws its handle only, so the top bar's background shows through.
class FableToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit FableToolBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

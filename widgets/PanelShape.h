#pragma once

#include <QObject>
#include <QPointer>
#include <QRegion>

class QWidget;

// Cuts a translucent window down to its panel where the desktop does not composite
// (DesktopCompositing): there the window's see-through parts would show black around the panel.
// The window is cut again whenever it is shown and whenever the panel moves or changes size.
class PanelShape : public QObject
{
    Q_OBJECT
public:
    // The shape lives as long as the window.
    static void attach(QWidget* window, QWidget* panel);

    // The pixels of the window that the panel paints at least half opaque, in window coordinates.
    static QRegion paintedRegion(QWidget* window, QWidget* panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelShape(QWidget* window, QWidget* panel);
    void apply();

    QWidget* m_pWindow;
    QPointer<QWidget> m_pPanel;
    bool m_applying = false;
};

#pragma once

#include <QObject>

class QWidget;

// For the start-up benchmark (bench/startup): with QUORIN_STARTUP_PROBE set in the environment,
// writes the steady clock in microseconds to standard output once the window has been painted
// for the first time, and quits. Without the variable it does nothing.
class StartupProbe : public QObject
{
    Q_OBJECT
public:
    static void watch(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

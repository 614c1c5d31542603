/*
 * Times the first paint of a window through an event filter that the window owns, then ends the
 * application.
 */
#include "app/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

void StartupProbe::watch(QWidget* window)
{
    if (qEnvironmentVariableIsSet("QUORIN_STARTUP_PROBE"))
        window->installEventFilter(new StartupProbe(window));
}

bool StartupProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        // Removed at the first paint, so later repaints cannot schedule a second report.
        watched->removeEventFilter(this);
        // After the whole window, children too, has been painted and put on the screen.
        QTimer::singleShot(0, this, [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("shown %lld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    // The event is not consumed, so the window still paints itself.
    return false;
}

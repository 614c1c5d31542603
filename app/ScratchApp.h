#pragma once

#include "app/SingleApplication.h"

#include <QApplication>
#include <QStringList>

class QTimer;

// The application object: where the data goes (SandBox), single-instance guard, background link
// drop, file-open requests.
class ScratchApp : public QApplication
{
    Q_OBJECT
public:
    static constexpr int BackgroundDelayMs = 2000;

    ScratchApp(int& argc, char** argv, int flags = ApplicationFlags);
    ~ScratchApp() override;

    bool isAnotherInstanceRunning() const { return m_pSingleApplication->m_bRunning; }

    // File-open requests that came before the main window existed; posted to it once it does.
    void deliverPendingFileOpens();

    QTimer* backgroundTimer() const { return m_pBackgroundTimer; }

public slots:
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onTimeout();

protected:
    bool event(QEvent* e) override;

private:
    SingleApplication* m_pSingleApplication;
    QTimer* m_pBackgroundTimer;
    QStringList m_pendingFileOpens;
};

#pragma once

#include <QObject>

class QLocalServer;

// Single-instance guard over a local socket named after the application: a second start only
// connects, and the first instance raises its window.
class SingleApplication : public QObject
{
    Q_OBJECT
public:
    explicit SingleApplication(QObject* parent = nullptr);

    QLocalServer* m_pLocalServer = nullptr;
    bool m_bRunning = false;

private slots:
    void newLocalSocketConnection();
};

#pragma once

#include <QObject>

class QLocalServer;

// Single-instance guard over a local socket named after the application, one for each user, in a
// folder of the user's alone (the runtime folder, else one of the user's in the temporary folder,
// else the user's cache folder): a second start of the same user only connects, and the first
// instance raises its window. Another user's program, or anything another user puts at a name of
// the guard, never stands for this one nor holds a start up.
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

#pragma once

#include <QObject>

class QLocalServer;

// Single-instance guard over a local socket named after the application, one for each user (in
// the user's runtime folder where there is one): a second start of the same user only connects,
// and the first instance raises its window. Another user's program never stands for this one.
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

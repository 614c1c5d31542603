#pragma once

#include "FakeConnector.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// A robot behind a FakeConnector, for the file transfers of the update: it answers file-exists
// questions from the files it holds (by name, size and CRC-32), takes each file the link is asked
// to send (reporting two packages and success, as a link does), and counts install commands.
// It works through what the link recorded from its own timer, so it answers in the event loop.
class FakeRobot : public QObject
{
    Q_OBJECT
public:
    explicit FakeRobot(FakeConnector* link, QObject* parent = nullptr);

    // Files the robot holds, by robot-side name.
    QMap<QString, QByteArray> files;
    // Robot-side names asked about and received, in order.
    QStringList questions;
    QStringList received;
    int installs = 0;

    // Switches: leave questions unanswered, leave sent files unfinished, or answer every
    // question with this frame instead.
    bool answerQuestions = true;
    bool takeFiles = true;
    QByteArray fixedAnswer;

    // A file-exists answer frame: byte 11 is 0 when the file is held.
    static QByteArray existsAnswer(bool held);

private slots:
    void pump();

private:
    void handleFrame(const QByteArray& frame);

    QPointer<FakeConnector> m_pLink;
    int m_packetsSeen = 0;
    int m_filesSeen = 0;
    QTimer m_timer;
};

#pragma once

#include <QProcess>
#include <QString>

// Two linked pseudo-terminals made by socat, as the two ends of a serial cable: the robot
// simulator opens one, the editor's serial link the other. QSerialPort opens them by path.
class PtyPair
{
public:
    PtyPair() = default;
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Whether socat can be found.
    static bool available();
    // Makes the pair as links in the folder; false with the reason when it does not appear.
    bool start(const QString& folder, QString* error = nullptr);
    // Ends socat: both ends go away, as a pulled cable.
    void stop();

    QString robotEnd() const { return m_robotEnd; }
    QString appEnd() const { return m_appEnd; }

private:
    QProcess m_socat;
    QString m_robotEnd;
    QString m_appEnd;
};

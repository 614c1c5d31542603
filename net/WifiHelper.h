#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace Net {

// Reads the key of a stored wireless profile from the output of another desktop platform's
// profile command. Nothing in the system calls it, and the platforms this system is built for
// have no such command: getWlanPassword() runs nothing there. The key is never logged or sent.
class WifiHelper : public QObject
{
    Q_OBJECT
public:
    explicit WifiHelper(QObject* parent = nullptr);

    void getWlanPassword();
    // The key in the profile command's output (GB18030 text): the part after ":" of the first
    // line naming the key content, looked for once the security section holds six lines; empty
    // when there is none.
    static QString keyInProfileOutput(const QByteArray& output);
    // True for a network name that does not contain "Quorin".
    static bool parseSSIDName(const QString& name);

private:
    QString m_profileName;
    QString m_key;
};

} // namespace Net

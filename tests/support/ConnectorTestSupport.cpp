/*
 * Turns what a signal spy or the robot simulator has recorded into plain lists and counts that a
 * test can compare, and supplies repeatable test bytes and a heartbeat check. The readers leave
 * the records as they are, so they can be asked again.
 */
#include "ConnectorTestSupport.h"

#include <QtTest>

namespace QuorinTest {

QStringList texts(const QSignalSpy& spy)
{
    QStringList result;
    for (const QList<QVariant>& arguments : spy) {
        QStringList parts;
        for (const QVariant& argument : arguments)
            parts << argument.toString();
        // One text for each emission: the arguments 3 and "left" become "3 left".
        result << parts.join(QLatin1Char(' '));
    }
    return result;
}

QList<quint16> wordsReceived(const RobotSimulator& simulator, const QString& channel)
{
    QList<quint16> words;
    for (const RobotSimulator::Received& item : simulator.received()) {
        if (item.channel == channel)
            words << item.word();
    }
    return words;
}

int countReceived(const RobotSimulator& simulator, const QString& channel, quint16 word)
{
    return int(wordsReceived(simulator, channel).count(word));
}

QByteArray patternBytes(int size)
{
    QByteArray bytes(size, '\0');
    // A fixed start makes the bytes the same on every run, a shorter pattern being the beginning
    // of a longer one. It must not be 0, which the shifts would never leave.
    quint32 state = 2463534242u;
    for (int i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state & 0xFF);
    }
    return bytes;
}

bool heartbeatAnswered(RobotSimulator& simulator, Net::Connector* link)
{
    QSignalSpy answered(link, &Net::Connector::onVersionCompatibleParse);
    if (!QTest::qWaitFor([&simulator] { return simulator.connectionCount() > 0; }, 5000))
        return false;
    simulator.sendHeartbeat();
    // wait() wants an emission during the wait itself, so one from before the heartbeat does not
    // count. With the wait for a connection, the whole check can take about 10 seconds.
    return answered.wait(5000);
}

} // namespace QuorinTest

// The ports the link tests hand out: taken from the moment they are handed out, so that a test
// running beside them in another process never gets one of them.
#include "TestSupport.h"

#include "LinkTestSupport.h"
#include "RobotSimulator.h"

#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {

const QHostAddress s_loopback(QHostAddress::LocalHost);

// The range the system picks from for a socket bound to port 0.
QPair<int, int> portZeroRange()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> bounds = file.readAll().simplified().split(' ');
    return bounds.size() == 2 ? qMakePair(bounds.at(0).toInt(), bounds.at(1).toInt()) : QPair<int, int>();
}

} // namespace

class TestLinkPorts : public QObject
{
    Q_OBJECT
private slots:
    // Ports the code under test only sends to or connects to stay bound in the test process: no
    // other socket can take them, and a connection to one is refused as when nobody listens.
    void portsNobodyListensOnStayTaken()
    {
        const Net::LinkSettings settings = QuorinTest::loopbackLinkSettings();
        const QList<quint16> udpPorts{QuorinTest::freeUdpPort(), settings.robotDiscoveryPort, settings.robotUdpPort};
        const QList<quint16> tcpPorts{QuorinTest::freeTcpPort(), settings.robotCommandPort, settings.robotFilePort,
                                      settings.usbCommandPort, settings.usbFilePort};
        for (const quint16 port : udpPorts) {
            QUdpSocket other;
            QVERIFY2(!other.bind(s_loopback, port), qPrintable(QStringLiteral("UDP port %1 could be bound").arg(port)));
        }
        for (const quint16 port : tcpPorts) {
            QTcpServer other;
            QVERIFY2(!other.listen(s_loopback, port),
                     qPrintable(QStringLiteral("TCP port %1 could be listened on").arg(port)));
            QTcpSocket client;
            client.connectToHost(s_loopback, port);
            QVERIFY(!client.waitForConnected(5000));
            QCOMPARE(client.error(), QAbstractSocket::ConnectionRefusedError);
        }
    }

    // The editor's UDP port is bound by the code under test, released and bound again; meanwhile
    // no socket bound to port 0 can receive it (it lies outside the system's range for them), and
    // no other test process picks it (its number is held as a TCP port).
    void theEditorsPortIsKeptForIt()
    {
        const QPair<int, int> portZero = portZeroRange();
        if (portZero.first <= 0)
            QSKIP("the system's port range is not readable");
        const QList<quint16> ports{QuorinTest::udpPortToBind(), QuorinTest::loopbackLinkSettings().pcUdpPort,
                                   QuorinTest::simulatorOptions(RobotSimulator::Wifi).pcUdpPort};
        for (const quint16 port : ports) {
            QVERIFY2(port < portZero.first || port > portZero.second,
                     qPrintable(QStringLiteral("port %1 lies in the range %2-%3 of port 0")
                                    .arg(port)
                                    .arg(portZero.first)
                                    .arg(portZero.second)));
            for (int round = 0; round < 2; ++round) {
                QUdpSocket editor;
                QVERIFY2(editor.bind(s_loopback, port), qPrintable(editor.errorString()));
            }
            QTcpServer otherTest;
            QVERIFY2(!otherTest.listen(s_loopback, port),
                     qPrintable(QStringLiteral("TCP port %1 is not held").arg(port)));
        }
        QCOMPARE(QSet<quint16>(ports.begin(), ports.end()).size(), ports.size());
    }
};

QUORIN_TEST_MAIN(TestLinkPorts)
#include "tst_linkports.moc"

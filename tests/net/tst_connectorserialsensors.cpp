// Sensor queries over the serial link to a simulated robot on a pseudo-terminal: the replies'
// values reaching their signals, the port-sensor polling, and unanswered queries with their limits.
#include "TestSupport.h"

#include "SerialLinkRig.h"
#include "core/CommonHelper.h"
#include "net/ConnectorSerialport.h"

#include <memory>

using Net::ConnectorSerialport;

namespace {

constexpr int kWait = 20000;
constexpr quint16 kTypeQuery = 0xA40B;
constexpr quint16 kValueQuery = 0xA406;
constexpr quint16 kEnvironmentQuery = 0xA6A9;
constexpr quint16 kGrayQuery = 0xA69C;

void setProjectType(int type)
{
    CommonHelper::getInstance()->setProjectType(type);
}

} // namespace

class TestConnectorSerialSensors : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SerialLinkRig> m_rig;

    ConnectorSerialport* link() const { return m_rig->link(); }
    QStringList& events() const { return m_rig->events()->lines; }
    RobotSimulator* robot() const { return m_rig->robot(); }

    // A linked robot of the project type; the heartbeat runs every 200 ms, the watchdog stays
    // out of the way.
    bool linkUp(int projectType, int silence = 0)
    {
        setProjectType(projectType);
        m_rig = std::make_unique<SerialLinkRig>();
        QString error;
        if (!m_rig->startLinked(SerialLinkRig::robotOptions(projectType), 200, 120000, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        robot()->options().silence = silence;
        events().clear();
        return true;
    }

    void ask(const QString& query)
    {
        if (query == QLatin1String("gray"))
            link()->sendRealTimeRequestData();
        else
            link()->getRealTimeData();
    }

private slots:
    void init()
    {
        if (!PtyPair::available())
            QSKIP("socat is not installed");
    }
    void cleanup()
    {
        m_rig.reset();
        setProjectType(27);
    }

    // The port-sensor polling: types and values in turn, each query as soon as the other is
    // answered; a second call switches it off, and the heartbeat takes over again.
    void portSensorPolling()
    {
        QVERIFY(linkUp(27));
        link()->getRealTimeData();
        QTRY_VERIFY_WITH_TIMEOUT(events().size() >= 4, kWait);
        QCOMPARE(events().mid(0, 4), (QStringList{"types 1 0 3 2", "values 10 256 65535 0", "types 1 0 3 2",
                                                  "values 10 256 65535 0"}));
        const int heartbeats = m_rig->heartbeatRequests();
        link()->getRealTimeData();
        const int queries = m_rig->received(kTypeQuery) + m_rig->received(kValueQuery);
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->heartbeatRequests() > heartbeats, kWait);
        QTest::qWait(2500);
        // At most the query that was under way when the polling stopped.
        QVERIFY(m_rig->received(kTypeQuery) + m_rig->received(kValueQuery) <= queries + 1);
        QVERIFY(events().filter(QRegularExpression("^file")).isEmpty());
    }

    // A type reply too short for its four values gives an empty list; the polling goes on.
    void shortTypeReply()
    {
        QVERIFY(linkUp(27, RobotSimulator::SilentSensors));
        link()->getRealTimeData();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->received(kTypeQuery), 1, kWait);
        robot()->sendFrame(0xF126, QByteArray::fromHex("010003")); // 15 bytes
        QTRY_COMPARE_WITH_TIMEOUT(events(), QStringList{"types"}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->received(kValueQuery), 1, kWait);
        link()->getRealTimeData();
    }

    // Single queries: the environment of project type 77 and the gray sensor. Their replies are
    // not asked for again.
    void singleQueries_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("environment") << 77 << "collect" << int(kEnvironmentQuery) << "collection 1 2 3 4 5";
        QTest::newRow("gray sensor") << 27 << "gray" << int(kGrayQuery) << "values 5 4 3 2 1";
    }
    void singleQueries()
    {
        QFETCH(int, projectType);
        QFETCH(QString, query);
        QFETCH(int, word);
        QFETCH(QString, expected);
        QVERIFY(linkUp(projectType));
        ask(query);
        QTRY_COMPARE_WITH_TIMEOUT(events(), QStringList{expected}, kWait);
        QTest::qWait(1500);
        QCOMPARE(m_rig->received(quint16(word)), 1);
        QCOMPARE(events(), QStringList{expected});
    }

    // Queries the robot leaves unanswered are sent again once a second up to their limits.
    void unansweredQueries_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("port-sensor types") << 27 << "poll" << int(kTypeQuery) << 11
                                           << QStringList{"file 1 请求失败,请重新尝试!"};
        QTest::newRow("gray sensor") << 27 << "gray" << int(kGrayQuery) << 4 << QStringList{"file 1 发送实时请求失败"};
        QTest::newRow("environment, no message") << 77 << "collect" << int(kEnvironmentQuery) << 3 << QStringList{};
    }
    void unansweredQueries()
    {
        QFETCH(int, projectType);
        QFETCH(QString, query);
        QFETCH(int, word);
        QFETCH(int, sends);
        QFETCH(QStringList, expected);
        QVERIFY(linkUp(projectType, RobotSimulator::SilentSensors));
        ask(query);
        if (expected.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(m_rig->received(quint16(word)), sends, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(events(), expected, kWait);
        const int heartbeats = m_rig->heartbeatRequests();
        QTest::qWait(1500);
        QCOMPARE(m_rig->received(quint16(word)), sends);
        QCOMPARE(events(), expected);
        QVERIFY(m_rig->heartbeatRequests() > heartbeats);
    }
};

QUORIN_TEST_MAIN(TestConnectorSerialSensors)
#include "tst_connectorserialsensors.moc"

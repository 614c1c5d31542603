// The link settings: their JSON file, the facade's use of it, and the loopback guard of test runs.
#include "TestSupport.h"

#include "FakeConnector.h"
#include "LinkTestSupport.h"
#include "core/JsonTextWriter.h"
#include "core/SandBox.h"
#include "net/ConnectorInstance.h"

#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>

#include <memory>

namespace {

// Checks how link settings are read from JSON, refused and written back, and how the connector
// facade behaves when the file named by an environment variable can or cannot be used. The tests
// work on process-wide state, namely that variable, the current settings and the single facade, so
// it is saved before the first test and put back after each one. The program has two roles:
// started plainly it runs the tests, and started with the argument below it makes one connector
// with default targets, which is expected to kill the process. One test starts the program again
// in that second role and examines how it ended.
constexpr const char* kDefaultTargetsArgument = "--connector-with-default-targets";

// Run in a child process: a connector with the machine's broadcast addresses must end the run.
void makeConnectorWithDefaultTargets()
{
    FakeConnectorFactory factory;
    // Default-constructed settings use the default targets, as defaults() checks. Making them
    // current first means Create() meets those rather than loopback targets set up for the test
    // run.
    Net::LinkSettings::setCurrent(Net::LinkSettings());
    Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
}

// Joins the files directly in the log folder, without descending into subfolders and in no
// promised order, so callers can search for a phrase but not rely on sequence. A folder that does
// not exist gives an empty text.
QString logFolderText()
{
    QString text;
    QDirIterator it(SandBoxPath + QStringLiteral("/log"), QDir::Files);
    while (it.hasNext())
        text += QString::fromUtf8(QuorinTest::fileContents(it.next()));
    return text;
}

// Whether the text holds a character that a reader cannot see: a control or format character,
// or half a surrogate pair.
bool hidesCharacters(const QString& text)
{
    // Walks by index rather than by range, because a surrogate pair takes two steps at once.
    for (int at = 0; at < text.size(); ++at) {
        const QChar unit = text.at(at);
        if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            // The pair has to be judged as one code point: U+E0001 is stored as DB40 DC01, and its
            // category is Other_Format, while each half alone would count as Other_Surrogate. The
            // increment inside the call consumes the low half, so the loop does not meet it again
            // as a stray one.
            const QChar::Category category = QChar::category(QChar::surrogateToUcs4(unit, text.at(++at)));
            if (category == QChar::Other_Format)
                return true;
            continue;
        }
        const QChar::Category category = unit.category();
        // Line breaks and tabs are control characters too, so a message spread over several lines
        // also counts as hiding something. A no-break space is a separator and passes here; the
        // row for it relies on the expected reason instead.
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate)
            return true;
    }
    return false;
}

} // namespace

class TestLinkSettings : public QObject
{
    Q_OBJECT
private:
    // The settings in force before the first test, which cleanup() makes current again.
    Net::LinkSettings m_testSettings;
    QByteArray m_environment;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY(Net::LinkSettings::current(&m_testSettings, &error));
        m_environment = qgetenv(Net::LinkSettings::EnvironmentVariable);
    }
    void cleanup()
    {
        // Runs after each data row as well as after each plain test, also when a check has failed
        // and returned early. Without it, a row that leaves a broken file in the variable or a
        // connector on the facade would influence the next one.
        qputenv(Net::LinkSettings::EnvironmentVariable, m_environment);
        Net::LinkSettings::setCurrent(m_testSettings);
        Net::ConnectorInstance::getInstance()->unlink();
    }

    void defaults()
    {
        const Net::LinkSettings settings;
        QCOMPARE(settings.pcUdpPort, quint16(9999));
        QCOMPARE(settings.robotDiscoveryPort, quint16(7777));
        QCOMPARE(settings.robotUdpPort, quint16(9999));
        QCOMPARE(settings.robotCommandPort, quint16(10086));
        QCOMPARE(settings.robotFilePort, quint16(8890));
        QCOMPARE(settings.usbCommandPort, quint16(1111));
        QCOMPARE(settings.usbFilePort, quint16(1112));
        // The default targets are not confined to loopback, which is the condition that ends the
        // child process in the last test.
        QVERIFY(settings.usesDefaultTargets());
        QVERIFY(!settings.onlyLoopbackTargets());
        QVERIFY(settings.serialPort.isEmpty());
        QCOMPARE(settings.discoveryIntervalMs, 500);
        QCOMPARE(settings.wifiWatchdogMs, 10000);
        QCOMPARE(settings.usbWatchdogMs, 8000);
        QCOMPARE(settings.usbListingTimeoutMs, 10000);
        QCOMPARE(settings.usbForwardTimeoutMs, 30000);
        QCOMPARE(settings.serialHeartbeatMs, 2000);
        QCOMPARE(settings.serialWatchdogMs, 8000);
        QCOMPARE(settings.fileReplyTimeoutMs, 10000);
        QCOMPARE(settings.serialRequestTimeoutMs, 500);
        QCOMPARE(settings.serialPackageTimeoutMs, 500);
    }

    void readsTheKeysGiven()
    {
        Net::LinkSettings settings;
        QString error;
        QVERIFY2(Net::LinkSettings::fromJson(R"({"robotCommandPort": 20086, "discoveryTargets": ["127.0.0.1", "127.0.0.2"],
                                                 "serialPort": "/tmp/app", "wifiWatchdogMs": 1500})",
                                             &settings, &error),
                 qPrintable(error));
        QCOMPARE(settings.robotCommandPort, quint16(20086));
        QCOMPARE(settings.discoveryTargets, (QStringList{"127.0.0.1", "127.0.0.2"}));
        QVERIFY(settings.onlyLoopbackTargets());
        QCOMPARE(settings.serialPort, QStringLiteral("/tmp/app"));
        QCOMPARE(settings.wifiWatchdogMs, 1500);
        QCOMPARE(settings.robotFilePort, quint16(8890)); // missing: the default

        // Starts from defaults, so a changed value that was lost in writing or reading would show
        // as a difference, for instance 10086 instead of 20086 for the command port.
        Net::LinkSettings again;
        QVERIFY(Net::LinkSettings::fromJson(QJsonDocument(settings.toJson()).toJson(), &again, &error));
        QCOMPARE(again.toJson(), settings.toJson());
    }

    // A raw U+FEFF at the start of a text is kept, when read and when written again.
    void leadingMarkKept()
    {
        Net::LinkSettings settings;
        QString error;
        QVERIFY2(Net::LinkSettings::fromJson("{\"serialPort\": \"\xEF\xBB\xBF/tmp/app\"}", &settings, &error),
                 qPrintable(error));
        // The bytes EF BB BF are the single character U+FEFF in UTF-8, so nine UTF-16 units are
        // expected: the mark and the eight of the path.
        QCOMPARE(settings.serialPort, QString(QChar(0xFEFF)) + "/tmp/app");
        Net::LinkSettings again;
        QVERIFY(Net::LinkSettings::fromJson(JsonTextWriter::compact(settings.toJson()), &again, &error));
        QCOMPARE(again.serialPort, settings.serialPort);
    }

    void refusesWhatItCannotUse_data()
    {
        QTest::addColumn<QByteArray>("json");
        // A fragment that the error must contain, not the whole message.
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray("{\"pcUdpPort\": ") << "not JSON";
        QTest::newRow("a list") << QByteArray("[1]") << "not a JSON object";
        QTest::newRow("port 0") << QByteArray(R"({"pcUdpPort": 0})") << "\"pcUdpPort\" must be a port number";
        // One more than a quint16 can hold; a plain narrowing would turn it into 0.
        QTest::newRow("port 65536") << QByteArray(R"({"usbFilePort": 65536})") << "\"usbFilePort\" must be a port number";
        QTest::newRow("port 1.5") << QByteArray(R"({"robotUdpPort": 1.5})") << "\"robotUdpPort\" must be a port number";
        QTest::newRow("port as text") << QByteArray(R"({"robotFilePort": "8890"})") << "\"robotFilePort\" must be";
        QTest::newRow("targets not a list") << QByteArray(R"({"discoveryTargets": "127.0.0.1"})") << "must be a list";
        QTest::newRow("target no address") << QByteArray(R"({"discoveryTargets": ["robot.local"]})") << "\"robot.local\"";
        QTest::newRow("target IPv6") << QByteArray(R"({"discoveryTargets": ["::1"]})") << "no IPv4 address";
        QTest::newRow("serial port not text") << QByteArray(R"({"serialPort": 3})") << "\"serialPort\" must be";
        QTest::newRow("interval 0") << QByteArray(R"({"serialWatchdogMs": 0})") << "\"serialWatchdogMs\" must be";
        // Differs from a real key in the case of one letter, so key names must match exactly.
        QTest::newRow("misspelt key") << QByteArray(R"({"robotCommandport": 1})") << "unknown key \"robotCommandport\"";
        // A key is read as written, a raw U+FEFF before it too; what shows nothing of itself is
        // named in the message by its escape.
        QTest::newRow("key after a mark") << QByteArray("{\"\xEF\xBB\xBFpcUdpPort\": 1}")
                                          << "unknown key \"\\ufeffpcUdpPort\"";
        QTest::newRow("zero-width space in a key")
            << QByteArray("{\"pcUdp\xE2\x80\x8BPort\": 1}") << "unknown key \"pcUdp\\u200bPort\"";
        QTest::newRow("direction mark in a key")
            << QByteArray("{\"\xE2\x80\xAEtroPpdUcp\": 1}") << "unknown key \"\\u202etroPpdUcp\"";
        // In the raw string the backslash reaches the JSON parser, which decodes the escape
        // itself. A lone surrogate has no valid UTF-8 form, so it cannot be given as bytes like
        // the marks above.
        QTest::newRow("lone surrogate in a key") << QByteArray(R"({"\ud800pcUdpPort": 1})")
                                                 << "unknown key \"\\ud800pcUdpPort\"";
        QTest::newRow("tag character in a key")
            << QByteArray("{\"\xF3\xA0\x80\x81pcUdpPort\": 1}") << "unknown key \"\\udb40\\udc01pcUdpPort\"";
        QTest::newRow("control character in a target")
            << QByteArray(R"({"discoveryTargets": ["127.0.0.1\u0007"]})") << "holds \"127.0.0.1\\u0007\"";
        QTest::newRow("no-break space before a key")
            << QByteArray("{\"\xC2\xA0pcUdpPort\": 1}") << "unknown key \"\\u00a0pcUdpPort\"";
        // The counterpart of the rows above: the bytes decode to two ideographs, and neither they
        // nor the ordinary space may be escaped.
        QTest::newRow("letters and spaces shown as they are")
            << QByteArray("{\"\xE7\xAB\xAF\xE5\x8F\xA3 port\": 1}") << "unknown key \"端口 port\"";
        // Numbers that no whole-number type holds: refused before any conversion (which would be
        // undefined), for every whole-number key.
        const QStringList keys{"pcUdpPort",         "robotDiscoveryPort", "robotUdpPort",      "robotCommandPort",
                               "robotFilePort",     "usbCommandPort",     "usbFilePort",       "discoveryIntervalMs",
                               "wifiWatchdogMs",    "usbWatchdogMs",      "serialHeartbeatMs", "serialWatchdogMs",
                               "fileReplyTimeoutMs", "usbListingTimeoutMs", "usbForwardTimeoutMs"};
        for (const QString& key : keys) {
            // A signed 64-bit integer ends near 9.22e18 either way, so 1e19 and -9.3e18 lie just
            // outside it. 1e308 is still a finite double, so the text parses as JSON and has to be
            // refused for its range.
            for (const char* number : {"1e19", "-1e19", "1e308", "-9.3e18"}) {
                QTest::addRow("%s %s", qPrintable(key), number)
                    << QStringLiteral("{\"%1\": %2}").arg(key, QLatin1String(number)).toUtf8()
                    << QStringLiteral("\"%1\" must be").arg(key);
            }
        }
    }
    void refusesWhatItCannotUse()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        Net::LinkSettings settings;
        // Differs from the default 9999, so the last check catches both a partly applied file and
        // a reset to defaults.
        settings.pcUdpPort = 1234;
        QString error;
        QVERIFY(!Net::LinkSettings::fromJson(json, &settings, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(!hidesCharacters(error), qPrintable(error));
        QCOMPARE(settings.pcUdpPort, quint16(1234)); // untouched
    }

    // A file that cannot be used makes no connector, says so on the screen (the facade's error)
    // and in the log, and is read again at the next attempt.
    void environmentFile_data()
    {
        // Empty contents mean that no file is written at all, which is how the "missing" row
        // works.
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << "No such file";
        QTest::newRow("not JSON") << QByteArray("port=1") << "not JSON";
        QTest::newRow("port out of range") << QByteArray(R"({"robotCommandPort": 99999})") << "robotCommandPort";
        // The literal is split because a hex escape takes as many hex digits as follow: the "d" of
        // the key would otherwise become part of \xBF.
        QTest::newRow("key after a mark") << QByteArray("{\"\xEF\xBB\xBF" "discoveryTargets\": [\"127.0.0.1\"]}")
                                          << "unknown key \"\\ufeffdiscoveryTargets\"";
    }
    void environmentFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        QuorinTest::SandboxScope sandbox;
        const QString path = m_dir.filePath(QStringLiteral("link-%1.json").arg(QTest::currentDataTag()));
        // The rows share one temporary directory, so the "missing" row makes sure that nothing
        // lies at its path.
        QFile::remove(path);
        if (!contents.isEmpty())
            QVERIFY(QuorinTest::writeFile(path, contents));
        qputenv(Net::LinkSettings::EnvironmentVariable, QFile::encodeName(path));
        // Drops the settings already in force; otherwise Create() could go on using them and never
        // look at the new path.
        Net::LinkSettings::resetCurrent();

        FakeConnectorFactory factory;
        auto* facade = Net::ConnectorInstance::getInstance();
        QSignalSpy errors(facade, &Net::ConnectorInstance::connectErrorMessage);
        facade->Create(Net::CONNECT_USB, Net::Attribute_t());
        QCOMPARE(factory.made(), 0);
        QVERIFY(!facade->getConnector());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(0).toInt(), 1);
        const QString message = errors.first().at(1).toString();
        QVERIFY2(message.startsWith(QStringLiteral("连接设置文件无法使用：")) && message.contains(path)
                     && message.contains(reason) && !hidesCharacters(message),
                 qPrintable(message));
        QVERIFY(logFolderText().contains(reason));
        QVERIFY(!logFolderText().contains(QChar(0xFEFF)));

        // Mended, the same file serves the next connector.
        QVERIFY(QuorinTest::writeFile(path, R"({"usbCommandPort": 21111, "discoveryTargets": ["127.0.0.1"]})"));
        // No resetCurrent() comes before this second attempt, so it succeeds only if the failed
        // read was not remembered.
        facade->Create(Net::CONNECT_USB, Net::Attribute_t());
        QCOMPARE(factory.made(), 1);
        QCOMPARE(factory.last()->settings().usbCommandPort, quint16(21111));
        QCOMPARE(factory.last()->settings().robotFilePort, quint16(8890));
    }

    // Kinds without a connector do not read the settings.
    void otherKindsReadNothing()
    {
        // This file is never created, so reading the settings would fail and be reported as in
        // environmentFile(). Zero errors therefore show that no read took place.
        qputenv(Net::LinkSettings::EnvironmentVariable, QFile::encodeName(m_dir.filePath("absent.json")));
        Net::LinkSettings::resetCurrent();
        QSignalSpy errors(Net::ConnectorInstance::getInstance(), &Net::ConnectorInstance::connectErrorMessage);
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_TYPE(7), Net::Attribute_t());
        QCOMPARE(errors.size(), 0);
    }

    void connectorWithDefaultTargetsEndsATestRun()
    {
        QProcess child;
        // Qt's messages normally go to standard error; merging the channels lets readAll() find
        // the fatal text.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kDefaultTargetsArgument)});
        QVERIFY(child.waitForFinished(60000));
        // A fatal message aborts, which may appear as a crash or as a non-zero exit code depending
        // on the platform. A child that survives the Create() call returns 0 and fails here.
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QVERIFY2(child.readAll().contains("discovery targets outside 127.0.0.0/8"), "no fatal message");
    }
};

// Written out instead of using the shared test macro, because the child's argument must be handled
// before QTest::qExec(), which would reject it as an unknown option.
int main(int argc, char** argv)
{
    QuorinTest::prepareEnvironment();
    QApplication app(argc, argv);
    QuorinTest::initApplication();
    if (QCoreApplication::arguments().contains(QLatin1String(kDefaultTargetsArgument))) {
        makeConnectorWithDefaultTargets();
        return 0;
    }
    TestLinkSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linksettings.moc"

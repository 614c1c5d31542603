// A robot that sends megabytes of garbage, on each link, with the default logging rules: the link
// stays up and takes its frames, and the terminal gets a report of what was skipped at most once a
// second, not a line for every header it rejects.
#include "TestSupport.h"

#include "ConnectorTestSupport.h"
#include "FacadeLinkRig.h"
#include "RobotSimulator.h"
#include "net/ConnectorInstance.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

Q_DECLARE_METATYPE(Net::CONNECT_TYPE)

namespace {

// Counts the lines that messages passing the logging rules make on a terminal, and keeps the
// reports of skipped bytes; forwards warnings as before.
class TerminalLines
{
public:
    TerminalLines()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&TerminalLines::handler);
    }
    ~TerminalLines()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    qint64 lines = 0;
    QStringList reports;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        s_current->lines += message.count(QLatin1Char('\n')) + 1;
        if (message.contains(QLatin1String("make no frame")))
            s_current->reports << message;
        else if (s_current->m_previous && type != QtDebugMsg)
            s_current->m_previous(type, context, message);
    }

    static TerminalLines* s_current;
    QtMessageHandler m_previous = nullptr;
};

TerminalLines* TerminalLines::s_current = nullptr;

// The bytes and the rejected headers the reports add up to.
QPair<qint64, qint64> reported(const QStringList& reports)
{
    static const QRegularExpression counts(QStringLiteral("skipped (\\d+) bytes .*, (\\d+) rejected frame headers"));
    qint64 bytes = 0;
    qint64 headers = 0;
    for (const QString& report : reports) {
        const QRegularExpressionMatch match = counts.match(report);
        bytes += match.captured(1).toLongLong();
        headers += match.captured(2).toLongLong();
    }
    return {bytes, headers};
}

} // namespace

class TestLinkGarbage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set");
    }

    void sixteenMegabytesOfGarbage_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::newRow("wifi") << Net::CONNECT_WIFI;
        QTest::newRow("usb") << Net::CONNECT_USB;
        QTest::newRow("serial") << Net::CONNECT_SERIAL;
    }
    // Frame headers that declare a length shorter than any frame, back to back: every one is
    // rejected. A heartbeat of the robot after every 256 kB keeps the link up; the watchdog waits
    // as long as reading the garbage takes, however slowly it is read.
    void sixteenMegabytesOfGarbage()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        FacadeLinkRig rig(kind);
        rig.shortOnly(0);
        QString error;
        QVERIFY2(rig.link(&error), qPrintable(error));
        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        QSignalSpy lost(facade, &Net::ConnectorInstance::connectErrorMessage);

        const QByteArray header = QByteArray::fromHex("AA550000");
        const QByteArray piece = header.repeated(256 * 1024 / header.size());
        const int pieces = 64;
        const qint64 garbage = qint64(pieces) * piece.size();
        TerminalLines terminal;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < pieces; ++i) {
            rig.robot()->sendRaw(piece);
            rig.robot()->sendHeartbeat();
        }
        const qint64 flood = 1000;
        QTRY_VERIFY_WITH_TIMEOUT(reported(terminal.reports).first >= garbage || !lost.isEmpty() || terminal.lines > flood,
                                 200000);
        const qint64 seconds = clock.elapsed() / 1000;

        QCOMPARE(QuorinTest::texts(lost), QStringList());
        // A report as the garbage begins, then one a second at most; a record is two lines.
        QVERIFY2(terminal.lines == 2 * terminal.reports.size(), qPrintable(QStringLiteral("%1 lines").arg(terminal.lines)));
        QVERIFY2(terminal.reports.size() <= seconds + 2, qPrintable(terminal.reports.join(QLatin1Char('\n'))));
        QCOMPARE(reported(terminal.reports).first, garbage);
        QCOMPARE(reported(terminal.reports).second, garbage / header.size());
        QVERIFY(facade->getConnector());
    }
};

QUORIN_TEST_MAIN(TestLinkGarbage)
#include "tst_linkgarbage.moc"

// The application started from a terminal with the default logging rules: the terminal stays
// quiet while the log file keeps its records.
#include "BuiltApplication.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

using QuorinTest::applicationLog;

class TestTerminal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set");
        const QString binary = QuorinTest::builtApplication();
        if (binary.isEmpty())
            QSKIP("QUORIN_APP_BINARY does not name the built application");
        m_binary = QuorinTest::privateApplicationCopy(binary, m_dir.path(), QStringLiteral("qs_terminal"));
        QVERIFY(!m_binary.isEmpty());
    }

    // Up to its window shown, the start-up writes its records to the log file, none to the terminal.
    void startUpWritesNoLine()
    {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        app.start(m_binary, QStringList());
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(applicationLog(m_dir.path()).contains(QStringLiteral(" main MainWindow::show end")), 60000);
        app.terminate();
        if (!app.waitForFinished(30000)) {
            app.kill();
            app.waitForFinished();
        }
        // Ended by a signal: the lines are those of the start-up and of the window shown.
        const QByteArray terminal = app.readAllStandardError() + app.readAllStandardOutput();
        QVERIFY2(terminal.isEmpty(), qPrintable(QStringLiteral("%1 lines:\n%2")
                                                    .arg(terminal.count('\n'))
                                                    .arg(QString::fromUtf8(terminal.left(4000)))));
        QVERIFY(applicationLog(m_dir.path()).count(QStringLiteral("message: ")) >= 20);
    }

private:
    QTemporaryDir m_dir;
    QString m_binary;
};

QUORIN_TEST_MAIN(TestTerminal)
#include "tst_terminal.moc"

// The application started from a terminal with the default logging rules: the terminal stays
// quiet while the log file keeps its records.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString readLog(const QString& folder)
{
    QString text;
    const QStringList files = QDir(folder + QStringLiteral("/log")).entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(folder + QStringLiteral("/log/") + name);
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

class TestTerminal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set");
        const QString binary = qEnvironmentVariable("QUORIN_APP_BINARY");
        if (binary.isEmpty() || !QFile::exists(binary))
            QSKIP("QUORIN_APP_BINARY does not name the built application");
        // A private copy: its folder is the sandbox and its name (the guard's socket name) is unique.
        m_binary = m_dir.filePath(QStringLiteral("qs_terminal_%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(QFile::copy(binary, m_binary));
        QVERIFY(QFile::setPermissions(m_binary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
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
        QTRY_VERIFY_WITH_TIMEOUT(readLog(m_dir.path()).contains(QStringLiteral(" main MainWindow::show end")), 60000);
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
        QVERIFY(readLog(m_dir.path()).count(QStringLiteral("message: ")) >= 20);
    }

private:
    QTemporaryDir m_dir;
    QString m_binary;
};

QUORIN_TEST_MAIN(TestTerminal)
#include "tst_terminal.moc"

// Two real processes of the application: the second start exits and raises the first.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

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

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString binary = qEnvironmentVariable("QUORIN_APP_BINARY");
        if (binary.isEmpty() || !QFile::exists(binary))
            QSKIP("QUORIN_APP_BINARY does not name the built application");
        // A private copy: its folder is the sandbox and its name (the guard's socket name) is unique.
        m_binary = m_dir.filePath(QStringLiteral("qs_single_%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(QFile::copy(binary, m_binary));
        QVERIFY(QFile::setPermissions(m_binary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    void secondStartExitsAndRaisesFirst()
    {
        QProcess first;
        first.setProcessEnvironment(m_env);
        first.setProcessChannelMode(QProcess::SeparateChannels);
        first.start(m_binary, {QStringLiteral("/x/My Project.sb2"), QStringLiteral("notes.txt"), QString(),
                               QStringLiteral("b.sb2")});
        QVERIFY(first.waitForStarted());
        QVERIFY2(waitFor([&] { return readLog(m_dir.path()).contains(QStringLiteral(" main MainWindow::show end")); },
                         30000),
                 "the first instance never showed its window");

        const QString log = readLog(m_dir.path());
        QVERIFY(log.contains(QStringLiteral("message: argv = /x/My Project.sb2 argc = 5 ")));
        QVERIFY(log.contains(QStringLiteral("message: argv = notes.txt argc = 5 ")));
        QVERIFY(log.contains(QStringLiteral("message: argv = b.sb2 argc = 5 ")));
        QVERIFY(log.contains(QStringLiteral("MainWindow::doubleClickOpenFile = /x/My Project.sb2")));
        QVERIFY(log.contains(QStringLiteral("MainWindow::doubleClickOpenFile = notes.txt")));
        // The empty argument ends the list.
        QVERIFY(!log.contains(QStringLiteral("MainWindow::doubleClickOpenFile = b.sb2")));
        // Written before the sandbox exists: never in the file.
        QVERIFY(!log.contains(QStringLiteral(" main begin ")));

        QProcess second;
        second.setProcessEnvironment(m_env);
        second.start(m_binary, QStringList());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QByteArray firstOutput;
        QVERIFY2(waitFor(
                     [&] {
                         firstOutput += first.readAllStandardError();
                         return firstOutput.contains("SingleApplication::newLocalSocketConnection raise");
                     },
                     30000),
                 "the first instance was not raised");
        // The second process wrote no record of its own.
        QCOMPARE(readLog(m_dir.path()).count(QStringLiteral(" main MainWindow::show end")), 1);

        // Killed without closing: the stale socket is removed by the next start.
        first.kill();
        QVERIFY(first.waitForFinished());
        QProcess third;
        third.setProcessEnvironment(m_env);
        third.start(m_binary, QStringList());
        QVERIFY(third.waitForStarted());
        QVERIFY2(waitFor([&] { return readLog(m_dir.path()).count(QStringLiteral(" main MainWindow::show end")) == 2; },
                         30000),
                 "a start after a crashed instance did not come up");
        QCOMPARE(third.state(), QProcess::Running);
        third.terminate();
        if (!third.waitForFinished(5000)) {
            third.kill();
            third.waitForFinished();
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_binary;
    QProcessEnvironment m_env;
};

QUORIN_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

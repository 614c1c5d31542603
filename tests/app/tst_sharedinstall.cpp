// The built application installed by root in a folder that its users may not write, started by
// root and by another user (nobody) side by side: each user's data goes where that user may write
// it, the other user's data in the user's own folders and the user's alone, and each user runs one
// copy, whatever the other has put in the shared temporary folder.
#include "BuiltApplication.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using QuorinTest::waitFor;

namespace {

// A process run as nobody:nogroup, without other groups.
class NobodyProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        if (!QuorinTest::becomeNobody())
            ::_exit(127);
    }
};

struct stat statusOf(const QString& path)
{
    struct stat status = {};
    status.st_uid = uid_t(-1);
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

class TestSharedInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("starting the program as another user needs root");
        const QString binary = QuorinTest::builtApplication();
        if (binary.isEmpty())
            QSKIP("QUORIN_APP_BINARY does not name the built application");
        m_name = QStringLiteral("qs_shared_%1").arg(QCoreApplication::applicationPid());
        m_program = m_install.filePath(m_name);
        QVERIFY(QFile::copy(binary, m_program));
        QVERIFY(::chmod(QFile::encodeName(m_program).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_install.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_shared.path()).constData(), 01777) == 0);
        QVERIFY(::chown(QFile::encodeName(m_home.path()).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
    }

    void eachUserRunsOneCopyWithDataOfItsOwn()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), m_shared.path());
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorin.app.debug=true"));
        for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(variable));

        // Root may write the program's folder: its data stays there.
        QProcess root;
        root.setProcessEnvironment(environment);
        root.start(m_program, QStringList());
        const auto stopRoot = qScopeGuard([&] { stop(root); });
        QVERIFY(root.waitForStarted());
        QVERIFY2(waitFor([&] { return QuorinTest::applicationLog(m_install.path()).contains(kShown); }, kGenerousMs),
                 "root's copy never showed its window");

        // Root's folder where nobody's guard would go first.
        const QString held = m_shared.filePath(QStringLiteral("quorin-%1").arg(QuorinTest::kNobody));
        QVERIFY(QDir().mkdir(held));

        environment.insert(QStringLiteral("HOME"), m_home.path());
        NobodyProcess first;
        first.setProcessEnvironment(environment);
        first.start(m_program, QStringList());
        const auto stopFirst = qScopeGuard([&] { stop(first); });
        QVERIFY(first.waitForStarted());
        const QString state = m_home.filePath(QStringLiteral(".local/state/") + m_name);
        QVERIFY2(waitFor([&] { return QuorinTest::applicationLog(state).contains(kShown); }, kGenerousMs),
                 qPrintable(QStringLiteral("nobody's copy never showed its window: %1")
                                .arg(QString::fromLocal8Bit(first.readAllStandardError()))));

        // The settings kept in the user's configuration folder.
        const QString config = m_home.filePath(QStringLiteral(".config/") + m_name);
        QVERIFY(QuorinTest::fileContents(config + QStringLiteral("/config.json")).contains("\"lang.default\""));
        // The log and every folder made for the data are nobody's alone.
        const QString log = state + QStringLiteral("/log");
        for (const QString& folder : {m_home.filePath(QStringLiteral(".config")), config,
                                      m_home.filePath(QStringLiteral(".local")), m_home.filePath(QStringLiteral(".local/state")),
                                      state, log}) {
            const struct stat status = statusOf(folder);
            QCOMPARE(status.st_uid, uid_t(QuorinTest::kNobody));
            QCOMPARE(int(status.st_mode & 07777), 0700);
        }
        const QStringList logFiles = QDir(log).entryList(QDir::Files);
        QVERIFY(!logFiles.isEmpty());
        for (const QString& file : logFiles)
            QCOMPARE(int(statusOf(log + QLatin1Char('/') + file).st_mode & 07777), 0600);
        // Nothing of nobody's beside the program.
        for (const QFileInfo& entry : QDir(m_install.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            QCOMPARE(entry.ownerId(), 0u);

        // The log says why the data and the guard went elsewhere; the guard waited for no lock.
        const QString text = QuorinTest::applicationLog(state);
        QVERIFY(text.contains(QStringLiteral("the data goes to the user's own folders")));
        QVERIFY(text.contains(QStringLiteral("%1 belongs to user 0: not used for the guard").arg(held)));
        QVERIFY(!text.contains(QStringLiteral("no lock on")));

        // A second start of nobody's reaches nobody's first copy, not root's.
        NobodyProcess second;
        second.setProcessEnvironment(environment);
        second.start(m_program, QStringList());
        QVERIFY(second.waitForFinished(kGenerousMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(QuorinTest::raisedBySecondStart(first, kGenerousMs), "nobody's first copy was not raised");
        QVERIFY(!root.readAllStandardError().contains("SingleApplication::newLocalSocketConnection raise"));
        QCOMPARE(root.state(), QProcess::Running);
        QCOMPARE(first.state(), QProcess::Running);
    }

private:
    // Bounds for process starts and exits: a loaded machine or a sanitizer build is slow.
    static constexpr int kGenerousMs = 60000;
    const QString kShown = QStringLiteral(" main MainWindow::show end");

    QTemporaryDir m_install;
    QTemporaryDir m_shared;
    QTemporaryDir m_home;
    QString m_name;
    QString m_program;
};

QUORIN_TEST_MAIN(TestSharedInstall)
#include "tst_sharedinstall.moc"

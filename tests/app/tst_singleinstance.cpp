// Two real processes of the application: the second start exits and raises the first.
#include "BuiltApplication.h"
#include "MessageCapture.h"
#include "TestSupport.h"

#include "app/SingleApplication.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QLocalServer>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

using QuorinTest::waitFor;

namespace {

using QuorinTest::applicationLog;

int modeOf(const QString& path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Puts another user's (nobody's) folder, file or socket at the path.
bool plant(const QString& path, const QString& kind)
{
    const QByteArray name = QFile::encodeName(path);
    const bool made = kind == QLatin1String("folder") ? ::mkdir(name.constData(), 0700) == 0
                      : kind == QLatin1String("file") ? QuorinTest::writeFile(path, "another user's")
                                                      : QuorinTest::makeSpecialFile(path, kind);
    return made && ::lchown(name.constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0;
}

// The runtime folder (none where empty), the temporary folder and the cache folder (the variable's
// own where empty) of the guards made while it lives, and the application's name after.
class GuardEnvironment
{
public:
    GuardEnvironment(const QString& runtime, const QString& temporary, const QString& cache)
        : m_name(QCoreApplication::applicationName())
    {
        for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"})
            m_saved.append({variable, qgetenv(variable)});
        set("XDG_RUNTIME_DIR", runtime, true);
        set("TMPDIR", temporary, false);
        set("XDG_CACHE_HOME", cache, false);
    }
    ~GuardEnvironment()
    {
        for (const auto& saved : qAsConst(m_saved)) {
            if (saved.second.isNull())
                qunsetenv(saved.first.constData());
            else
                qputenv(saved.first.constData(), saved.second);
        }
        QCoreApplication::setApplicationName(m_name);
    }

private:
    static void set(const char* variable, const QString& value, bool unsetWhenEmpty)
    {
        if (!value.isEmpty())
            qputenv(variable, QFile::encodeName(value));
        else if (unsetWhenEmpty)
            qunsetenv(variable);
    }

    QString m_name;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString binary = QuorinTest::builtApplication();
        if (binary.isEmpty())
            QSKIP("QUORIN_APP_BINARY does not name the built application");
        m_binary = QuorinTest::privateApplicationCopy(binary, m_dir.path(), QStringLiteral("qs_single"));
        QVERIFY(!m_binary.isEmpty());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The first instance tells of its raise in a debug line.
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorin.app.debug=true"));
    }

    void secondStartExitsAndRaisesFirst()
    {
        QProcess first;
        first.setProcessEnvironment(m_env);
        first.setProcessChannelMode(QProcess::SeparateChannels);
        first.start(m_binary, {QStringLiteral("/x/My Project.sb2"), QStringLiteral("notes.txt"), QString(),
                               QStringLiteral("b.sb2")});
        QVERIFY(first.waitForStarted());
        QVERIFY2(waitFor([&] { return applicationLog(m_dir.path()).contains(QStringLiteral(" main MainWindow::show end")); },
                         kGenerousMs),
                 "the first instance never showed its window");

        const QString log = applicationLog(m_dir.path());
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
        QVERIFY(second.waitForFinished(kGenerousMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QVERIFY2(QuorinTest::raisedBySecondStart(first, kGenerousMs), "the first instance was not raised");
        // The second process wrote no record of its own.
        QCOMPARE(applicationLog(m_dir.path()).count(QStringLiteral(" main MainWindow::show end")), 1);

        // Killed without closing: the stale socket is removed by the next start.
        first.kill();
        QVERIFY(first.waitForFinished());
        QProcess third;
        third.setProcessEnvironment(m_env);
        third.start(m_binary, QStringList());
        QVERIFY(third.waitForStarted());
        QVERIFY2(waitFor([&] { return applicationLog(m_dir.path()).count(QStringLiteral(" main MainWindow::show end")) == 2; },
                         kGenerousMs),
                 "a start after a crashed instance did not come up");
        QCOMPARE(third.state(), QProcess::Running);
        third.terminate();
        if (!third.waitForFinished(5000)) {
            third.kill();
            third.waitForFinished();
        }
    }

    // Guards built at the same instant, as by two copies started together (files opened together
    // from a file manager), leave exactly one first instance. In-process threads stand in for the
    // two processes: their guards meet at a barrier, so the race is met on every try.
    void simultaneousGuardsLeaveOneFirst()
    {
        const QString l_Previous = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("qs_guard_%1").arg(QCoreApplication::applicationPid()));
        int l_BothFirst = 0;
        int l_NoneFirst = 0;
        for (int l_Try = 0; l_Try < 40; ++l_Try) {
            QSemaphore l_Ready, l_Go, l_Built, l_Finish;
            bool l_Running[2] = {false, false};
            std::unique_ptr<QThread> l_Threads[2];
            for (int t = 0; t < 2; ++t) {
                l_Threads[t].reset(QThread::create([&, t] {
                    l_Ready.release();
                    l_Go.acquire();
                    SingleApplication l_Guard;
                    l_Running[t] = l_Guard.m_bRunning;
                    l_Built.release();
                    l_Finish.acquire(); // both guards live until both have checked
                }));
                l_Threads[t]->start();
            }
            l_Ready.acquire(2);
            l_Go.release(2);
            l_Built.acquire(2);
            l_Finish.release(2);
            for (auto& l_Thread : l_Threads)
                QVERIFY(l_Thread->wait(kGenerousMs));
            l_BothFirst += !l_Running[0] && !l_Running[1];
            l_NoneFirst += l_Running[0] && l_Running[1];
        }
        QCoreApplication::setApplicationName(l_Previous);
        QCOMPARE(l_BothFirst, 0);
        QCOMPARE(l_NoneFirst, 0);
    }

    // A guard whose lock file cannot be made says so in the log, naming the lock file as it is
    // named, and goes on unguarded.
    void lockThatCannotBeMadeIsLoggedByItsName()
    {
        const QString l_Previous = QCoreApplication::applicationName();
        const auto restore = qScopeGuard([&] { QCoreApplication::setApplicationName(l_Previous); });
        const QString l_Name = m_dir.filePath(QStringLiteral("missing/qs %1 guard %2"));
        QCoreApplication::setApplicationName(l_Name);
        MessageCapture l_Log;
        SingleApplication l_Guard;
        QVERIFY(!l_Guard.m_bRunning);
        const QStringList l_Lines = l_Log.messages().filter(QStringLiteral("no lock on"));
        QCOMPARE(l_Lines.size(), 1);
        QVERIFY2(l_Lines.first().contains(QStringLiteral("no lock on %1.lock (error ").arg(l_Name)),
                 qPrintable(l_Lines.first()));
    }

    // Each user has a guard of its own: in the user's runtime folder where that is the user's
    // alone, else in a folder of the user's own in the temporary folder, made the user's alone.
    // A runtime folder given as a relative path is ignored, as the XDG rules ask: the log says so,
    // and nothing is made under the working folder.
    void guardIsTheUsersOwn_data()
    {
        QTest::addColumn<int>("runtimeMode"); // -1: no runtime folder; -2: a relative one
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("private runtime folder") << 0700 << true;
        QTest::newRow("runtime folder open to others") << 0777 << false;
        QTest::newRow("no runtime folder") << -1 << false;
        QTest::newRow("relative runtime folder") << -2 << false;
    }
    void guardIsTheUsersOwn()
    {
        QFETCH(int, runtimeMode);
        QFETCH(bool, inRuntime);
        QTemporaryDir l_Runtime;
        QTemporaryDir l_Shared;
        QTemporaryDir l_Working;
        // A shared temporary folder, as /tmp is.
        QVERIFY(::chmod(QFile::encodeName(l_Shared.path()).constData(), 01777) == 0);
        const QString l_PreviousFolder = QDir::currentPath();
        const auto l_Back = qScopeGuard([&] { QDir::setCurrent(l_PreviousFolder); });
        QVERIFY(QDir::setCurrent(l_Working.path()));
        QVERIFY(QDir().mkdir(QStringLiteral("rrun")) && QFile::setPermissions(QStringLiteral("rrun"), QFile::Permissions(0x7000)));
        GuardEnvironment l_Environment(runtimeMode == -1   ? QString()
                                       : runtimeMode == -2 ? QStringLiteral("rrun")
                                                           : l_Runtime.path(),
                                       l_Shared.path(), QString());
        if (runtimeMode >= 0)
            QVERIFY(QFile::setPermissions(l_Runtime.path(), QFile::Permissions(runtimeMode == 0700 ? 0x7000 : 0x7777)));
        const QString l_Name = QStringLiteral("qs_own_%1").arg(QCoreApplication::applicationPid());
        QCoreApplication::setApplicationName(l_Name);
        MessageCapture l_Log;
        SingleApplication l_Guard;
        QVERIFY(!l_Guard.m_bRunning);
        QVERIFY(l_Guard.m_pLocalServer && l_Guard.m_pLocalServer->isListening());
        const QString l_Full = l_Guard.m_pLocalServer->fullServerName();
        const QString l_Own = l_Shared.filePath(QStringLiteral("quorin-%1").arg(::geteuid()));
        if (inRuntime) {
            QCOMPARE(l_Full, l_Runtime.path() + QLatin1Char('/') + l_Name);
        } else {
            QCOMPARE(l_Full, l_Own + QLatin1Char('/') + l_Name);
            QCOMPARE(modeOf(l_Own), 0700);
        }
        // The runtime folder open to others is named in the log, and why; so is a relative one.
        QCOMPARE(l_Log.messages().filter(QStringLiteral("%1 is open to other users (mode 0777): not used for the guard")
                                             .arg(l_Runtime.path())).size(),
                 runtimeMode == 0777 ? 1 : 0);
        QCOMPARE(l_Log.messages().filter(QStringLiteral("XDG_RUNTIME_DIR=rrun is no absolute path: ignored")).size(),
                 runtimeMode == -2 ? 1 : 0);
        QCOMPARE(QDir(QStringLiteral("rrun")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
    }

    // Another user's folder, file, socket or link at any of the guard's names in the temporary
    // folder holds no start up and is never taken for a guard of this user's: the guard moves on to
    // its next place (the folder's name held: the user's cache folder; a name inside the user's
    // folder held: replaced, or the lock gone without), the log says why, and the guard waited for
    // no lock. A second start of the same user reaches the first wherever that listens.
    void namesHeldByAnotherUser_data()
    {
        QTest::addColumn<QString>("held"); // "folder", "socket" or "lock": the name taken; "all": every place
        QTest::addColumn<QString>("kind"); // what stands there
        QTest::addColumn<QString>("place"); // where the guard listens: "temporary", "cache" or "none"
        QTest::addColumn<QString>("logged"); // what the log says, %1 the name held
        const QString notUsed = QStringLiteral("%1 belongs to user 65534: not used for the guard");
        const QString noFolder = QStringLiteral("%1 is no folder (a link or a file stands there): not used for the guard");
        QTest::newRow("folder at the folder's name") << "folder" << "folder" << "cache" << notUsed;
        QTest::newRow("file at the folder's name") << "folder" << "file" << "cache" << noFolder;
        QTest::newRow("socket at the folder's name") << "folder" << "socket" << "cache" << noFolder;
        QTest::newRow("link at the folder's name to the user's") << "folder" << "link" << "cache" << noFolder;
        QTest::newRow("the user's folder open to others")
            << "folder" << "open" << "cache" << QStringLiteral("%1 is open to other users (mode 0755): not used for the guard");
        const QString replaced = QStringLiteral("%1 belongs to user 65534: the guard takes its place");
        QTest::newRow("file at the socket's name") << "socket" << "file" << "temporary" << replaced;
        QTest::newRow("socket at the socket's name") << "socket" << "socket" << "temporary" << replaced;
        QTest::newRow("file at the lock's name")
            << "lock" << "file" << "temporary" << QStringLiteral("the lock %1 belongs to user 65534; checking without it");
        QTest::newRow("socket at the lock's name")
            << "lock" << "socket" << "temporary" << QStringLiteral("the lock %1 belongs to user 65534; checking without it");
        QTest::newRow("folder at the lock's name")
            << "lock" << "folder" << "temporary" << QStringLiteral("the lock %1 belongs to user 65534; checking without it");
        QTest::newRow("every folder held") << "all" << "folder" << "none" << notUsed;
    }
    void namesHeldByAnotherUser()
    {
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        QFETCH(QString, held);
        QFETCH(QString, kind);
        QFETCH(QString, place);
        QFETCH(QString, logged);
        QTemporaryDir l_Shared;
        QTemporaryDir l_Home;
        QTemporaryDir l_Elsewhere;
        QVERIFY(QFile::setPermissions(l_Shared.path(), QFile::Permissions(0x7777)));
        QVERIFY(::chmod(QFile::encodeName(l_Shared.path()).constData(), 01777) == 0);
        const QString l_Cache = l_Home.filePath(QStringLiteral("cache"));
        GuardEnvironment l_Environment(QString(), l_Shared.path(), l_Cache);
        const QString l_Name = QStringLiteral("qs_held_%1").arg(QCoreApplication::applicationPid());
        QCoreApplication::setApplicationName(l_Name);
        const QString l_Own = l_Shared.filePath(QStringLiteral("quorin-%1").arg(::geteuid()));
        const QString l_CacheFolder = l_Cache + QLatin1Char('/') + l_Name;
        const QString l_Socket = l_Own + QLatin1Char('/') + l_Name;
        const QString l_Lock = l_Socket + QStringLiteral(".lock");

        if (held == QLatin1String("socket") || held == QLatin1String("lock"))
            QVERIFY(::mkdir(QFile::encodeName(l_Own).constData(), 0700) == 0);
        const QString l_Held = held == QLatin1String("socket") ? l_Socket : held == QLatin1String("lock") ? l_Lock : l_Own;
        if (held == QLatin1String("all")) {
            QVERIFY(QDir().mkpath(l_Cache));
            QVERIFY(plant(l_Own, QStringLiteral("folder")));
            QVERIFY(plant(l_CacheFolder, QStringLiteral("folder")));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::setPermissions(l_Elsewhere.path(), QFile::Permissions(0x7000)));
            QVERIFY(QFile::link(l_Elsewhere.path(), l_Held));
            QVERIFY(::lchown(QFile::encodeName(l_Held).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        } else if (kind == QLatin1String("open")) {
            QVERIFY(::mkdir(QFile::encodeName(l_Held).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(l_Held).constData(), 0755) == 0);
        } else {
            QVERIFY(plant(l_Held, kind));
        }

        MessageCapture l_Log;
        SingleApplication l_First;
        QVERIFY(!l_First.m_bRunning);
        const QStringList l_Lines = l_Log.messages();
        QVERIFY2(l_Lines.filter(QStringLiteral("no lock on")).isEmpty(), qPrintable(l_Lines.join(QLatin1Char('\n'))));
        if (!logged.isEmpty())
            QVERIFY2(!l_Lines.filter(logged.arg(l_Held)).isEmpty(), qPrintable(l_Lines.join(QLatin1Char('\n'))));
        SingleApplication l_Second;
        if (place == QLatin1String("none")) {
            QVERIFY(!l_First.m_pLocalServer);
            QVERIFY(!l_Log.messages().filter(QStringLiteral("no folder of this user's alone for the guard")).isEmpty());
            QVERIFY(!l_Second.m_bRunning);
            return;
        }
        QVERIFY(l_First.m_pLocalServer && l_First.m_pLocalServer->isListening());
        const QString l_Folder = place == QLatin1String("cache") ? l_CacheFolder : l_Own;
        QCOMPARE(l_First.m_pLocalServer->fullServerName(), l_Folder + QLatin1Char('/') + l_Name);
        QCOMPARE(modeOf(l_Folder), 0700);
        QVERIFY(l_Second.m_bRunning);
    }

    // A socket of another user at the guard's name (planted where anybody may make names)
    // answers, but is no running copy of this program: the start goes on, and the log says so.
    void anotherUsersSocketIsNoRunningCopy()
    {
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        QTemporaryDir l_Shared;
        QVERIFY(QFile::setPermissions(l_Shared.path(), QFile::Permissions(0x7777)));
        const QString l_Name = l_Shared.filePath(QStringLiteral("qs guard"));
        int l_Ready[2];
        QVERIFY(::pipe(l_Ready) == 0);
        const pid_t l_Child = fork();
        if (l_Child == 0) {
            ::close(l_Ready[0]);
            struct sockaddr_un l_Address = {};
            l_Address.sun_family = AF_UNIX;
            const QByteArray l_Path = QFile::encodeName(l_Name);
            std::memcpy(l_Address.sun_path, l_Path.constData(), size_t(l_Path.size()));
            const int l_Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0 || l_Socket < 0
                || ::bind(l_Socket, reinterpret_cast<sockaddr*>(&l_Address), sizeof l_Address) != 0
                || ::chmod(l_Path.constData(), 0777) != 0 || ::listen(l_Socket, 8) != 0)
                _exit(1);
            if (::write(l_Ready[1], "r", 1) != 1)
                _exit(1);
            for (;;) {
                const int l_Taken = ::accept(l_Socket, nullptr, nullptr);
                if (l_Taken >= 0)
                    ::close(l_Taken);
            }
        }
        ::close(l_Ready[1]);
        const auto stop = qScopeGuard([&] {
            ::kill(l_Child, SIGKILL);
            ::waitpid(l_Child, nullptr, 0);
        });
        char l_Byte = 0;
        QCOMPARE(::read(l_Ready[0], &l_Byte, 1), ssize_t(1));
        ::close(l_Ready[0]);

        const QString l_Previous = QCoreApplication::applicationName();
        const auto restore = qScopeGuard([&] { QCoreApplication::setApplicationName(l_Previous); });
        QCoreApplication::setApplicationName(l_Name);
        MessageCapture l_Log;
        SingleApplication l_Guard;
        QVERIFY(!l_Guard.m_bRunning);
        QVERIFY(!l_Log.messages().filter(QStringLiteral("answers for user 65534, not for this one")).isEmpty());
    }

private:
    // Bounds for process starts and exits: a loaded machine or a sanitizer build is slow.
    static constexpr int kGenerousMs = 60000;

    QTemporaryDir m_dir;
    QString m_binary;
    QProcessEnvironment m_env;
};

QUORIN_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

// Where the program's data goes: beside the program where the user may write there, else in the
// user's own folders; folders made there are the user's alone.
#include "BuiltApplication.h"
#include "LocalAccounts.h"
#include "MessageCapture.h"
#include "SaveTestSupport.h"
#include "TestSupport.h"

#include "core/Config.h"
#include "core/Log.h"
#include "core/OwnFolder.h"
#include "core/SandBox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

int modeOf(const QString& path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Restores the process's file creation mask when it goes.
class UmaskScope
{
public:
    explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

// Every name below the folder, links not followed, with its kind, mode, owner and bytes.
QStringList snapshot(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(path.mid(folder.size()))
                       .arg(status.st_mode, 0, 8)
                       .arg(status.st_uid)
                       .arg(S_ISREG(status.st_mode) ? QString::fromLatin1(QuorinTest::fileContents(path).toHex()) : QString());
    }
    entries.sort();
    return entries;
}

using Accounts = QuorinTest::LocalAccounts;

// In the folder, opened to all for reading: the program's folder "program" (root's, 0755), and
// Alice's home "home" with her XDG bases there (~/.config, ~/.cache, ~/.local and ~/.local/state)
// of the group, mode and ACL given; false where a step fails.
bool makeProgramAndAlicesHome(const QString& top, gid_t group, mode_t mode, const QByteArray& acl)
{
    const QString program = top + QStringLiteral("/program");
    const QString home = top + QStringLiteral("/home");
    if (::chmod(QFile::encodeName(top).constData(), 0755) != 0 || !QDir().mkdir(program)
        || ::chmod(QFile::encodeName(program).constData(), 0755) != 0 || !QDir().mkpath(home)
        || ::chown(QFile::encodeName(home).constData(), Accounts::kAlice, Accounts::kAlicesGroup) != 0
        || ::chmod(QFile::encodeName(home).constData(), 0755) != 0)
        return false;
    for (const char* name : {".config", ".cache", ".local", ".local/state"}) {
        const QByteArray base = QFile::encodeName(home + QLatin1Char('/') + QLatin1String(name));
        if (::mkdir(base.constData(), 0700) != 0 || ::chown(base.constData(), Accounts::kAlice, group) != 0
            || ::chmod(base.constData(), mode) != 0 || (!acl.isEmpty() && !QuorinTest::setAcl(QFile::decodeName(base), acl)))
            return false;
    }
    return true;
}

// Makes the calling process alice, in her own group alone, with the test's accounts, umask 002
// and her home; empty where it is so, else why not ("refused" first where the system allows no
// accounts of the test's own).
QStringList becomeAlice(const Accounts& accounts, const QString& home)
{
    const QString refused = accounts.use();
    if (!refused.isEmpty())
        return {QStringLiteral("refused"), refused};
    const gid_t groups[] = {Accounts::kAlicesGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(Accounts::kAlicesGroup) != 0 || ::setuid(Accounts::kAlice) != 0)
        return {QStringLiteral("not alice")};
    ::umask(002);
    qputenv("HOME", QFile::encodeName(home));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    return {};
}

QString kindsOf(const QList<Config::Notice>& notices)
{
    QStringList kinds;
    for (const Config::Notice& notice : notices)
        kinds << QString::number(int(notice.kind));
    return kinds.join(QLatin1Char(' '));
}

// A settings file that names another update service and hotspot than the user's.
const QByteArray kTheirSettings = "{\"update.service\": \"http://their.example/\", \"ssid.id\": \"robot-7\"}";

// The settings file at the path made the owner's, in the group, with the mode and ACL; false where
// a step fails.
bool giveFile(const QString& path, uid_t owner, gid_t group, mode_t mode, const QByteArray& acl = QByteArray())
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), owner, group) == 0 && ::chmod(name.constData(), mode) == 0
        && (acl.isEmpty() || QuorinTest::setAcl(path, acl));
}

} // namespace

class TestSandBox : public QObject
{
    Q_OBJECT
private slots:
    // What stands beside the program decides, for the whole run: data folders of the user's own,
    // or none yet in a folder the user may write, keep the data there; anything else sends it to
    // the user's own folders, and the log says why, naming what was in the way.
    void besideTheProgramWhereTheUserMayWrite_data()
    {
        QTest::addColumn<QString>("layout"); // what the program's folder holds
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QString>("named"); // the data folder that the log names; empty: none
        QTest::newRow("nothing yet") << "" << true << "";
        QTest::newRow("the user's own data folders") << "own" << true << "";
        QTest::newRow("another user's settings folder") << "others config" << false << "config";
        QTest::newRow("another user's log folder") << "others log" << false << "log";
        QTest::newRow("a file at the temporary folder's name") << "file temp" << false << "temp";
        QTest::newRow("a link at the firmware folder's name to another user's") << "link firmware" << false << "firmware";
    }
    void besideTheProgramWhereTheUserMayWrite()
    {
        QFETCH(QString, layout);
        QFETCH(bool, beside);
        QFETCH(QString, named);
        if (layout.startsWith(QLatin1String("others")) || layout.startsWith(QLatin1String("link")))
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
        QTemporaryDir program;
        QTemporaryDir elsewhere;
        if (layout == QLatin1String("own")) {
            for (const char* name : {"config", "log", "temp", "firmware"})
                QVERIFY(QDir(program.path()).mkdir(QLatin1String(name)));
        } else if (layout.startsWith(QLatin1String("others "))) {
            const QString folder = program.filePath(layout.mid(7));
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody) == 0);
            QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7777)));
        } else if (layout == QLatin1String("file temp")) {
            QVERIFY(QuorinTest::writeFile(program.filePath(QStringLiteral("temp")), "in the way"));
        } else if (layout == QLatin1String("link firmware")) {
            QVERIFY(::chown(QFile::encodeName(elsewhere.path()).constData(), kNobody, kNobody) == 0);
            QVERIFY(QFile::link(elsewhere.path(), program.filePath(QStringLiteral("firmware"))));
        }

        // The user's folders in a temporary folder, and the sandbox as it was after.
        QuorinTest::UserFoldersScope users;
        const QStringList before = QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        SandBox::settle(program.path());
        QCOMPARE(SandBoxPath, program.path());
        QCOMPARE(SandBox::inUserFolders(), !beside);
        // Deciding makes nothing.
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        if (beside) {
            QCOMPARE(SandBox::path(SandBox::Folder::Config), program.filePath(QStringLiteral("config")));
            QCOMPARE(SandBox::path(SandBox::Folder::Log), program.filePath(QStringLiteral("log")));
            QCOMPARE(SandBox::path(SandBox::Folder::Temp), program.filePath(QStringLiteral("temp")));
            QCOMPARE(SandBox::path(SandBox::Folder::Firmware), program.filePath(QStringLiteral("firmware")));
        } else {
            for (SandBox::Folder folder : {SandBox::Folder::Config, SandBox::Folder::Log, SandBox::Folder::Temp,
                                           SandBox::Folder::Firmware})
                QVERIFY2(SandBox::path(folder).startsWith(users.home() + QLatin1Char('/')), qPrintable(SandBox::path(folder)));
            const QString log = QuorinTest::applicationLog(QFileInfo(SandBox::path(SandBox::Folder::Log)).path());
            // The scope's own start is in the log too.
            const QStringList lines = log.split(QLatin1Char('\n'))
                                          .filter(QStringLiteral("the data goes to the user's own folders"))
                                          .filter(program.path() + QLatin1Char('/'));
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(program.filePath(named) + QLatin1Char(' ')), qPrintable(lines.first()));
        }
    }

    // The user's own folders are the platform's: the configuration folder for the settings, the
    // cache for the program and firmware files, the state folder for the log, each under the
    // application's name; from the XDG variables where they are set to absolute paths, else (unset,
    // or relative, which the XDG rules ask to ignore) under the home folder. Nothing is made where
    // a relative value would lead from the working folder.
    void userFoldersAreThePlatforms_data()
    {
        QTest::addColumn<QString>("variables"); // absolute, relative or unset
        QTest::newRow("XDG variables") << "absolute";
        QTest::newRow("relative XDG variables") << "relative";
        QTest::newRow("home folder") << "unset";
    }
    void userFoldersAreThePlatforms()
    {
        QFETCH(QString, variables);
        const bool fromVariables = variables == QLatin1String("absolute");
        QTemporaryDir home;
        QTemporaryDir program;
        QTemporaryDir working;
        QVERIFY(QuorinTest::writeFile(program.filePath(QStringLiteral("log")), "in the way"));
        const char* const names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
        QList<QByteArray> saved;
        for (const char* name : names)
            saved << qgetenv(name);
        const QString previous = SandBoxPath;
        const QString previousFolder = QDir::currentPath();
        const auto restore = qScopeGuard([&] {
            for (int i = 0; i < 4; ++i) {
                if (saved[i].isNull())
                    qunsetenv(names[i]);
                else
                    qputenv(names[i], saved[i]);
            }
            SandBox::settle(previous);
            QDir::setCurrent(previousFolder);
        });
        QVERIFY(QDir::setCurrent(working.path()));
        qputenv("HOME", QFile::encodeName(home.path()));
        for (int i = 1; i < 4; ++i) {
            if (fromVariables)
                qputenv(names[i], QFile::encodeName(home.filePath(QString::fromLatin1(names[i]))));
            else if (variables == QLatin1String("relative"))
                qputenv(names[i], names[i]);
            else
                qunsetenv(names[i]);
        }
        SandBox::settle(program.path());
        QVERIFY(SandBox::inUserFolders());
        const QString application = QCoreApplication::applicationName();
        const QString config = fromVariables ? home.filePath(QStringLiteral("XDG_CONFIG_HOME")) : home.filePath(QStringLiteral(".config"));
        const QString cache = fromVariables ? home.filePath(QStringLiteral("XDG_CACHE_HOME")) : home.filePath(QStringLiteral(".cache"));
        const QString state = fromVariables ? home.filePath(QStringLiteral("XDG_STATE_HOME")) : home.filePath(QStringLiteral(".local/state"));
        QCOMPARE(SandBox::path(SandBox::Folder::Config), config + QLatin1Char('/') + application);
        QCOMPARE(SandBox::path(SandBox::Folder::Temp), cache + QLatin1Char('/') + application + QStringLiteral("/temp"));
        QCOMPARE(SandBox::path(SandBox::Folder::Firmware), cache + QLatin1Char('/') + application + QStringLiteral("/firmware"));
        QCOMPARE(SandBox::path(SandBox::Folder::Log), state + QLatin1Char('/') + application + QStringLiteral("/log"));
        // The adb tool is still looked for beside the program.
        QCOMPARE(SandBoxPath, program.path());

        // The first record makes the log's folders, each the user's alone, whatever the mask.
        UmaskScope mask(0);
        WRITE_LOG(-1, QStringLiteral("in the user's folders"));
        const QString logFolder = SandBox::path(SandBox::Folder::Log);
        QCOMPARE(modeOf(logFolder), 0700);
        QCOMPARE(modeOf(QFileInfo(logFolder).path()), 0700);
        QCOMPARE(modeOf(state), 0700);
        QByteArray records;
        const QStringList files = QDir(logFolder).entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& file : files) {
            records += QuorinTest::fileContents(logFolder + QLatin1Char('/') + file);
            QCOMPARE(modeOf(logFolder + QLatin1Char('/') + file), 0600);
        }
        QVERIFY(records.contains("in the user's folders"));
        QVERIFY(SandBox::make(SandBox::Folder::Temp));
        QVERIFY(SandBox::make(SandBox::Folder::Firmware));
        QVERIFY(SandBox::make(SandBox::Folder::Config));
        QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        if (variables == QLatin1String("relative"))
            QVERIFY(records.contains("relative values ignored: XDG_CONFIG_HOME=XDG_CONFIG_HOME, XDG_STATE_HOME=XDG_STATE_HOME, "
                                     "XDG_CACHE_HOME=XDG_CACHE_HOME"));
    }

    // Folders made for the data, with the parents they need, are the user's alone; one of the
    // user's there already that others may open is closed to them at its use. One that cannot be
    // made fails naming the folder in the way, in the message and in the log.
    void makingADataFolder()
    {
        QuorinTest::UserFoldersScope users;
        UmaskScope mask(022);
        QVERIFY(SandBox::make(SandBox::Folder::Firmware, QStringLiteral("R0/download"), nullptr));
        const QString firmware = SandBox::path(SandBox::Folder::Firmware);
        for (const QString& folder : {users.home() + QStringLiteral("/cache"), QFileInfo(firmware).path(), firmware,
                                      firmware + QStringLiteral("/R0"), firmware + QStringLiteral("/R0/download")})
            QCOMPARE(modeOf(folder), 0700);
        QVERIFY(QFile::setPermissions(firmware, QFile::Permissions(0x7755)));
        QString why = QStringLiteral("untouched");
        QVERIFY(SandBox::make(SandBox::Folder::Firmware, &why));
        QCOMPARE(modeOf(firmware), 0700);
        QCOMPARE(why, QStringLiteral("untouched"));

        // A file where the settings folder's parent should be.
        QVERIFY(QuorinTest::writeFile(users.home() + QStringLiteral("/config"), "in the way"));
        MessageCapture log;
        QVERIFY(!SandBox::make(SandBox::Folder::Config, &why));
        const QString blocker = users.home() + QStringLiteral("/config");
        QCOMPARE(why, SandBox::tr("无法创建或写入文件夹 %1：%2").arg(blocker, qt_error_string(ENOTDIR)));
        QVERIFY(!log.messages().filter(QStringLiteral("the folder %1 cannot be made or written").arg(blocker)).isEmpty());
    }

    // The data stays beside the program only where no other user may change the program's folder:
    // the user's or root's, written by nobody else (a group of its owner's alone is its owner),
    // sticky or not. A folder every user may write (a lab's shared program folder) sends each
    // user's data to that user's own folders, the log naming the program's folder, though the
    // user may write there.
    void besideOnlyWhereNoOtherUserMayChangeTheProgramsFolder_data()
    {
        QTest::addColumn<bool>("asNobody"); // else as root
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("named"); // how the log names the program's folder; empty: beside
        const int nobody = int(QuorinTest::kNobody);
        // The primary group of nobody's: not of its owner's alone.
        const int nogroup = int(QuorinTest::kNoGroup);
        const QString open = QStringLiteral("other users may change %1 (mode %2)");
        QTest::newRow("nobody's own, 0755") << true << nobody << nogroup << 0755 << "";
        QTest::newRow("nobody's own, 0777") << true << nobody << nogroup << 0777 << open.arg("{program}", "0777");
        QTest::newRow("root's, 0777, for nobody") << true << 0 << nogroup << 0777 << open.arg("{program}", "0777");
        QTest::newRow("root's, sticky 01777, for nobody") << true << 0 << nogroup << 01777 << open.arg("{program}", "1777");
        QTest::newRow("root's, its group writes, for nobody") << true << 0 << nogroup << 0775 << open.arg("{program}", "0775");
        QTest::newRow("root's own, 0755") << false << 0 << nogroup << 0755 << "";
        QTest::newRow("root's own, of root's group alone, 0775") << false << 0 << 0 << 0775 << "";
        QTest::newRow("root's own, 0777") << false << 0 << nogroup << 0777 << open.arg("{program}", "0777");
        QTest::newRow("root's own, 0757") << false << 0 << nogroup << 0757 << open.arg("{program}", "0757");
        QTest::newRow("nobody's 0755, for root") << false << nobody << nogroup << 0755 << QStringLiteral("{program} belongs to user %1").arg(nobody);
    }
    void besideOnlyWhereNoOtherUserMayChangeTheProgramsFolder()
    {
        QFETCH(bool, asNobody);
        QFETCH(int, owner);
        QFETCH(int, group);
        QFETCH(int, mode);
        QFETCH(QString, named);
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        const Accounts accounts;
        QTemporaryDir top;
        QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
        const QString program = top.filePath(QStringLiteral("program"));
        const QString home = top.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkdir(program) && QDir().mkdir(home));
        QVERIFY(::chown(QFile::encodeName(program).constData(), uid_t(owner), gid_t(group)) == 0);
        QVERIFY(::chmod(QFile::encodeName(program).constData(), mode_t(mode)) == 0);
        QVERIFY(::chown(QFile::encodeName(home).constData(), asNobody ? QuorinTest::kNobody : 0, asNobody ? QuorinTest::kNoGroup : 0) == 0);

        // What the run decided: where the settings go, and what the log of the user's folders says.
        QStringList decided;
        QVERIFY(QuorinTest::inEndedProcess(
            [&] {
                const QString refused = accounts.use();
                if (!refused.isEmpty())
                    return QStringList{QStringLiteral("refused"), refused};
                if (asNobody && !QuorinTest::becomeNobody())
                    return QStringList{QStringLiteral("cannot become nobody")};
                qputenv("HOME", QFile::encodeName(home));
                for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
                    qunsetenv(name);
                SandBox::settle(program);
                return QStringList{SandBox::path(SandBox::Folder::Config),
                                   QuorinTest::applicationLog(QFileInfo(SandBox::path(SandBox::Folder::Log)).path())};
            },
            &decided));
        if (decided.value(0) == QLatin1String("refused"))
            QSKIP(qPrintable(QStringLiteral("no accounts of the test's own here: ") + decided.value(1)));
        QCOMPARE(decided.size(), 2);
        if (named.isEmpty()) {
            QCOMPARE(decided.first(), program + QStringLiteral("/config"));
            return;
        }
        QCOMPARE(decided.first(), home + QStringLiteral("/.config/") + QCoreApplication::applicationName());
        const QStringList lines = decided.last().split(QLatin1Char('\n')).filter(QStringLiteral("the data goes to the user's own folders"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QString(named).replace(QStringLiteral("{program}"), program)), qPrintable(lines.first()));
    }

    // Another user's folder stands under the application's name in the folder the XDG variables
    // lead to (which no other user may change: root has put it there), made first, open to all,
    // with settings of theirs; or put there in place of the user's own while the program runs.
    // The settings are not read from it and stay in memory, no program or firmware file is kept
    // there, and no record of the log goes there: the log and the message the user sees name the
    // folder.
    void dataFoldersOfAnotherUser_data()
    {
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("made by them first") << false;
        QTest::newRow("swapped in while the program runs") << true;
    }
    void dataFoldersOfAnotherUser()
    {
        QFETCH(bool, whileRunning);
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir shared;
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 0755) == 0);
        QuorinTest::UserFoldersScope users;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            qputenv(name, QFile::encodeName(shared.path()));
        const QString theirs = shared.filePath(QCoreApplication::applicationName());
        const QByteArray theirSettings = "{\"lang.default\": \"en\", \"update.server\": \"http://127.0.0.1:9/theirs\"}";
        const auto putTheirs = [&] {
            return QDir().mkdir(theirs) && QuorinTest::writeFile(theirs + QStringLiteral("/config.json"), theirSettings)
                && ::chown(QFile::encodeName(theirs).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0
                && ::chmod(QFile::encodeName(theirs).constData(), 0777) == 0
                && ::chown(QFile::encodeName(theirs + QStringLiteral("/config.json")).constData(), QuorinTest::kNobody,
                           QuorinTest::kNoGroup) == 0;
        };
        MessageCapture log;
        if (!whileRunning)
            QVERIFY(putTheirs());
        SandBox::settle(users.programFolder());
        if (whileRunning) {
            Config::load();
            Config::setValue("lang.default", "zh-CHS");
            Config::save();
            QVERIFY(SandBox::make(SandBox::Folder::Temp));
            QCOMPARE(Config::takeNotices().size(), 0);
            QVERIFY(QDir().rename(theirs, shared.filePath(QStringLiteral("moved away"))));
            QVERIFY(putTheirs());
        }
        const QStringList before = QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        if (!whileRunning)
            Config::load();
        QCOMPARE(Config::getValue("update.server"), QString());
        QCOMPARE(Config::getValue("lang.default"), whileRunning ? QStringLiteral("zh-CHS") : QString());
        Config::setValue("lang.default", "zh-CHT");
        Config::save();
        QCOMPARE(Config::getValue("lang.default"), QStringLiteral("zh-CHT"));
        const QString shown = SandBox::tr("文件夹 %1 属于用户 %2，不是你的：程序不会在其中读取或保存任何数据。")
                                  .arg(theirs)
                                  .arg(QuorinTest::kNobody);
        const QList<Config::Notice> notices = Config::takeNotices();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().kind, Config::Notice::FolderRefused);
        QCOMPARE(notices.first().detail, shown);

        QString why;
        QVERIFY(!SandBox::make(SandBox::Folder::Temp, &why));
        QCOMPARE(why, shown);
        QVERIFY(!SandBox::make(SandBox::Folder::Firmware, QStringLiteral("R0/download"), &why));
        QCOMPARE(why, shown);
        WRITE_LOG(1, QStringLiteral("a record of the user's"));

        QCOMPARE(QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        QCOMPARE(QuorinTest::fileContents(theirs + QStringLiteral("/config.json")), theirSettings);
        QVERIFY(!log.messages().filter(QStringLiteral("SandBox: the folder %1 belongs to user %2").arg(theirs).arg(QuorinTest::kNobody)).isEmpty());
        QVERIFY(!log.messages().filter(QStringLiteral("the log folder %1/log cannot be used (%1: belongs to user %2)")
                                           .arg(theirs)
                                           .arg(QuorinTest::kNobody))
                     .isEmpty());
    }

    // The folder the XDG variables lead to is one that another user may change: theirs, open to
    // all, holding a link of theirs at the application's name to a folder of the user's other work
    // (settings of another tool, files where the program keeps its firmware); root's, open to all,
    // with such a link, or with the user's own folder there; or the user's own folder in one of
    // theirs; or the way was opened to all after the program had used it, and their link swapped
    // in. Nothing of the user's there changes: the settings, the program and firmware files and
    // the log are kept nowhere on that way, and the message names the folder that others may
    // change. Where the folder is sticky (as a shared temporary folder is), nobody may take the
    // user's own folder there: it is used, and another user's link there is not followed.
    void wayOthersMayChange_data()
    {
        QTest::addColumn<QString>("base"); // theirs, root's or sticky
        QTest::addColumn<QString>("put"); // at the application's name: their link or the user's own
        QTest::addColumn<bool>("below"); // the variables name the user's own folder in the base
        QTest::addColumn<bool>("whileRunning");
        QTest::addColumn<QString>("told"); // others: another user's, open: open to others, link, or none
        QTest::newRow("their link in their open folder") << "theirs" << "their link" << false << false << "others";
        QTest::newRow("their link in root's open folder") << "root's" << "their link" << false << false << "open";
        QTest::newRow("the user's own folder in root's open folder") << "root's" << "own" << false << false << "open";
        QTest::newRow("the user's own folder in their open folder") << "theirs" << "own" << false << false << "others";
        QTest::newRow("the user's own folder below their open folder") << "theirs" << "own" << true << false << "others";
        QTest::newRow("opened to all while the program runs, their link swapped in")
            << "root's" << "their link" << false << true << "open";
        QTest::newRow("the user's own folder in a sticky folder") << "sticky" << "own" << false << false << "";
        QTest::newRow("their link in a sticky folder") << "sticky" << "their link" << false << false << "link";
    }
    void wayOthersMayChange()
    {
        QFETCH(QString, base);
        QFETCH(QString, put);
        QFETCH(bool, below);
        QFETCH(bool, whileRunning);
        QFETCH(QString, told);
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        QTemporaryDir top;
        QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
        // The user's other work: settings of another tool, and files where the program would keep
        // its firmware and its log.
        const QString documents = top.filePath(QStringLiteral("documents"));
        QVERIFY(QuorinTest::writeFile(documents + QStringLiteral("/config.json"), "{\"another tool\": \"its settings\"}"));
        QVERIFY(QuorinTest::writeFile(documents + QStringLiteral("/firmware/R5/notes.apk"), "notes"));
        QVERIFY(QuorinTest::writeFile(documents + QStringLiteral("/log/diary.txt"), "diary"));
        QVERIFY(::chmod(QFile::encodeName(documents).constData(), 0755) == 0);
        const QStringList work = snapshot(documents);

        const QString shared = top.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(shared));
        const mode_t mode = base == QLatin1String("sticky") ? 01777 : whileRunning ? 0755 : 0777;
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), mode) == 0);
        if (base == QLatin1String("theirs"))
            QVERIFY(::chown(QFile::encodeName(shared).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        const QString variables = below ? shared + QStringLiteral("/mine") : shared;
        if (below)
            QVERIFY(QDir().mkdir(variables) && ::chmod(QFile::encodeName(variables).constData(), 0700) == 0);
        const QString application = variables + QLatin1Char('/') + QCoreApplication::applicationName();
        const auto putTheirLink = [&] {
            return ::symlink(QFile::encodeName(documents).constData(), QFile::encodeName(application).constData()) == 0
                && ::lchown(QFile::encodeName(application).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0;
        };
        if (put == QLatin1String("own"))
            QVERIFY(QDir().mkdir(application) && ::chmod(QFile::encodeName(application).constData(), 0700) == 0);
        else if (!whileRunning)
            QVERIFY(putTheirLink());

        QuorinTest::UserFoldersScope users;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            qputenv(name, QFile::encodeName(variables));
        MessageCapture log;
        SandBox::settle(users.programFolder());
        Config::load();
        if (whileRunning) {
            Config::setValue("lang.default", "zh-CHS");
            Config::save();
            QVERIFY(SandBox::make(SandBox::Folder::Temp));
            QCOMPARE(Config::takeNotices().size(), 0);
            QVERIFY(QDir().rename(application, shared + QStringLiteral("/moved away")));
            QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
            QVERIFY(putTheirLink());
        }
        const QStringList before = put == QLatin1String("own") ? snapshot(application) : QStringList();

        // A language change, a program file, a firmware download and a record of the log.
        Config::setValue("lang.default", "zh-CHT");
        Config::save();
        QString tempWhy;
        const bool temp = SandBox::make(SandBox::Folder::Temp, &tempWhy);
        QString firmwareWhy;
        const bool firmware = SandBox::make(SandBox::Folder::Firmware, QStringLiteral("R5"), &firmwareWhy);
        WRITE_LOG(1, QStringLiteral("a record of the user's"));
        const QList<Config::Notice> notices = Config::takeNotices();
        QCOMPARE(snapshot(documents), work);
        QCOMPARE(Config::getValue("lang.default"), QStringLiteral("zh-CHT"));

        if (told.isEmpty()) {
            QCOMPARE(notices.size(), 0);
            QVERIFY(temp && firmware);
            QVERIFY(QuorinTest::fileContents(application + QStringLiteral("/config.json")).contains("zh-CHT"));
            QVERIFY(!QDir(application + QStringLiteral("/log")).entryList(QDir::Files).isEmpty());
            return;
        }
        const QString shown = told == QLatin1String("others") ? SandBox::othersFolder(shared, QuorinTest::kNobody)
                              // Root's, and so the user's to close, as the test acts as root.
                              : told == QLatin1String("open") ? SandBox::openFolder(shared, QStringLiteral("chmod o-w %1").arg(shared))
                                                              : QString();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().kind, Config::Notice::FolderRefused);
        QVERIFY(!temp && !firmware);
        if (told == QLatin1String("link")) {
            // The link named, where it stands and whose it is.
            QVERIFY2(notices.first().detail.contains(application) && notices.first().detail.contains(QStringLiteral("65534")),
                     qPrintable(notices.first().detail));
        } else {
            QCOMPARE(notices.first().detail, shown);
            QCOMPARE(tempWhy, shown);
            QCOMPARE(firmwareWhy, shown);
        }
        QCOMPARE(firmwareWhy, tempWhy);
        if (put == QLatin1String("own"))
            QCOMPARE(snapshot(application), before);
        QVERIFY(!log.messages().filter(QStringLiteral("the log folder %1/log cannot be used").arg(application)).isEmpty());
    }

    // The folder the data folders stand in is decided at its first use and held for the run: one
    // put at its name later (the user's own folder moved away and another made there) takes
    // nothing, and the data stays where the run began.
    void baseHeldForTheRun()
    {
        QuorinTest::UserFoldersScope users;
        Config::load();
        Config::setValue("lang.default", "zh-CHS");
        Config::save();
        const QString config = users.home() + QStringLiteral("/config");
        const QString moved = users.home() + QStringLiteral("/config moved");
        QVERIFY(QDir().rename(config, moved));
        QVERIFY(QDir().mkdir(config) && ::chmod(QFile::encodeName(config).constData(), 0700) == 0);
        Config::setValue("lang.default", "zh-CHT");
        Config::save();
        QCOMPARE(Config::takeNotices().size(), 0);
        QCOMPARE(snapshot(config), QStringList());
        QVERIFY(QuorinTest::fileContents(moved + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral("/config.json"))
                    .contains("zh-CHT"));
    }

    // On a desktop that gives each user a group of their own and umask 002, the XDG bases of the
    // user (~/.config, ~/.cache, ~/.local/state) are 0775 of that group: no other user may change
    // them, and the settings, the program files and the log are kept there, the bases left as they
    // are; the same where an ACL entry lets that group write. A base of a group that holds another
    // user (a member, or one whose primary group it is), or whose ACL lets another user write, is
    // refused: nothing is kept there, and the user is told the folder and the command that would
    // make it usable; and so is one of a group whose members cannot all be seen (an account known
    // to a source of accounts that lists nobody), the message saying so.
    void basesOfTheUsersOwnGroup_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("acl");
        QTest::addColumn<QByteArray>("nameServices"); // nsswitch.conf
        QTest::addColumn<QString>("command"); // that makes it usable, {f} the base; empty: used
        QTest::addColumn<bool>("unseen"); // the message says that the accounts cannot all be seen
        const int alices = int(Accounts::kAlicesGroup);
        const QByteArray files = Accounts::kFilesOnly;
        QTest::newRow("alice's own group, umask 002") << alices << 0775 << QByteArray() << files << "" << false;
        QTest::newRow("alice's alone, 0700") << alices << 0700 << QByteArray() << files << "" << false;
        QTest::newRow("alice's own group's entry writes") << int(Accounts::kShared) << 0775
                                                          << QByteArray("u::rwx,g::r-x,g:4301:rwx,m::rwx,o::r-x") << files << ""
                                                          << false;
        QTest::newRow("a group naming bob too") << int(Accounts::kShared) << 0775 << QByteArray() << files << "chmod g-w {f}" << false;
        QTest::newRow("carol's primary group") << int(Accounts::kClass) << 0775 << QByteArray() << files << "chmod g-w {f}" << false;
        QTest::newRow("alice's own group, bob's entry writes") << alices << 0775 << QByteArray("u::rwx,u:4302:rwx,g::rwx,m::rwx,o::r-x")
                                                               << files << "setfacl -x u:bob {f}" << false;
        QTest::newRow("alice's own group, an account only looked up has it")
            << alices << 0775 << QByteArray() << QByteArray(Accounts::kHiddenAccount) << "chmod g-w {f}" << true;
        QTest::newRow("alice's own group, others write too, an account only looked up has it")
            << alices << 0777 << QByteArray() << QByteArray(Accounts::kHiddenAccount) << "chmod go-w {f}" << false;
    }
    void basesOfTheUsersOwnGroup()
    {
        QFETCH(int, group);
        QFETCH(int, mode);
        QFETCH(QByteArray, acl);
        QFETCH(QByteArray, nameServices);
        QFETCH(QString, command);
        QFETCH(bool, unseen);
        if (::geteuid() != 0)
            QSKIP("accounts of the test's own need root");
        QVERIFY2(!nameServices.contains("quorintest") || !Accounts::testSource().isEmpty(),
                 "QUORIN_TEST_NSS_MODULE names no source of accounts for the test");
        const Accounts accounts(Accounts::kDesktopPasswd, Accounts::kDesktopGroup, nameServices);
        QTemporaryDir top;
        const QString program = top.filePath(QStringLiteral("program"));
        const QString home = top.filePath(QStringLiteral("home"));
        QVERIFY2(makeProgramAndAlicesHome(top.path(), gid_t(group), mode_t(mode), acl), std::strerror(errno));
        const QString config = home + QStringLiteral("/.config");
        const QString cache = home + QStringLiteral("/.cache");
        const QString state = home + QStringLiteral("/.local/state");
        const QString rights = QuorinTest::rightsOf(config);

        // A start, a language change, a program file and a record of the log, as alice.
        QStringList said;
        QVERIFY(QuorinTest::inEndedProcess(
            [&] {
                const QStringList notAlice = becomeAlice(accounts, home);
                if (!notAlice.isEmpty())
                    return notAlice;
                SandBox::settle(program);
                Config::load();
                Config::setValue("lang.default", "zh-CHT");
                Config::save();
                QString tempWhy;
                const bool temp = SandBox::make(SandBox::Folder::Temp, &tempWhy);
                WRITE_LOG(1, QStringLiteral("a record of alice's"));
                const QList<Config::Notice> notices = Config::takeNotices();
                return QStringList{kindsOf(notices), notices.isEmpty() ? QString() : notices.first().detail,
                                   temp ? QStringLiteral("temp") : tempWhy};
            },
            &said));
        if (said.value(0) == QLatin1String("refused"))
            QSKIP(qPrintable(QStringLiteral("no accounts of the test's own here: ") + said.value(1)));
        QCOMPARE(said.size(), 3);
        const QString application = QCoreApplication::applicationName();
        QCOMPARE(QuorinTest::rightsOf(config), rights);
        if (command.isEmpty()) {
            QCOMPARE(said.at(0), QString());
            QCOMPARE(said.at(2), QStringLiteral("temp"));
            QVERIFY(QuorinTest::fileContents(config + QLatin1Char('/') + application + QStringLiteral("/config.json")).contains("zh-CHT"));
            QVERIFY(!QDir(state + QLatin1Char('/') + application + QStringLiteral("/log")).entryList(QDir::Files).isEmpty());
            return;
        }
        QCOMPARE(said.at(0), QString::number(int(Config::Notice::FolderRefused)));
        QCOMPARE(said.at(1), SandBox::openFolder(config, QString(command).replace(QStringLiteral("{f}"), config), unseen));
        // Accounts that cannot all be seen are told in words of their own.
        QCOMPARE(said.at(1) != SandBox::openFolder(config, QString(command).replace(QStringLiteral("{f}"), config)), unseen);
        QCOMPARE(said.at(2), SandBox::openFolder(cache, QString(command).replace(QStringLiteral("{f}"), cache), unseen));
        for (const QString& base : {config, cache, state})
            QCOMPARE(snapshot(base), QStringList());
    }

    // The settings file in the user's own closed settings folder is read only where it is the
    // user's own (or root's) and nobody else may write it. Another account's file, or one that a
    // group holding another user, an ACL entry or others may write, is not used at the start nor
    // taken in by a save: it is set aside, the settings start from the defaults, the user is told
    // once, naming the file and whose it is, and the file the save writes holds none of it.
    void settingsFileOthersMayChange_data()
    {
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("acl");
        QTest::addColumn<QString>("whose"); // what the user is told; empty: the file is used
        const QString bobs = QStringLiteral("它属于用户 bob，不是你的。");
        const QString open = QStringLiteral("其他用户可以更改它。");
        const int alice = int(Accounts::kAlice);
        const int alices = int(Accounts::kAlicesGroup);
        QTest::newRow("alice's own") << alice << alices << 0644 << QByteArray() << "";
        QTest::newRow("alice's, her own group writes") << alice << alices << 0664 << QByteArray() << "";
        QTest::newRow("root's") << 0 << 0 << 0644 << QByteArray() << "";
        QTest::newRow("bob's") << int(Accounts::kBob) << int(Accounts::kBobsGroup) << 0644 << QByteArray() << bobs;
        QTest::newRow("bob's, closed to alice") << int(Accounts::kBob) << int(Accounts::kBobsGroup) << 0600 << QByteArray()
                                                << bobs;
        QTest::newRow("alice's, a group naming bob writes") << alice << int(Accounts::kShared) << 0664 << QByteArray() << open;
        QTest::newRow("alice's, bob's entry writes") << alice << alices << 0644
                                                     << QByteArray("u::rw-,u:4302:rw-,g::r--,m::rw-,o::r--") << open;
        QTest::newRow("root's, others write") << 0 << 0 << 0666 << QByteArray() << open;
    }
    void settingsFileOthersMayChange()
    {
        QFETCH(int, owner);
        QFETCH(int, group);
        QFETCH(int, mode);
        QFETCH(QByteArray, acl);
        QFETCH(QString, whose);
        if (::geteuid() != 0)
            QSKIP("accounts of the test's own need root");
        const Accounts accounts;
        QTemporaryDir top;
        const QString program = top.filePath(QStringLiteral("program"));
        const QString home = top.filePath(QStringLiteral("home"));
        QVERIFY2(makeProgramAndAlicesHome(top.path(), Accounts::kAlicesGroup, 0700, QByteArray()), std::strerror(errno));
        const QString settings = home + QStringLiteral("/.config/") + QCoreApplication::applicationName();
        const QString file = settings + QStringLiteral("/config.json");
        QVERIFY(QuorinTest::writeFile(file, kTheirSettings));
        QVERIFY(giveFile(settings, Accounts::kAlice, Accounts::kAlicesGroup, 0700));
        QVERIFY2(giveFile(file, uid_t(owner), gid_t(group), mode_t(mode), acl), std::strerror(errno));

        // A start, a setting changed and saved, and a second start, as alice.
        QStringList said;
        QVERIFY(QuorinTest::inEndedProcess(
            [&] {
                QStringList steps = becomeAlice(accounts, home);
                if (!steps.isEmpty())
                    return steps;
                SandBox::settle(program);
                Config::load();
                const QList<Config::Notice> told = Config::takeNotices();
                steps << kindsOf(told) << Config::getValue("update.service");
                for (const Config::Notice& notice : told)
                    steps << notice.path << (notice.detailLater ? notice.detailLater() : notice.detail) << notice.aside;
                Config::setValue("lang.default", "zh-CHT");
                Config::save();
                steps << kindsOf(Config::takeNotices()) << Config::getValue("update.service");
                Config::load();
                steps << kindsOf(Config::takeNotices()) << Config::getValue("update.service");
                return steps;
            },
            &said));
        if (said.value(0) == QLatin1String("refused"))
            QSKIP(qPrintable(QStringLiteral("no accounts of the test's own here: ") + said.value(1)));
        const QByteArray written = QuorinTest::fileContents(file);
        if (whose.isEmpty()) {
            // Root's file is read, and left as it is: alice may not write it.
            const QString saved = owner == 0 ? QString::number(int(Config::Notice::NotSaved)) : QString();
            QCOMPARE(said, (QStringList{QString(), QStringLiteral("http://their.example/"), saved,
                                        QStringLiteral("http://their.example/"), QString(),
                                        QStringLiteral("http://their.example/")}));
            QVERIFY(written.contains("their.example") && written.contains("robot-7"));
            QCOMPARE(written.contains("zh-CHT"), owner != 0);
            return;
        }
        QVERIFY2(written.contains("zh-CHT"), written.constData());
        const QString aside = file + QStringLiteral(".foreign");
        QCOMPARE(said, (QStringList{QString::number(int(Config::Notice::ForeignFileSetAside)), QString(), file, whose, aside,
                                    QString(), QString(), QString(), QString()}));
        QVERIFY2(!written.contains("their.example") && !written.contains("robot-7"), written.constData());
        QCOMPARE(QuorinTest::fileContents(aside), kTheirSettings);
        QCOMPARE(QFileInfo(aside).ownerId(), uint(owner));
    }

    // The settings folder refused at the start (a base of a group that holds another user) is
    // told once, and a change saved after that gets a word of its own. Once the user has closed
    // the base to others while the program runs, the next change is kept, in a folder made then,
    // or in the file kept there before, whose other settings stay; the program files too. A file
    // that another member of that group put there while the base was open is not taken in.
    void baseMadeUsableWhileRunning_data()
    {
        QTest::addColumn<int>("keptBy"); // the owner of settings of an earlier run in the folder; 0: none
        QTest::newRow("nothing kept there yet") << 0;
        QTest::newRow("settings kept there before") << int(Accounts::kAlice);
        QTest::newRow("bob's settings put there") << int(Accounts::kBob);
    }
    void baseMadeUsableWhileRunning()
    {
        QFETCH(int, keptBy);
        const bool keptBefore = keptBy == int(Accounts::kAlice);
        if (::geteuid() != 0)
            QSKIP("accounts of the test's own need root");
        const Accounts accounts;
        QTemporaryDir top;
        const QString program = top.filePath(QStringLiteral("program"));
        const QString home = top.filePath(QStringLiteral("home"));
        QVERIFY2(makeProgramAndAlicesHome(top.path(), Accounts::kShared, 0775, QByteArray()), std::strerror(errno));
        const QString config = home + QStringLiteral("/.config");
        const QString cache = home + QStringLiteral("/.cache");
        const QString settings = config + QLatin1Char('/') + QCoreApplication::applicationName();
        if (keptBy != 0) {
            QVERIFY(QuorinTest::writeFile(settings + QStringLiteral("/config.json"), kTheirSettings));
            QVERIFY(giveFile(settings, Accounts::kAlice, Accounts::kAlicesGroup, 0700));
            QVERIFY(giveFile(settings + QStringLiteral("/config.json"), uid_t(keptBy),
                             keptBefore ? Accounts::kAlicesGroup : Accounts::kBobsGroup, 0644));
        }

        QStringList said;
        QVERIFY(QuorinTest::inEndedProcess(
            [&] {
                QStringList steps = becomeAlice(accounts, home);
                if (!steps.isEmpty())
                    return steps;
                SandBox::settle(program);
                Config::load();
                steps << kindsOf(Config::takeNotices()) << Config::getValue("ssid.id");
                Config::setValue("lang.default", "zh-CHS");
                Config::save();
                const QList<Config::Notice> word = Config::takeNotices();
                steps << kindsOf(word) << (word.isEmpty() ? QString() : word.first().path);
                QString why;
                steps << (SandBox::make(SandBox::Folder::Temp, &why) ? QStringLiteral("temp") : QStringLiteral("no temp"));
                // What the notice said to run.
                for (const QString& base : {config, cache})
                    ::chmod(QFile::encodeName(base).constData(), 0755);
                Config::setValue("lang.default", "zh-CHT");
                Config::save();
                steps << kindsOf(Config::takeNotices()) << Config::getValue("ssid.id")
                      << (SandBox::make(SandBox::Folder::Temp, &why) ? QStringLiteral("temp") : why)
                      << Config::getValue("update.service");
                return steps;
            },
            &said));
        if (said.value(0) == QLatin1String("refused"))
            QSKIP(qPrintable(QStringLiteral("no accounts of the test's own here: ") + said.value(1)));
        const QString keptId = keptBefore ? QStringLiteral("robot-7") : QString();
        const QString keptService = keptBefore ? QStringLiteral("http://their.example/") : QString();
        const QString setAside = keptBy == int(Accounts::kBob) ? QString::number(int(Config::Notice::ForeignFileSetAside)) : QString();
        QCOMPARE(said, (QStringList{QString::number(int(Config::Notice::FolderRefused)), QString(),
                                    QString::number(int(Config::Notice::ChangeNotKept)), config, QStringLiteral("no temp"),
                                    setAside, keptId, QStringLiteral("temp"), keptService}));
        const QByteArray file = QuorinTest::fileContents(settings + QStringLiteral("/config.json"));
        QVERIFY2(file.contains("\"lang.default\": \"zh-CHT\""), file.constData());
        QCOMPARE(file.contains("robot-7"), keptBefore);
        QCOMPARE(file.contains("their.example"), keptBefore);
        QCOMPARE(QuorinTest::modeOf(settings), 0700);
    }

    // A folder of the user's own that the user may not write is no place for data: making it (or
    // finding it there) fails, naming it with the system's reason.
    void ownFolderTheUserMayNotWrite_data()
    {
        QTest::addColumn<bool>("throughSandBox"); // else OwnFolder::make
        QTest::newRow("own folder") << false;
        QTest::newRow("data folder") << true;
    }
    void ownFolderTheUserMayNotWrite()
    {
        QFETCH(bool, throughSandBox);
        QuorinTest::UserFoldersScope users;
        QVERIFY(SandBox::make(SandBox::Folder::Temp));
        const QString folder = SandBox::path(SandBox::Folder::Temp);
        QuorinTest::ReadOnlyFolder readOnly(folder);
        if (throughSandBox) {
            QString why;
            QVERIFY(!SandBox::make(SandBox::Folder::Temp, &why));
            QCOMPARE(why, SandBox::folderProblem(folder, qt_error_string(EACCES)));
            return;
        }
        OwnFolder::Failure failure;
        QVERIFY(!OwnFolder::make(folder, &failure));
        QCOMPARE(failure.folder, folder);
        QCOMPARE(failure.reason, qt_error_string(EACCES));
    }
};

QUORIN_TEST_MAIN(TestSandBox)
#include "tst_sandbox.moc"

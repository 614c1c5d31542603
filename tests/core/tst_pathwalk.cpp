// The way to a file that is saved: walked one name at a time as the system walks it, a link on the
// way followed only where the saver or the owner of its folder made it.
#include "LocalAccounts.h"
#include "PassthroughMount.h"
#include "SaveTestSupport.h"
#include "SyscallTracer.h"
#include "TestSupport.h"

#include "core/AtomicFile.h"
#include "core/FileIdentity.h"
#include "core/FolderWriters.h"
#include "core/PathWalk.h"
#include "core/SystemAccounts.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

using QuorinTest::fileContents;
using QuorinTest::writeFile;

namespace {

const QByteArray kOld = "old content";
const QByteArray kTheirs = "elsewhere, another file of that name";
const QString kFileName = QStringLiteral("project.sb2");
const uid_t kNobody = 65534;
const gid_t kNoGroup = 65534;
const QString kNobodyShown = QStringLiteral("nobody (65534)");
// A user who saves a file of another user's, in its group.
const uid_t kColleague = 4252;
const uid_t kAuthor = 4253;
const gid_t kClass = 4250;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool makeLink(const QString& target, const QString& link, uid_t owner = 0)
{
    return ::symlink(encoded(target).constData(), encoded(link).constData()) == 0
        && ::lchown(encoded(link).constData(), owner, owner == 0 ? 0 : kNoGroup) == 0;
}

bool giveTo(const QString& path, uid_t owner, gid_t group, mode_t mode)
{
    return ::chown(encoded(path).constData(), owner, group) == 0 && ::chmod(encoded(path).constData(), mode) == 0;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// The test's accounts of a kind: empty, a desktop's (LocalAccounts()); "hidden", besides, dave,
// whose primary group is alice's own, known to a source that lists nobody ("hidden, listing
// fails": whose listing fails); "long account" and "long group", an entry too long for any buffer
// after alice's; "alice unknown", no account of alice's at all; "second entry", a
// second group entry of alice's group's id that names bob; "compat", the accounts through the
// source compat, "compat, NIS" with a NIS entry in the accounts. None where the test's source
// is needed but missing.
std::unique_ptr<QuorinTest::LocalAccounts> testAccounts(const QString& kind)
{
    using Accounts = QuorinTest::LocalAccounts;
    QByteArray passwd = Accounts::kDesktopPasswd;
    QByteArray group = Accounts::kDesktopGroup;
    QByteArray services = Accounts::kFilesOnly;
    if (kind.startsWith(QLatin1String("hidden")))
        services = Accounts::kHiddenAccount;
    else if (kind == QLatin1String("long account"))
        passwd += "long:x:4307:4307:" + QByteArray(2 << 20, 'x') + ":/home/long:/bin/sh\n";
    else if (kind == QLatin1String("long group"))
        group += "long:x:4307:" + QByteArray(2 << 20, 'x') + "\n";
    else if (kind == QLatin1String("alice unknown"))
        passwd.replace("alice:x:4301:4301::/home/alice:/bin/sh\n", "");
    else if (kind == QLatin1String("second entry"))
        group += "alice-too:x:4301:bob\n";
    else if (kind.startsWith(QLatin1String("compat")))
        services = "passwd: compat\ngroup: compat\n";
    if (kind == QLatin1String("compat, NIS"))
        passwd += "+\n";
    if (services.contains("quorintest") && Accounts::testSource().isEmpty())
        return nullptr;
    return std::make_unique<Accounts>(passwd, group, services);
}

// How a save goes its way to the file.
enum class Road {
    AsRead,    // Save of the document as it last read the file
    Overwrite, // Save after Overwrite: the file found there now is expected
    AsNew,     // Save As onto a name where nothing stands
    Whole,     // written whole, as settings and program files are
};

// Where another user's link stands on the way to the file.
enum class Place {
    FileFolder,   // the file's own folder is the link
    FolderAbove,  // a folder above it
    ThroughOwn,   // the way goes through the saver's own link, which leads to that user's link
};

struct Outcome
{
    bool saved = false;
    QString error;
    QString shownFile;
};

QDataStream& operator<<(QDataStream& stream, const Outcome& outcome)
{
    return stream << outcome.saved << outcome.error << outcome.shownFile;
}

QDataStream& operator>>(QDataStream& stream, Outcome& outcome)
{
    return stream >> outcome.saved >> outcome.error >> outcome.shownFile;
}

// The save of the bytes on the road, in a process of its own as root or as the colleague, who is
// neither the owner of the file nor of its folders.
bool saveAs(bool root, Road road, const QString& path, const FileIdentity& read, const QByteArray& bytes, Outcome* outcome)
{
    return QuorinTest::inEndedProcess(
        [&] {
            Outcome made;
            const gid_t groups[] = {kClass};
            if (!root && (::setgroups(1, groups) != 0 || ::setgid(kClass) != 0 || ::setuid(kColleague) != 0)) {
                made.error = QStringLiteral("cannot become the colleague");
                return made;
            }
            AtomicFile file(path);
            const FileIdentity expected = road == Road::AsRead ? read : road == Road::Overwrite ? FileIdentity::of(path) : FileIdentity();
            if (road == Road::Whole) {
                made.saved = AtomicFile::writeWhole(path, bytes, &made.error);
            } else {
                made.saved = file.open(expected, FileRights()) && file.write(bytes) && file.commit(expected);
                made.error = file.errorString();
            }
            made.shownFile = road == Road::Whole ? QString() : file.fileName();
            return made;
        },
        outcome);
}

} // namespace

class TestPathWalk : public QObject
{
    Q_OBJECT

private slots:
    // A shared folder that other users may write holds the lessons of the saver's file. Another
    // user moves a folder of the saver's aside and puts its link in its place, leading to a folder
    // where a file of the same name stands, or none: whatever the road, as root or as a user who
    // is not the file's owner, the save writes nothing there and fails naming the link, where it
    // stands and where it leads. A link of the saver's own, or of the folder's owner, is followed.
    void linksOfOthersOnTheWay_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<int>("road");
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("linkOwner"); // of the link that leads elsewhere; -1: the saver
        QTest::addColumn<bool>("followed");
        const QList<QPair<Road, const char*>> roads = {
            {Road::AsRead, "as read"}, {Road::Overwrite, "after Overwrite"}, {Road::AsNew, "Save As new"}, {Road::Whole, "written whole"}};
        const QList<QPair<Place, const char*>> places = {
            {Place::FileFolder, "the file's folder"}, {Place::FolderAbove, "a folder above"}, {Place::ThroughOwn, "through the saver's link"}};
        for (const bool root : {true, false}) {
            for (const auto& road : roads) {
                for (const auto& place : places)
                    QTest::addRow("%s, %s, their link at %s", root ? "root" : "colleague", road.second, place.second)
                        << root << int(road.first) << int(place.first) << int(kNobody) << false;
                QTest::addRow("%s, %s, the saver's own link", root ? "root" : "colleague", road.second)
                    << root << int(road.first) << int(Place::FolderAbove) << -1 << true;
                QTest::addRow("%s, %s, the link of the folder's owner", root ? "root" : "colleague", road.second)
                    << root << int(road.first) << int(Place::FileFolder) << int(kAuthor) << true;
            }
        }
    }
    void linksOfOthersOnTheWay()
    {
        QFETCH(bool, root);
        QFETCH(int, road);
        QFETCH(int, place);
        QFETCH(int, linkOwner);
        QFETCH(bool, followed);
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        const Road theRoad = Road(road);
        const Place thePlace = Place(place);
        const uid_t saver = root ? 0 : kColleague;
        const uid_t owner = linkOwner < 0 ? saver : uid_t(linkOwner);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString top = dir.path();
        QVERIFY(::chmod(encoded(top).constData(), 0755) == 0);
        // shared/ (anybody writes) holds year/lessons/project.sb2, the saver's file; elsewhere/
        // holds year/lessons/project.sb2 too, another file. Where the link leads to a folder of
        // the folder's owner, that user owns shared/.
        const QString shared = top + QStringLiteral("/shared");
        const QString elsewhere = top + QStringLiteral("/elsewhere");
        const QString lessons = QStringLiteral("/year/lessons");
        QVERIFY(writeFile(shared + lessons + QLatin1Char('/') + kFileName, kOld));
        QVERIFY(writeFile(elsewhere + lessons + QLatin1Char('/') + kFileName, kTheirs));
        // The folder the link stands in is its owner's, where the folder's owner made it.
        const QString linkFolder = thePlace == Place::FolderAbove ? shared : shared + QStringLiteral("/year");
        for (const QString& folder : {shared, elsewhere}) {
            QVERIFY(giveTo(folder, 0, 0, 0777));
            QVERIFY(giveTo(folder + QStringLiteral("/year"), 0, 0, 0777));
            QVERIFY(giveTo(folder + lessons, 0, 0, 0777));
            QVERIFY(giveTo(folder + lessons + QLatin1Char('/') + kFileName, kAuthor, kClass, 0666));
        }
        if (linkOwner == int(kAuthor))
            QVERIFY(giveTo(linkFolder, kAuthor, kClass, 0777));
        const QString theirFile = elsewhere + lessons + QLatin1Char('/') + kFileName;
        const QString saverHome = top + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(saverHome) && giveTo(saverHome, saver, root ? 0 : kClass, 0755));
        // The saver's way to the file, and the file as the document read it.
        const QString path = thePlace == Place::ThroughOwn ? saverHome + QStringLiteral("/current/") + kFileName
                                                           : shared + lessons + QLatin1Char('/') + kFileName;
        if (thePlace == Place::ThroughOwn)
            QVERIFY(makeLink(shared + lessons, saverHome + QStringLiteral("/current"), saver));
        const FileIdentity read = FileIdentity::of(path);
        QVERIFY(read.exists());
        // The act: a folder on the way moved aside, the link put in its place.
        const QString moved = thePlace == Place::FolderAbove ? shared + QStringLiteral("/year") : shared + lessons;
        const QString target = thePlace == Place::FolderAbove ? QStringLiteral("../elsewhere/year") : QStringLiteral("../../elsewhere/year/lessons");
        QVERIFY(::rename(encoded(moved).constData(), encoded(moved + QStringLiteral("-moved")).constData()) == 0);
        QVERIFY(makeLink(target, moved, owner));
        if (theRoad == Road::AsNew)
            QVERIFY(QFile::remove(theirFile));
        const FileIdentity theirsBefore = FileIdentity::ofEntry(theirFile);
        const QStringList elsewhereBefore = entries(elsewhere + lessons);

        Outcome outcome;
        QVERIFY(saveAs(root, theRoad, path, read, "ours", &outcome));
        if (followed) {
            // Where the link leads the save goes, and names the file where it really is; the file
            // there is not the one the document read, which the save does not replace.
            if (theRoad == Road::AsRead) {
                QVERIFY(!outcome.saved);
                QCOMPARE(outcome.error, QuorinTest::changedText());
                QCOMPARE(fileContents(theirFile), kTheirs);
                return;
            }
            QVERIFY2(outcome.saved, qPrintable(outcome.error));
            QCOMPARE(fileContents(theirFile), QByteArray("ours"));
            if (!outcome.shownFile.isEmpty())
                QCOMPARE(outcome.shownFile, QFileInfo(theirFile).canonicalFilePath());
            return;
        }
        QVERIFY2(!outcome.saved, qPrintable(outcome.error));
        QCOMPARE(outcome.error, QuorinTest::linkRefusalText(moved, kNobodyShown, target));
        QVERIFY(FileIdentity::ofEntry(theirFile) == theirsBefore);
        if (theRoad != Road::AsNew)
            QCOMPARE(fileContents(theirFile), kTheirs);
        QCOMPARE(entries(elsewhere + lessons), elsewhereBefore);
        QCOMPARE(fileContents(moved + QStringLiteral("-moved") + (thePlace == Place::FolderAbove ? QStringLiteral("/lessons/") : QStringLiteral("/")) + kFileName), kOld);
    }

    // ".." goes up from the folder the way has reached, links and all, as the system goes: the
    // saver's own links `Desktop/proj` → `../data/projects/p1` and `p1/cur.sb2` →
    // `../shared/game.sb2` lead to data/projects/shared/game.sb2, which is saved and named, never
    // Desktop/shared/game.sb2, where a text that drops ".." would go.
    void dotDotGoesUpFromWhereTheLinkLed()
    {
        QTemporaryDir dir;
        const QString top = dir.path();
        const QString real = top + QStringLiteral("/data/projects/shared/game.sb2");
        const QString decoy = top + QStringLiteral("/Desktop/shared/game.sb2");
        const QString sideways = top + QStringLiteral("/other/game.sb2");
        const QString decoyOfSub = top + QStringLiteral("/data/projects/p1/game.sb2");
        QVERIFY(writeFile(real, kOld) && writeFile(decoy, kOld) && writeFile(sideways, kOld) && writeFile(decoyOfSub, kOld));
        QVERIFY(QDir().mkpath(top + QStringLiteral("/other/deep")));
        QVERIFY(makeLink(QStringLiteral("../data/projects/p1"), top + QStringLiteral("/Desktop/proj")));
        QVERIFY(makeLink(QStringLiteral("../shared/game.sb2"), top + QStringLiteral("/data/projects/p1/cur.sb2")));
        // A link whose target goes through another link, then up: other/deep/.. is other.
        QVERIFY(makeLink(top + QStringLiteral("/other/deep"), top + QStringLiteral("/data/projects/p1/sub")));
        QVERIFY(makeLink(QStringLiteral("sub/../game.sb2"), top + QStringLiteral("/data/projects/p1/cur2.sb2")));

        AtomicFile file(top + QStringLiteral("/Desktop/proj/cur.sb2"));
        QVERIFY2(file.open() && file.write("saved") && file.commit(), qPrintable(file.errorString()));
        QCOMPARE(file.fileName(), real);
        QCOMPARE(fileContents(real), QByteArray("saved"));
        QCOMPARE(fileContents(decoy), kOld);

        QString error;
        QVERIFY2(AtomicFile::writeWhole(top + QStringLiteral("/Desktop/proj/cur2.sb2"), "saved too", &error), qPrintable(error));
        QCOMPARE(fileContents(sideways), QByteArray("saved too"));
        QCOMPARE(fileContents(decoyOfSub), kOld);
        // The way from a relative path starts where the process stands.
        const QString before = QDir::currentPath();
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        QVERIFY(QDir::setCurrent(top + QStringLiteral("/other/deep")));
        QVERIFY2(AtomicFile::writeWhole(QStringLiteral("../../Desktop/proj/cur.sb2"), "relative", &error), qPrintable(error));
        QCOMPARE(fileContents(real), QByteArray("relative"));
    }

    // As many links as the system follows on one way, and no more: a chain of 40 saves the file
    // at its end, one of 41 fails with the system's reason; the system agrees.
    void linkChainsEndWhereTheSystemsDo_data()
    {
        QTest::addColumn<int>("links");
        QTest::newRow("40") << 40;
        QTest::newRow("41") << 41;
    }
    void linkChainsEndWhereTheSystemsDo()
    {
        QFETCH(int, links);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(file, kOld));
        for (int link = links; link >= 1; --link)
            QVERIFY(makeLink(link == links ? QStringLiteral("file.bin") : QStringLiteral("l%1").arg(link + 1),
                             dir.filePath(QStringLiteral("l%1").arg(link))));
        const QString start = dir.filePath(QStringLiteral("l1"));
        const int opened = ::open(encoded(start).constData(), O_RDONLY | O_CLOEXEC);
        const int systemError = opened < 0 ? errno : 0;
        if (opened >= 0)
            ::close(opened);
        QCOMPARE(systemError, links <= PathWalk::kMaxLinks ? 0 : ELOOP);

        QString error;
        const bool saved = AtomicFile::writeWhole(start, "new", &error);
        QCOMPARE(saved, links <= PathWalk::kMaxLinks);
        QCOMPARE(fileContents(file), saved ? QByteArray("new") : kOld);
        if (!saved)
            QVERIFY2(error.endsWith(qt_error_string(ELOOP)), qPrintable(error));
    }

    // Another user's folder put at a name right after the walk found none there, before it makes
    // its own (which then finds theirs): the walk does not go into it, fails naming it, and makes
    // nothing in it.
    void theirFolderAtANameBeingMade()
    {
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const QString unavailable = SyscallTracer::unavailable();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        QTemporaryDir dir;
        const QString made = dir.filePath(QStringLiteral("made"));
        bool put = false;
        const SyscallTracer::Outcome outcome = SyscallTracer::run(
            [&made] {
                const PathWalk walk(made + QStringLiteral("/deeper"), PathWalk::Target::MadeFolder);
                return walk.ok() ? 1 : walk.error() == EEXIST && walk.failedPath() == made ? 0 : 2;
            },
            [&](int, long number) {
                if (number == SYS_mkdirat && !put)
                    put = ::mkdir(encoded(made).constData(), 0777) == 0 && giveTo(made, kNobody, kNoGroup, 0777);
                return SyscallTracer::Decision();
            });
        QVERIFY(put);
        QVERIFY2(outcome.exited, qPrintable(outcome.error));
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(entries(made), QStringList());
    }

    // A link whose target is empty (which a damaged or crafted file system can show) leads
    // nowhere: the way through it fails as through a missing folder, and the folder the link
    // stands in, where a walk that took it for no name at all would go on, gets nothing.
    void emptyLinkTargetLeadsNowhere()
    {
        const QString unavailable = PassthroughMount::unavailable();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        QVERIFY2(!PassthroughMount::program().isEmpty(), "QUORIN_PASSTHROUGH_FS names no pass-through file system");
        QTemporaryDir backing;
        QTemporaryDir mountPoint;
        QVERIFY(writeFile(backing.filePath(QStringLiteral("lessons/") + kFileName), kOld));
        QVERIFY(makeLink(QStringLiteral("elsewhere"), backing.filePath(QStringLiteral("lessons/current"))));
        PassthroughMount mount;
        QString error;
        QVERIFY2(mount.mount(backing.path(), mountPoint.path(), PassthroughMount::EmptyLinks, &error), qPrintable(error));
        const QString lessons = QFileInfo(mountPoint.path()).canonicalFilePath() + QStringLiteral("/lessons");
        const QString link = lessons + QStringLiteral("/current");

        QVERIFY(!AtomicFile::writeWhole(link + QLatin1Char('/') + kFileName, "new", &error));
        QCOMPARE(error, PathWalk::tr("要写入 %1 的文件夹 %2 不存在。").arg(link + QLatin1Char('/') + kFileName, link));
        QCOMPARE(fileContents(lessons + QLatin1Char('/') + kFileName), kOld);
        QCOMPARE(entries(lessons), (QStringList{QStringLiteral("current"), kFileName}));
    }

    // A way that cannot be walked names what stopped it and the file: a folder that is gone, a
    // file where a folder is needed, a name that is a folder.
    void waysThatEndNameWhy_data()
    {
        QTest::addColumn<QString>("way"); // under the temporary folder
        QTest::addColumn<QString>("expected"); // {dir} stands for the temporary folder
        QTest::newRow("folder gone") << "gone/deeper/file.sb2"
                                     << PathWalk::tr("要写入 %1 的文件夹 %2 不存在。").arg("{dir}/gone/deeper/file.sb2", "{dir}/gone");
        QTest::newRow("a file in the way") << "plain/file.sb2"
                                           << PathWalk::tr("%1 不是文件夹：无法写入 %2。").arg("{dir}/plain", "{dir}/plain/file.sb2");
        QTest::newRow("a folder's name") << "sub/" << PathWalk::tr("无法写入 %1：%2").arg("{dir}/sub/", qt_error_string(EISDIR));
        QTest::newRow("up from a file's folder") << "sub/.." << PathWalk::tr("无法写入 %1：%2").arg("{dir}/sub/..", qt_error_string(EISDIR));
    }
    void waysThatEndNameWhy()
    {
        QFETCH(QString, way);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("plain")), kOld));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QStringList before = entries(dir.path());
        QString error;
        QVERIFY(!AtomicFile::writeWhole(dir.path() + QLatin1Char('/') + way, "new", &error));
        QCOMPARE(error, QString(expected).replace(QStringLiteral("{dir}"), dir.path()));
        QCOMPARE(entries(dir.path()), before);
        QCOMPARE(fileContents(dir.filePath(QStringLiteral("plain"))), kOld);
    }

    // A way closed to other users: every folder reached (through links and "..", and the folder a
    // walk starts from) is the walker's or root's, and none may be written by its group or others
    // but a sticky one. The first folder that is not stops the walk, naming it, its owner or its
    // mode; with ClosedAbove the folder walked to is left to its caller, but no way goes on from it.
    void closedWays_data()
    {
        QTest::addColumn<QString>("way"); // under the top folder (root's, 0755); "from X:" walks from X
        QTest::addColumn<bool>("above"); // ClosedAbove, else Closed
        QTest::addColumn<int>("refusal"); // PathWalk::Refusal
        QTest::addColumn<QString>("failed"); // under the top folder
        QTest::addColumn<int>("told"); // the owner or the mode told
        const int none = int(PathWalk::Refusal::None);
        const int open = int(PathWalk::Refusal::OpenFolder);
        const int others = int(PathWalk::Refusal::OthersFolder);
        QTest::newRow("root's and the walker's folders") << "own/deeper" << false << none << "" << 0;
        QTest::newRow("a folder open to all") << "open/deeper" << false << open << "open" << 0777;
        QTest::newRow("a folder a group of others may write") << "group/deeper" << false << open << "group" << 0775;
        QTest::newRow("a sticky folder open to all") << "sticky/deeper" << false << none << "" << 0;
        QTest::newRow("another user's folder") << "theirs/deeper" << false << others << "theirs" << int(kNobody);
        QTest::newRow("the walker's link into an open folder") << "to open" << false << open << "open" << 0777;
        QTest::newRow("up from a link into an open folder") << "own/up/deeper" << false << open << "open" << 0777;
        QTest::newRow("the folder walked to open to all") << "open" << false << open << "open" << 0777;
        QTest::newRow("the folder walked to open to all, left to the caller") << "open" << true << none << "" << 0;
        QTest::newRow("another user's folder walked to, left to the caller") << "theirs" << true << none << "" << 0;
        QTest::newRow("through an open folder, the last left to the caller") << "open/deeper" << true << open << "open" << 0777;
        QTest::newRow("from an open folder") << "from open:deeper" << false << open << "open" << 0777;
        QTest::newRow("from the walker's folder") << "from own:deeper" << false << none << "" << 0;
    }
    void closedWays()
    {
        QFETCH(QString, way);
        QFETCH(bool, above);
        QFETCH(int, refusal);
        QFETCH(QString, failed);
        QFETCH(int, told);
        if (::geteuid() != 0)
            QSKIP("giving folders to another user needs root");
        const int none = int(PathWalk::Refusal::None);
        const int others = int(PathWalk::Refusal::OthersFolder);
        QTemporaryDir dir;
        const QString top = dir.path();
        QVERIFY(::chmod(encoded(top).constData(), 0755) == 0);
        const QList<std::tuple<QString, uid_t, mode_t>> folders = {
            {"own", 0, 0755},        {"own/deeper", 0, 0700}, {"open", 0, 0777},          {"open/deeper", 0, 0700},
            {"group", 0, 0775},      {"group/deeper", 0, 0700}, {"sticky", 0, 01777},    {"sticky/deeper", 0, 0700},
            {"theirs", kNobody, 0755}, {"theirs/deeper", 0, 0700}};
        // The group that may write "group" is nobody's primary group: others than its owner.
        for (const auto& [name, owner, mode] : folders)
            QVERIFY(QDir(top).mkdir(name)
                    && giveTo(top + QLatin1Char('/') + name, owner, owner == 0 && name != QLatin1String("group") ? 0 : kNoGroup, mode));
        QVERIFY(makeLink(QStringLiteral("open/deeper"), top + QStringLiteral("/to open")));
        QVERIFY(makeLink(QStringLiteral("../open"), top + QStringLiteral("/own/up")));

        const PathWalk::Way closed = above ? PathWalk::Way::ClosedAbove : PathWalk::Way::Closed;
        std::unique_ptr<PathWalk> walk;
        if (way.startsWith(QLatin1String("from "))) {
            const QString from = top + QLatin1Char('/') + way.mid(5).section(QLatin1Char(':'), 0, 0);
            const int handle = ::open(encoded(from).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(handle >= 0);
            walk = std::make_unique<PathWalk>(handle, from, way.section(QLatin1Char(':'), 1), PathWalk::Target::Folder, closed);
            ::close(handle);
        } else {
            walk = std::make_unique<PathWalk>(top + QLatin1Char('/') + way, PathWalk::Target::Folder, closed);
        }
        QCOMPARE(int(walk->refusal()), refusal);
        QCOMPARE(walk->ok(), refusal == none);
        if (refusal == none)
            return;
        QCOMPARE(walk->error(), 0);
        QCOMPARE(walk->failedPath(), top + QLatin1Char('/') + failed);
        QCOMPARE(int(refusal == others ? walk->refusedOwner() : walk->refusedMode()), told);
    }

    // A folder on a closed way that its group may write is closed to others where that group
    // holds its owner alone, and that is certain: no other account has it as its primary group and
    // no entry of its id names anybody else, in lists of every account and group that leave nobody
    // out (the group of one user that desktops with umask 002 give each user). A named group's ACL
    // entry is judged the same way. Any other group, one that cannot be looked up, one whose
    // members cannot all be seen (a source of accounts that lists nothing, a list broken off by an
    // error), others' write bit, and an ACL entry that lets another user or group write (through
    // the mask; the owning group's entry is the group) keep it refused, with the command that
    // would close it and the reason in the log.
    void groupsAndAclsOnAClosedWay_data()
    {
        using Accounts = QuorinTest::LocalAccounts;
        QTest::addColumn<bool>("rootsFolder"); // else alice's
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("acl"); // with numeric ids; empty: none
        QTest::addColumn<QString>("accounts"); // of testAccounts(); empty: a desktop's
        QTest::addColumn<QString>("command"); // that closes it, {f} the folder; empty: used
        QTest::addColumn<QString>("why"); // in the log's reason; empty: not looked at
        const int alices = int(Accounts::kAlicesGroup);
        const int shared = int(Accounts::kShared);
        const QString groupWrite = QStringLiteral("chmod g-w {f}");
        const QString unseen = QStringLiteral("may hold other users (the accounts cannot all be seen: ");
        QTest::newRow("alice's own group, 0775") << false << alices << 0775 << QByteArray() << "" << "" << "";
        QTest::newRow("a group naming alice alone, 0775") << false << int(Accounts::kAliceNamed) << 0775 << QByteArray() << "" << "" << "";
        QTest::newRow("alice's, 0700") << false << alices << 0700 << QByteArray() << "" << "" << "";
        QTest::newRow("root's folder of root's group, 0775") << true << 0 << 0775 << QByteArray() << "" << "" << "";
        QTest::newRow("a group naming another member") << false << shared << 0775 << QByteArray() << "" << groupWrite
                                                        << "holds user bob";
        QTest::newRow("another account's primary group") << false << int(Accounts::kClass) << 0775 << QByteArray() << "" << groupWrite
                                                         << "is the primary group of user carol (4303)";
        QTest::newRow("another account's primary group, root's folder") << true << int(Accounts::kBobsGroup) << 0775 << QByteArray()
                                                                        << "" << groupWrite << "";
        QTest::newRow("a group that cannot be looked up") << false << int(Accounts::kUnknownGroup) << 0775 << QByteArray() << ""
                                                          << groupWrite << "cannot be looked up";
        QTest::newRow("alice's own group, others write") << false << alices << 0777 << QByteArray() << "" << "chmod o-w {f}" << "";
        QTest::newRow("a shared group, others write") << false << shared << 0777 << QByteArray() << "" << "chmod go-w {f}" << "";
        QTest::newRow("bob's entry writes") << false << alices << 0775 << QByteArray("u::rwx,u:4302:rwx,g::rwx,m::rwx,o::r-x") << ""
                                            << "setfacl -x u:bob {f}" << "";
        QTest::newRow("bob's entry writes, alice's group may not") << false << alices << 0775
                                                                   << QByteArray("u::rwx,u:4302:rwx,g::r-x,m::rwx,o::r-x") << ""
                                                                   << "setfacl -x u:bob {f}" << "";
        QTest::newRow("a shared group's entry writes") << false << alices << 0775 << QByteArray("u::rwx,g::rwx,g:4320:rwx,m::rwx,o::r-x")
                                                       << "" << "setfacl -x g:shared {f}" << "holds user bob";
        QTest::newRow("the owning group's entry, of a shared group") << false << shared << 0775
                                                                     << QByteArray("u::rwx,u:4302:r-x,g::rwx,m::rwx,o::r-x") << ""
                                                                     << groupWrite << "";
        QTest::newRow("a shared owning group whose entry may not write") << false << shared << 0775
                                                                          << QByteArray("u::rwx,u:4302:r-x,g::r-x,m::rwx,o::r-x") << ""
                                                                          << "" << "";
        QTest::newRow("bob's entry reads only") << false << alices << 0775 << QByteArray("u::rwx,u:4302:r-x,g::rwx,m::rwx,o::r-x") << ""
                                                << "" << "";
        QTest::newRow("bob's entry writes, the mask does not") << false << alices << 0755
                                                               << QByteArray("u::rwx,u:4302:rwx,g::r-x,m::r-x,o::r-x") << "" << "" << "";
        QTest::newRow("alice's own entry") << false << alices << 0775 << QByteArray("u::rwx,u:4301:rwx,g::rwx,m::rwx,o::r-x") << ""
                                           << "" << "";
        QTest::newRow("alice's own group's entry writes, the folder's group may not")
            << false << shared << 0775 << QByteArray("u::rwx,g::r-x,g:4301:rwx,m::rwx,o::r-x") << "" << "" << "";
        // Where the members cannot all be seen.
        QTest::newRow("alice's own group, an account only looked up has it")
            << false << alices << 0775 << QByteArray() << "hidden" << groupWrite
            << unseen + QStringLiteral("source quorintest does not list its accounts)");
        QTest::newRow("alice's own group, the source of accounts failing to list")
            << false << alices << 0775 << QByteArray() << "hidden, listing fails" << groupWrite << unseen;
        QTest::newRow("alice's own group's entry, an account only looked up has it")
            << false << shared << 0775 << QByteArray("u::rwx,g::r-x,g:4301:rwx,m::rwx,o::r-x") << "hidden"
            << "setfacl -x g:alice {f}" << unseen;
        QTest::newRow("alice's own group, an account too long to list after hers")
            << false << alices << 0775 << QByteArray() << "long account" << groupWrite
            << unseen + QStringLiteral("listing them failed (%1))").arg(qt_error_string(ERANGE));
        QTest::newRow("alice's own group, a group too long to list after hers")
            << false << alices << 0775 << QByteArray() << "long group" << groupWrite
            << unseen + QStringLiteral("listing the groups failed (%1))").arg(qt_error_string(ERANGE));
        QTest::newRow("alice's own group, no account of alice's")
            << false << alices << 0775 << QByteArray() << "alice unknown" << groupWrite
            << unseen + QStringLiteral("user 4301 is not among those listed)");
        QTest::newRow("alice's own group, a second entry of its id naming bob")
            << false << alices << 0775 << QByteArray() << "second entry" << groupWrite << "holds user bob";
        QTest::newRow("alice's own group, compat without NIS entries") << false << alices << 0775 << QByteArray() << "compat" << "" << "";
        QTest::newRow("alice's own group, compat with NIS entries")
            << false << alices << 0775 << QByteArray() << "compat, NIS" << groupWrite
            << unseen + QStringLiteral("source compat follows the NIS entries of /etc/passwd)");
    }
    void groupsAndAclsOnAClosedWay()
    {
        QFETCH(bool, rootsFolder);
        QFETCH(int, group);
        QFETCH(int, mode);
        QFETCH(QByteArray, acl);
        QFETCH(QString, accounts);
        QFETCH(QString, command);
        QFETCH(QString, why);
        if (::geteuid() != 0)
            QSKIP("accounts of the test's own need root");
        using Accounts = QuorinTest::LocalAccounts;
        const std::unique_ptr<Accounts> local = testAccounts(accounts);
        QVERIFY2(local, "QUORIN_TEST_NSS_MODULE names no source of accounts for the test");
        QTemporaryDir dir;
        const QString top = dir.path();
        const QString way = top + QStringLiteral("/way");
        QVERIFY(::chmod(encoded(top).constData(), 0755) == 0);
        QVERIFY(QDir(top).mkpath(QStringLiteral("way/deeper")));
        QVERIFY(giveTo(way, rootsFolder ? 0 : Accounts::kAlice, gid_t(group), mode_t(mode)));
        QVERIFY(giveTo(way + QStringLiteral("/deeper"), Accounts::kAlice, Accounts::kAlicesGroup, 0700));
        if (!acl.isEmpty())
            QVERIFY2(QuorinTest::setAcl(way, acl), std::strerror(errno));

        // The walk as alice, in her group alone, with the test's accounts.
        QStringList walked;
        QVERIFY(QuorinTest::inEndedProcess(
            [&] {
                const QString refused = local->use();
                if (!refused.isEmpty())
                    return QStringList{QStringLiteral("refused"), refused};
                if (accounts.endsWith(QLatin1String("listing fails")))
                    qputenv("QUORIN_TEST_NSS_LISTING", "fails");
                const gid_t groups[] = {Accounts::kAlicesGroup};
                if (::setgroups(1, groups) != 0 || ::setgid(Accounts::kAlicesGroup) != 0 || ::setuid(Accounts::kAlice) != 0)
                    return QStringList{QStringLiteral("not alice")};
                const PathWalk walk(way + QStringLiteral("/deeper"), PathWalk::Target::Folder, PathWalk::Way::Closed);
                // Dave as the system shows him: his primary group looked up, whether he is listed,
                // and the error that broke the list off.
                bool daveListed = false;
                const int listError = SystemAccounts::listUsers([&daveListed](uid_t user, const SystemAccounts::User&) {
                    daveListed = daveListed || user == Accounts::kDave;
                    return true;
                });
                const std::optional<SystemAccounts::User> dave = SystemAccounts::user(Accounts::kDave);
                return QStringList{QString::number(int(walk.refusal())), walk.failedPath(),
                                   walk.refusedWriters().closingCommand(walk.failedPath()), walk.failureForLog(),
                                   QStringLiteral("%1 %2 %3").arg(dave ? int(dave->group) : -1).arg(int(daveListed)).arg(listError)};
            },
            &walked));
        if (walked.value(0) == QLatin1String("refused"))
            QSKIP(qPrintable(QStringLiteral("no accounts of the test's own here: ") + walked.value(1)));
        if (accounts.startsWith(QLatin1String("hidden")))
            QCOMPARE(walked.value(4), QStringLiteral("%1 0 %2").arg(Accounts::kAlicesGroup).arg(accounts.endsWith(QLatin1String("fails")) ? EIO : 0));
        if (command.isEmpty()) {
            QCOMPARE(walked.value(0), QString::number(int(PathWalk::Refusal::None)));
            return;
        }
        QCOMPARE(walked.value(0), QString::number(int(PathWalk::Refusal::OpenFolder)));
        QCOMPARE(walked.value(1), way);
        QCOMPARE(walked.value(2), QString(command).replace(QStringLiteral("{f}"), way));
        QVERIFY2(walked.value(3).startsWith(QStringLiteral("other users may change %1 (mode ").arg(way)), qPrintable(walked.value(3)));
        QVERIFY2(walked.value(3).contains(why), qPrintable(walked.value(3)));
    }

    // Where the ACL of a folder its group may write cannot be read, the group counts as one that
    // may hold others, though it holds the owner alone.
    void unreadableAclCountsTheGroup_data()
    {
        QTest::addColumn<bool>("aclFails");
        QTest::newRow("the ACL read") << false;
        QTest::newRow("the ACL cannot be read") << true;
    }
    void unreadableAclCountsTheGroup()
    {
        QFETCH(bool, aclFails);
        using Accounts = QuorinTest::LocalAccounts;
        const QString unavailable = PassthroughMount::unavailable();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        QVERIFY2(!PassthroughMount::program().isEmpty(), "QUORIN_PASSTHROUGH_FS names no pass-through file system");
        const Accounts accounts;
        QTemporaryDir backing;
        QTemporaryDir mountPoint;
        QVERIFY(QDir(backing.path()).mkdir(QStringLiteral("way")));
        QVERIFY(giveTo(backing.filePath(QStringLiteral("way")), Accounts::kAlice, Accounts::kAlicesGroup, 0775));
        PassthroughMount mount;
        QString error;
        QVERIFY2(mount.mount(backing.path(), mountPoint.path(), aclFails ? PassthroughMount::AclReadFails : PassthroughMount::Options(),
                             &error),
                 qPrintable(error));
        const QString way = QFileInfo(mountPoint.path()).canonicalFilePath() + QStringLiteral("/way");
        if (aclFails) {
            char acl[256];
            if (::getxattr(encoded(way).constData(), "system.posix_acl_access", acl, sizeof acl) >= 0 || errno != EIO)
                QSKIP("this system does not ask the FUSE file system for the ACL");
        }

        QStringList told;
        QVERIFY(QuorinTest::inEndedProcess(
            [&] {
                const QString refused = accounts.use();
                if (!refused.isEmpty())
                    return QStringList{QStringLiteral("refused"), refused};
                const int folder = ::open(encoded(way).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                struct stat status;
                if (folder < 0 || ::fstat(folder, &status) != 0)
                    return QStringList{QStringLiteral("not opened"), QString::fromLocal8Bit(std::strerror(errno))};
                const FolderWriters writers = FolderWriters::of(folder, status);
                ::close(folder);
                return QStringList{writers.none() ? QStringLiteral("none") : writers.closingCommand(way), writers.forLog()};
            },
            &told));
        if (told.value(0) == QLatin1String("refused"))
            QSKIP(qPrintable(QStringLiteral("no accounts of the test's own here: ") + told.value(1)));
        if (!aclFails) {
            QCOMPARE(told.value(0), QStringLiteral("none"));
            return;
        }
        QCOMPARE(told.value(0), QStringLiteral("chmod g-w %1").arg(way));
        QCOMPARE(told.value(1), QStringLiteral("its group may write and its ACL cannot be read (%1)").arg(qt_error_string(EIO)));
    }
};

QUORIN_TEST_MAIN(TestPathWalk)
#include "tst_pathwalk.moc"

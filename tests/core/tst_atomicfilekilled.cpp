// Saves that end at any system call, killed or failed by the disk there, and a program that acts
// right after one: whatever the call, the file holds its old bytes or the new, an error is told as
// the error it is, and once a later save has run nothing of the save stays beside the file.
#include "PassthroughMount.h"
#include "SaveTestSupport.h"
#include "SyscallTracer.h"
#include "TestSupport.h"

#include "core/AtomicFile.h"
#include "core/FileIdentity.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using QuorinTest::entriesOnceReleased;
using QuorinTest::fileContents;
using QuorinTest::writeFile;

namespace {

const QString kFileName = QStringLiteral("lesson.sb2");
const QByteArray kOld = "old content";
const QByteArray kNew = "new content, longer than the old";
const QByteArray kLater = "saved later";

// File systems as the save meets them, over the file or where none stands; folders whose default
// ACL gives the owner of a folder made in them no right to search it, or to read it, where the
// saver (not root, who may enter any folder) gives its own folder back to itself; and a FUSE mount
// that keeps no modes, owners or ACL, refuses every change of mode and rename flags, and shows no
// bytes through the handle that made a file, as FAT through its FUSE driver does. Without a folder
// of its own a save leaves its temporary file beside the file, which no later save takes for a
// leftover (it may be the old file that could not be moved aside): that road is not killed here.
enum class Road { Exchange, NoExchange, NoExchangeNoLinks, NoFlags, NoFlagsNoLinks, AsNew, DefaultNoSearch, DefaultNoRead, NoModes };

const char* roadName(Road road)
{
    switch (road) {
    case Road::Exchange: return "exchange";
    case Road::NoExchange: return "no exchange";
    case Road::NoExchangeNoLinks: return "no exchange, no links";
    case Road::NoFlags: return "no rename flags";
    case Road::NoFlagsNoLinks: return "no rename flags, no links";
    case Road::AsNew: return "as new";
    case Road::DefaultNoSearch: return "folder default ACL without search";
    case Road::DefaultNoRead: return "folder default ACL without read";
    case Road::NoModes: return "no modes";
    }
    return "";
}

// Where the file system of the road without modes is mounted for the test; empty where none is.
QString g_noModesMount;

// The owner entry of the default ACL of the folder the save works in; empty for none.
QByteArray ownerEntryOf(Road road)
{
    return road == Road::DefaultNoSearch ? "rw-" : road == Road::DefaultNoRead ? "-wx" : "";
}

// Whether the save on the road runs as nobody: where the folder has such a default ACL and the test
// runs as root.
bool asNobody(Road road)
{
    return !ownerEntryOf(road).isEmpty() && ::geteuid() == 0;
}

// Takes on the saver's identity for the road, still traced as a process of its own user is.
bool becomeSaver(Road road)
{
    return !asNobody(road) || (QuorinTest::becomeNobody() && ::prctl(PR_SET_DUMPABLE, 1) == 0);
}

// Gives what the test made to the saver of the road.
bool giveToSaver(const QString& path, Road road)
{
    return !asNobody(road) || ::chown(QFile::encodeName(path).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0;
}

// The folder the save on the road works in, after the temporary folder: that folder; with a default
// ACL, one of the saver's in it; on the mount without modes, one of that name there. Empty where it
// cannot be made so.
QString workFolder(const QTemporaryDir& dir, Road road)
{
    if (road == Road::NoModes) {
        const QString folder = g_noModesMount + QLatin1Char('/') + QFileInfo(dir.path()).fileName();
        return !g_noModesMount.isEmpty() && QDir().mkpath(folder) ? folder : QString();
    }
    const QByteArray owner = ownerEntryOf(road);
    if (owner.isEmpty())
        return dir.path();
    const QString folder = dir.filePath(QStringLiteral("work"));
    const bool made = QDir().mkpath(folder) && (!asNobody(road) || ::chmod(QFile::encodeName(dir.path()).constData(), 0711) == 0)
        && giveToSaver(folder, road) && QuorinTest::setAcl(folder, "u::" + owner + ",g::r-x,o::r-x", ACL_TYPE_DEFAULT);
    return made ? folder : QString();
}

int refusal(Road road, AtomicFile::Operation operation)
{
    const bool noFlags = road == Road::NoFlags || road == Road::NoFlagsNoLinks;
    const bool noExchange = noFlags || road == Road::NoExchange || road == Road::NoExchangeNoLinks;
    const bool noLinks = road == Road::NoExchangeNoLinks || road == Road::NoFlagsNoLinks;
    switch (operation) {
    case AtomicFile::Operation::Exchange: return noExchange ? EINVAL : 0;
    case AtomicFile::Operation::NoReplace: return noFlags ? EINVAL : 0;
    case AtomicFile::Operation::HardLink: return noLinks ? EPERM : 0;
    default: return 0;
    }
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

struct Report
{
    bool saved = false;
    QString error;
    QString notice;
};

// The save of the new bytes as the editor makes it, `own` expected (as the editor read it), on the road;
// what it said is written to `report` (where given) once it is done. `beforeCommit` (where given)
// runs once the bytes are written.
int save(const QString& path, const FileIdentity& own, Road road, const QString& report,
         const std::function<void()>& beforeCommit = {})
{
    // The test process's message handler writes the child's messages into the test's log: a call
    // failed there would fail the test's own output, not the save.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (!becomeSaver(road))
        return 3;
    AtomicFile::setRefusalHook([road](AtomicFile::Operation operation) { return refusal(road, operation); });
    Report made;
    {
        AtomicFile file(path);
        made.saved = file.open(own, FileRights()) && file.write(kNew);
        if (made.saved && beforeCommit)
            beforeCommit();
        made.saved = made.saved && file.commit(own);
        made.error = file.errorString();
        made.notice = file.notice();
    }
    // Tells the tracer that the save is over: what follows is the test's own.
    ::syscall(SYS_getppid);
    if (!report.isEmpty()) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << made.saved << made.error << made.notice;
        if (!writeFile(report, bytes))
            return 2;
    }
    return made.saved ? 0 : 1;
}

Report readReport(const QString& path)
{
    Report report;
    QDataStream stream(fileContents(path));
    stream >> report.saved >> report.error >> report.notice;
    return report;
}

// A later save of the same user in a process of its own, with nothing in its way.
bool saveLater(const QString& path, Road road = Road::Exchange)
{
    const pid_t child = fork();
    if (child == 0) {
        AtomicFile::setRefusalHook(nullptr);
        _exit(becomeSaver(road) && AtomicFile::writeWhole(path, kLater) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The old file's rights: read and write for its owner, read for its group and others, and read and
// write for one more user through its ACL.
const QByteArray kOldAcl = "u::rw-,u:4242:rw-,g::r--,m::rw-,o::r--";

// Writes the old file with its rights (where the road keeps any), the saver's on the road; false
// where the file system keeps no ACL.
bool writeOld(const QString& path, Road road = Road::Exchange)
{
    return writeFile(path, kOld) && (road == Road::NoModes || QuorinTest::setAcl(path, kOldAcl)) && giveToSaver(path, road);
}

// Whether the call reads an ACL, or asks what the process may do with a file.
bool readsAcl(long number)
{
    return number == SYS_getxattr || number == SYS_lgetxattr || number == SYS_fgetxattr;
}

bool asksAccess(long number)
{
    return number == SYS_faccessat || number == SYS_faccessat2 || number == SYS_access;
}

// Whether a message of the save speaks of another program: only where something else was seen at a
// name, which no test here does.
bool speaksOfAnotherProgram(const QString& text)
{
    return text.contains(QStringLiteral("其他程序"));
}

// The names of files kept beside the file, as a message names them.
QStringList keptIn(const QString& text)
{
    QStringList kept;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("lesson\\.kept-[A-Za-z0-9]{8}\\.sb2")).globalMatch(text);
    while (it.hasNext())
        kept << it.next().captured(0);
    return kept;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// The calls a test makes fail. The sanitizers' runtime checks memory by writing it into a pipe of
// its own, and stops the process where that write fails: in their build, writes are left alone.
bool failable(long number)
{
    return SyscallTracer::actsOnFiles(number) && !(kSanitized && number == SYS_write);
}

// The same on the road. A close lets go of its handle even where it reports an error, which a call
// failed here does not: on the FUSE mount such a handle would keep a file removed meanwhile under a
// hidden name, as no failing disk does.
bool failable(Road road, long number)
{
    return failable(number) && !(road == Road::NoModes && number == SYS_close);
}

// The calls that act on files of an undisturbed save on the road: their numbers, in order. Other
// calls (of memory, say) may come and go between runs, as a sanitizer's allocator makes them.
QList<long> fileCallsOfASave(Road road)
{
    QTemporaryDir dir;
    const QString path = workFolder(dir, road) + QLatin1Char('/') + kFileName;
    if (road != Road::AsNew)
        writeOld(path, road);
    QList<long> calls;
    const FileIdentity own = FileIdentity::of(path);
    SyscallTracer::run([&] { return save(path, own, road, QString()); },
                       [&calls, road, over = false](int, long number) mutable {
                           over = over || number == SYS_getppid;
                           if (!over && failable(road, number))
                               calls << number;
                           return SyscallTracer::Decision();
                       });
    return calls;
}

void addRoads()
{
    QTest::addColumn<int>("road");
    for (const Road road : {Road::Exchange, Road::NoExchange, Road::NoExchangeNoLinks, Road::NoFlags, Road::NoFlagsNoLinks,
                            Road::AsNew, Road::DefaultNoSearch, Road::DefaultNoRead, Road::NoModes})
        QTest::newRow(roadName(road)) << int(road);
}

} // namespace

class TestAtomicFileKilled : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString why = SyscallTracer::unavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        m_noModesWhy = PassthroughMount::unavailable();
        const QString backing = m_mountFolder.filePath(QStringLiteral("backing"));
        const QString mountPoint = m_mountFolder.filePath(QStringLiteral("mount"));
        if (m_noModesWhy.isEmpty() && QDir().mkpath(backing) && QDir().mkpath(mountPoint)
            && m_noModes.mount(backing, mountPoint,
                               PassthroughMount::FixedModes | PassthroughMount::PrivateModes | PassthroughMount::NoChmod
                                   | PassthroughMount::CreatedReadsZeros | PassthroughMount::RefuseRenameFlags,
                               &m_noModesWhy))
            g_noModesMount = mountPoint;
    }

    // Killed at each of its calls in turn, a save leaves the old bytes or the new at the file's
    // name (nothing or the new, for a new file); the next save of the same user, in a new process,
    // leaves the file alone beside it, its folder and everything in it gone.
    void killedAtEveryCall_data() { addRoads(); }
    void killedAtEveryCall()
    {
        QFETCH(int, road);
        const Road theRoad = Road(road);
        int index = 1;
        QString why;
        if (theRoad == Road::NoModes && g_noModesMount.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + m_noModesWhy));
        for (;; ++index) {
            QTemporaryDir dir;
            const QString folder = workFolder(dir, theRoad);
            if (folder.isEmpty())
                QSKIP(qPrintable(QStringLiteral("no folder with a default ACL here: ") + qt_error_string(errno)));
            const QString path = folder + QLatin1Char('/') + kFileName;
            if (theRoad != Road::AsNew)
                QVERIFY(writeFile(path, kOld) && giveToSaver(path, theRoad));
            const FileIdentity own = FileIdentity::of(path);
            const SyscallTracer::Outcome outcome = SyscallTracer::run(
                [&] { return save(path, own, theRoad, QString()); },
                [index](int at, long) { return SyscallTracer::Decision{at == index ? SyscallTracer::Action::Kill : SyscallTracer::Action::Go, 0}; });
            QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
            if (!outcome.killed) {
                QVERIFY(outcome.exited && outcome.exitCode == 0);
                QCOMPARE(fileContents(path), kNew);
                QCOMPARE(entriesOnceReleased(folder), QStringList{kFileName});
                break;
            }
            const QString at = QStringLiteral("killed at call %1").arg(index);
            const bool there = QFileInfo::exists(path);
            QVERIFY2(there ? (fileContents(path) == kOld || fileContents(path) == kNew) : theRoad == Road::AsNew, qPrintable(at));
            QVERIFY2(letGo(theRoad, &why), qPrintable(at + QStringLiteral(": ") + why));
            QVERIFY2(saveLater(path, theRoad), qPrintable(at));
            const QStringList left = entriesOnceReleased(folder);
            QVERIFY2(left == QStringList{kFileName}, qPrintable(at + QStringLiteral(": ") + left.join(QStringLiteral(", "))));
            QCOMPARE(fileContents(path), kLater);
        }
        QVERIFY(index > 20);
    }

    // Each call of a save that acts on files fails in turn, as a failing disk makes it: the save
    // says the error it met, naming the file, never that another program changed the file; the
    // file holds its old bytes or the new, and where the new, the old are kept under a name the
    // message gives; once a later save has run, only the file and such a kept file stand beside it.
    void failingDiskAtEveryCall_data() { addRoads(); }
    void failingDiskAtEveryCall()
    {
        QFETCH(int, road);
        const Road theRoad = Road(road);
        if (theRoad == Road::NoModes && g_noModesMount.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + m_noModesWhy));
        const QList<long> calls = fileCallsOfASave(theRoad);
        QVERIFY(calls.size() > 20);
        QTemporaryDir reports;
        QVERIFY(giveToSaver(reports.path(), theRoad));
        const QString reportPath = reports.filePath(QStringLiteral("report"));
        for (int index = 1; index <= calls.size(); ++index) {
            QTemporaryDir dir;
            const QString folder = workFolder(dir, theRoad);
            QVERIFY(!folder.isEmpty());
            const QString path = folder + QLatin1Char('/') + kFileName;
            if (theRoad != Road::AsNew)
                QVERIFY(writeOld(path, theRoad));
            const QString oldRights = QuorinTest::rightsOf(path);
            QFile::remove(reportPath);
            const FileIdentity own = FileIdentity::of(path);
            int fileCalls = 0;
            long failed = -1;
            bool over = false;
            const SyscallTracer::Outcome outcome = SyscallTracer::run(
                [&] { return save(path, own, theRoad, reportPath); },
                [&](int, long number) {
                    over = over || number == SYS_getppid;
                    if (over || !failable(theRoad, number) || ++fileCalls != index)
                        return SyscallTracer::Decision();
                    failed = number;
                    return SyscallTracer::Decision{SyscallTracer::Action::Fail, EIO};
                });
            // A save whose failure made it shorter may end before the index: nothing failed then.
            if (failed < 0)
                continue;
            const QString at = QStringLiteral("%1 failed (file call %2)").arg(SyscallTracer::nameOf(failed)).arg(index);
            QVERIFY2(outcome.exited && outcome.exitCode <= 1, qPrintable(at));
            const Report report = readReport(reportPath);
            const QString said = at + QStringLiteral(": ") + report.error + QStringLiteral(" / ") + report.notice;
            QVERIFY2(!speaksOfAnotherProgram(report.error) && !speaksOfAnotherProgram(report.notice), qPrintable(said));
            QVERIFY2(report.saved || !report.error.isEmpty(), qPrintable(said));
            const QByteArray atName = QFileInfo::exists(path) ? fileContents(path) : QByteArray();
            if (report.saved)
                QVERIFY2(atName == kNew, qPrintable(said));
            else
                QVERIFY2(atName == kNew || atName == (theRoad == Road::AsNew ? QByteArray() : kOld), qPrintable(said));
            // Bytes or rights the disk did not take are never put in place: a failed write of an ACL
            // is not taken for a file system that keeps none.
            if (failed == SYS_fsync || failed == SYS_fdatasync || failed == SYS_fsetxattr)
                QVERIFY2(!report.saved && atName == (theRoad == Road::AsNew ? QByteArray() : kOld), qPrintable(said));
            // Rights that could not be read, or what the saver may do, are neither taken for none
            // nor for a refusal: the save fails.
            if (readsAcl(failed) || asksAccess(failed))
                QVERIFY2(!report.saved, qPrintable(said));
            // Nobody loses a right unsaid: the file saved keeps the old file's rights, or the notice
            // says that it gives fewer; the old file left in place keeps its own.
            if (report.saved && theRoad != Road::AsNew)
                QVERIFY2(QuorinTest::rightsOf(path) == oldRights || report.notice.contains(QuorinTest::fewerRightsText()),
                         qPrintable(said + QStringLiteral("; rights ") + QuorinTest::rightsOf(path)));
            if (atName == kOld)
                QVERIFY2(QuorinTest::rightsOf(path) == oldRights, qPrintable(said + QStringLiteral("; rights ") + QuorinTest::rightsOf(path)));
            const QStringList kept = keptIn(report.error + report.notice);
            // The old bytes are never lost: at the name, or kept where the message says; but for a
            // file system without exchange or links (or whose links a save cannot tell, as the mount
            // without modes numbers each name apart), where the plain rename that puts the file in
            // place leaves the old file no name.
            const bool oldKeepsAName = theRoad != Road::AsNew && theRoad != Road::NoExchangeNoLinks
                && theRoad != Road::NoFlagsNoLinks && theRoad != Road::NoModes;
            if (!report.saved && oldKeepsAName && atName != kOld) {
                QVERIFY2(kept.size() == 1, qPrintable(said));
                QVERIFY2(fileContents(folder + QLatin1Char('/') + kept.first()) == kOld, qPrintable(said));
            }
            QString why;
            QVERIFY2(letGo(theRoad, &why), qPrintable(said + QStringLiteral("; ") + why));
            QVERIFY2(saveLater(path, theRoad), qPrintable(said));
            QStringList left = entriesOnceReleased(folder);
            left.removeOne(kFileName);
            for (const QString& name : kept)
                left.removeOne(name);
            QVERIFY2(left.isEmpty(), qPrintable(said + QStringLiteral("; left: ") + left.join(QStringLiteral(", "))));
        }
    }

    // Every read of an ACL fails, as on a failing disk: the file's rights are not taken for none.
    // The save fails with that error, naming the file, and the file keeps its bytes and rights.
    void unreadableRights()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        QVERIFY(writeOld(path));
        const QString oldRights = QuorinTest::rightsOf(path);
        QTemporaryDir reports;
        const QString reportPath = reports.filePath(QStringLiteral("report"));
        const FileIdentity own = FileIdentity::of(path);
        int failed = 0;
        const SyscallTracer::Outcome outcome = SyscallTracer::run(
            [&] { return save(path, own, Road::Exchange, reportPath); }, [&](int, long number) {
                const bool aclRead = readsAcl(number);
                failed += aclRead ? 1 : 0;
                return SyscallTracer::Decision{aclRead ? SyscallTracer::Action::Fail : SyscallTracer::Action::Go, EIO};
            });
        QVERIFY(failed > 0);
        QVERIFY(outcome.exited);
        const Report report = readReport(reportPath);
        QVERIFY(!report.saved);
        QCOMPARE(report.error, QuorinTest::errorText(kFileName, EIO));
        QCOMPARE(fileContents(path), kOld);
        QCOMPARE(QuorinTest::rightsOf(path), oldRights);
        QVERIFY(saveLater(path));
        QCOMPARE(entries(dir.path()), QStringList{kFileName});
    }

    // The write of the new file's ACL fails: the one given when the save begins, or, where another
    // program changed the file's rights while the project was written, the one that takes them
    // right before the replace. An I/O error, a full disk or a quota fails the save with that error,
    // naming the file, and the file keeps its bytes, owner, group and ACL (as changed). Only a file
    // system that keeps no ACL lets the save go on without it: the group and others get no more than
    // the named user had, and the save says that the file gives fewer rights. Without a fault the
    // rights are kept.
    void aclWriteFails_data()
    {
        QTest::addColumn<int>("error"); // 0 for none
        QTest::addColumn<bool>("changed");
        QTest::newRow("no fault") << 0 << false;
        for (const int error : {EIO, ENOSPC, EDQUOT})
            QTest::addRow("%s", qPrintable(qt_error_string(error))) << error << false;
        QTest::newRow("no ACL kept") << int(ENOTSUP) << false;
        for (const int error : {EIO, ENOSPC})
            QTest::addRow("%s, rights changed while written", qPrintable(qt_error_string(error))) << error << true;
    }
    void aclWriteFails()
    {
        QFETCH(int, error);
        QFETCH(bool, changed);
        // The mask narrowed to reading: user 4242 and the group may read.
        const auto change = [changed](const QString& path) {
            if (changed)
                ::chmod(QFile::encodeName(path).constData(), 0644);
        };
        // The ACL written last by an undisturbed save: the new file's (the save's folder gets one
        // first), the rights changed ones where they were.
        QTemporaryDir dry;
        const QString dryPath = dry.filePath(kFileName);
        if (!writeOld(dryPath))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        int writes = 0;
        const FileIdentity dryOwn = FileIdentity::of(dryPath);
        SyscallTracer::run([&] { return save(dryPath, dryOwn, Road::Exchange, QString(), [&] { change(dryPath); }); },
                           [&writes, over = false](int, long number) mutable {
                               over = over || number == SYS_getppid;
                               writes += !over && number == SYS_fsetxattr ? 1 : 0;
                               return SyscallTracer::Decision();
                           });
        QVERIFY(writes >= (changed ? 3 : 2));

        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        QVERIFY(writeOld(path));
        QTemporaryDir reference;
        const QString changedPath = reference.filePath(kFileName);
        QVERIFY(writeOld(changedPath));
        change(changedPath);
        const QString oldRights = QuorinTest::rightsOf(changedPath);
        QTemporaryDir reports;
        const QString reportPath = reports.filePath(QStringLiteral("report"));
        const FileIdentity own = FileIdentity::of(path);
        int written = 0;
        bool over = false;
        const SyscallTracer::Outcome outcome = SyscallTracer::run(
            [&] { return save(path, own, Road::Exchange, reportPath, [&] { change(path); }); }, [&](int, long number) {
                over = over || number == SYS_getppid;
                const bool fails = !over && number == SYS_fsetxattr && ++written == writes && error != 0;
                return SyscallTracer::Decision{fails ? SyscallTracer::Action::Fail : SyscallTracer::Action::Go, error};
            });
        QVERIFY(outcome.exited);
        QCOMPARE(written, writes);
        const Report report = readReport(reportPath);
        if (error == 0 || error == ENOTSUP) {
            QVERIFY2(report.saved, qPrintable(report.error));
            QCOMPARE(fileContents(path), kNew);
            // Read and write for the owner and user 4242, read for the group and others.
            const QString owner = oldRights.section(QLatin1Char(' '), 0, 0);
            QCOMPARE(QuorinTest::rightsOf(path),
                     error == 0 ? oldRights : owner + QStringLiteral(" 0644 [user::rw-,group::r--,other::r--]"));
            QCOMPARE(report.notice, error == 0 ? QString() : QuorinTest::fewerRightsText());
        } else {
            QVERIFY(!report.saved);
            QCOMPARE(report.error, QuorinTest::errorText(kFileName, error));
            QCOMPARE(fileContents(path), kOld);
            QCOMPARE(QuorinTest::rightsOf(path), oldRights);
        }
        QCOMPARE(entries(dir.path()), QStringList{kFileName});
    }

    // A read of the rights fails with an I/O error: what the saver may do with the file found when
    // the save begins; or, once another program has changed the file's rights while the save wrote,
    // its ACL at the check right before the replace, or its rights as they are then taken. The save
    // fails with that error, naming the file: no failure is taken for a refusal, and the save does
    // not go on with the rights it took first. The file keeps its bytes and its rights, as changed.
    void rightsReadFails_data()
    {
        QTest::addColumn<bool>("changed"); // the rights changed while the save writes
        QTest::addColumn<bool>("access");  // the read failed asks what the saver may do, else the ACL
        QTest::addColumn<int>("nth");      // the n-th such read of the save, or, changed, of its commit
        QTest::newRow("what the saver may do, at the start") << false << true << 1;
        QTest::newRow("changed, then its ACL at the check") << true << false << 1;
        QTest::newRow("changed, then its ACL as taken") << true << false << 2;
        QTest::newRow("changed, then what the saver may do as taken") << true << true << 2;
    }
    void rightsReadFails()
    {
        QFETCH(bool, changed);
        QFETCH(bool, access);
        QFETCH(int, nth);
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        if (!writeOld(path))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        // The mask narrowed to reading: user 4242 and the group may read.
        const auto change = [&path] { ::chmod(QFile::encodeName(path).constData(), 0644); };
        QTemporaryDir reference;
        const QString changedPath = reference.filePath(kFileName);
        QVERIFY(writeOld(changedPath));
        if (changed)
            QVERIFY(::chmod(QFile::encodeName(changedPath).constData(), 0644) == 0);
        const QString rightsAfter = QuorinTest::rightsOf(changedPath);
        QTemporaryDir reports;
        const QString reportPath = reports.filePath(QStringLiteral("report"));
        const FileIdentity own = FileIdentity::of(path);
        // Counted from the start of the save, or from that of its commit, which tells itself.
        int markers = 0;
        int reads = 0;
        long failed = -1;
        const SyscallTracer::Outcome outcome = SyscallTracer::run(
            [&] {
                return save(path, own, Road::Exchange, reportPath, [&] {
                    if (changed)
                        change();
                    ::syscall(SYS_getppid);
                });
            },
            [&](int, long number) {
                markers += number == SYS_getppid ? 1 : 0;
                if (markers != (changed ? 1 : 0) || !(access ? asksAccess(number) : readsAcl(number)) || ++reads != nth)
                    return SyscallTracer::Decision();
                failed = number;
                return SyscallTracer::Decision{SyscallTracer::Action::Fail, EIO};
            });
        QVERIFY(failed >= 0);
        QVERIFY(outcome.exited);
        const Report report = readReport(reportPath);
        QVERIFY2(!report.saved, qPrintable(report.notice));
        QCOMPARE(report.error, QuorinTest::errorText(kFileName, EIO));
        QCOMPARE(fileContents(path), kOld);
        QCOMPARE(QuorinTest::rightsOf(path), rightsAfter);
        QVERIFY(saveLater(path));
        QCOMPARE(entries(dir.path()), QStringList{kFileName});
    }

    // The save's own folder, once made, cannot be opened or looked at: the save fails with the
    // error the file system gave, naming the file, and removes it; nor does a later save leave
    // anything of it.
    void freshFolderUnreadable_data()
    {
        QTest::addColumn<int>("after"); // the call failed: the n-th after the folder was made; 0 for its listing
        QTest::addColumn<int>("error");
        for (const int error : {EIO, ENOSPC, EROFS}) {
            QTest::addRow("opening it, %s", qPrintable(qt_error_string(error))) << 1 << error;
            QTest::addRow("looking at it, %s", qPrintable(qt_error_string(error))) << 2 << error;
        }
        QTest::addRow("listing it, %s", qPrintable(qt_error_string(EIO))) << 0 << EIO;
    }
    void freshFolderUnreadable()
    {
        QFETCH(int, after);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        QVERIFY(writeFile(path, kOld));
        QTemporaryDir reports;
        const QString reportPath = reports.filePath(QStringLiteral("report"));
        int made = 0;
        bool listed = false;
        const FileIdentity own = FileIdentity::of(path);
        const SyscallTracer::Outcome outcome = SyscallTracer::run([&] { return save(path, own, Road::Exchange, reportPath); },
                           [&](int at, long number) {
                               if ((number == SYS_mkdirat || number == SYS_mkdir) && made == 0)
                                   made = at;
                               bool fails = made > 0 && after > 0 && at == made + after;
                               if (made > 0 && after == 0 && !listed && number == SYS_getdents64)
                                   fails = listed = true;
                               return SyscallTracer::Decision{fails ? SyscallTracer::Action::Fail : SyscallTracer::Action::Go, error};
                           });
        QVERIFY(made > 0);
        QVERIFY(after > 0 || listed);
        QVERIFY(outcome.exited);
        const Report report = readReport(reportPath);
        QVERIFY(!report.saved);
        QCOMPARE(report.error, QuorinTest::errorText(kFileName, error));
        QCOMPARE(fileContents(path), kOld);
        QCOMPARE(entries(dir.path()), QStringList{kFileName});
        QVERIFY(saveLater(path));
        QCOMPARE(entries(dir.path()), QStringList{kFileName});
    }

    // The save's own folder, once made and opened, cannot be made private: its mode, its ACL or its
    // default ACL (which a default ACL of the file's folder gives it) cannot be set. The save fails
    // with that error, naming the file, before anything is written, and removes its folder.
    void folderNotMadePrivate_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("error");
        for (const int error : {EIO, ENOSPC}) {
            QTest::addRow("its mode, %s", qPrintable(qt_error_string(error))) << int(SYS_fchmod) << error;
            QTest::addRow("its ACL, %s", qPrintable(qt_error_string(error))) << int(SYS_fsetxattr) << error;
            QTest::addRow("its default ACL, %s", qPrintable(qt_error_string(error))) << int(SYS_removexattr) << error;
        }
    }
    void folderNotMadePrivate()
    {
        QFETCH(int, call);
        QFETCH(int, error);
        QTemporaryDir dir;
        // The save's folder takes a default ACL from the file's folder, which it then removes.
        if (!QuorinTest::setAcl(dir.path(), "u::rwx,u:4242:rwx,g::r-x,m::rwx,o::r-x", ACL_TYPE_DEFAULT))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QString path = dir.filePath(kFileName);
        QVERIFY(writeOld(path));
        const QString oldRights = QuorinTest::rightsOf(path);
        QTemporaryDir reports;
        const QString reportPath = reports.filePath(QStringLiteral("report"));
        const FileIdentity own = FileIdentity::of(path);
        bool made = false;
        bool failed = false;
        const SyscallTracer::Outcome outcome = SyscallTracer::run([&] { return save(path, own, Road::Exchange, reportPath); },
                                                                  [&](int, long number) {
                                                                      made = made || number == SYS_mkdirat || number == SYS_mkdir;
                                                                      const bool fails = made && !failed && number == call;
                                                                      failed = failed || fails;
                                                                      return SyscallTracer::Decision{
                                                                          fails ? SyscallTracer::Action::Fail : SyscallTracer::Action::Go, error};
                                                                  });
        QVERIFY(failed);
        QVERIFY(outcome.exited);
        const Report report = readReport(reportPath);
        QVERIFY2(!report.saved, qPrintable(report.notice));
        QCOMPARE(report.error, QuorinTest::errorText(kFileName, error));
        QCOMPARE(fileContents(path), kOld);
        QCOMPARE(QuorinTest::rightsOf(path), oldRights);
        QCOMPARE(entries(dir.path()), QStringList{kFileName});
    }

    // A folder whose default ACL leaves the owner of a folder made in it no right to read it: the
    // saver gives its own folder back to itself through a handle that reads nothing, by the name
    // /proc gives it, else (without /proc) through the call made for it. Where the system has that
    // call neither (before Linux 6.6), the save fails saying that the saver may not (which is so),
    // naming the file, and leaves nothing beside it.
    void folderNotGivenBack_data()
    {
        QTest::addColumn<bool>("noCall");
        QTest::newRow("without /proc") << false;
        QTest::newRow("without /proc, nor the call") << true;
    }
    void folderNotGivenBack()
    {
        QFETCH(bool, noCall);
        // The call that changes the mode of a file open at a handle that reads nothing.
        constexpr long kChangeModeAt = 452;
        QTemporaryDir dir;
        const QString folder = workFolder(dir, Road::DefaultNoRead);
        if (folder.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no folder with a default ACL here: ") + qt_error_string(errno)));
        const QString path = folder + QLatin1Char('/') + kFileName;
        QVERIFY(writeOld(path, Road::DefaultNoRead));
        QTemporaryDir reports;
        QVERIFY(giveToSaver(reports.path(), Road::DefaultNoRead));
        const QString reportPath = reports.filePath(QStringLiteral("report"));
        const FileIdentity own = FileIdentity::of(path);
        bool made = false;
        bool noProc = false;
        bool asked = false;
        const SyscallTracer::Outcome outcome = SyscallTracer::run(
            [&] { return save(path, own, Road::DefaultNoRead, reportPath); }, [&](int, long number) {
                made = made || number == SYS_mkdirat || number == SYS_mkdir;
                // The mode changed by the name /proc gives the handle: no such name.
                if (made && !noProc && (number == SYS_fchmodat || number == SYS_chmod)) {
                    noProc = true;
                    return SyscallTracer::Decision{SyscallTracer::Action::Fail, ENOENT};
                }
                asked = asked || number == kChangeModeAt;
                return SyscallTracer::Decision{noCall && number == kChangeModeAt ? SyscallTracer::Action::Fail : SyscallTracer::Action::Go,
                                               ENOSYS};
            });
        QVERIFY(noProc && asked);
        QVERIFY(outcome.exited);
        const Report report = readReport(reportPath);
        if (noCall) {
            QVERIFY(!report.saved);
            QCOMPARE(report.error, QuorinTest::errorText(kFileName, EACCES));
            QCOMPARE(fileContents(path), kOld);
        } else {
            QVERIFY2(report.saved, qPrintable(report.error));
            QCOMPARE(fileContents(path), kNew);
        }
        QCOMPARE(entries(folder), QStringList{kFileName});
    }

    // Where the file system renames without flags, the save moves its file to the name by a hard
    // link, or links the old file to a second name first. Another program of the saver's own that
    // renames its file, which has another name, over the name (or over that second name, in the
    // save's folder) right after that link: the save fails, saying so, and removes no name of that
    // program's file; the old file is not lost.
    void anotherProgramsFileRightAfterTheLink_data()
    {
        QTest::addColumn<bool>("overFile");
        QTest::addColumn<bool>("overSecondName");
        QTest::newRow("a new file") << false << false;
        QTest::newRow("over a file") << true << false;
        QTest::newRow("over a file, over its second name") << true << true;
    }
    void anotherProgramsFileRightAfterTheLink()
    {
        QFETCH(bool, overFile);
        QFETCH(bool, overSecondName);
        // The last hard link of an undisturbed save: the one that takes the name, or that gives the
        // old file its second name. Counted by links alone: other calls (of memory, say) may come
        // and go between runs.
        QTemporaryDir dry;
        const QString dryPath = dry.filePath(kFileName);
        if (overFile)
            QVERIFY(writeFile(dryPath, kOld));
        int links = 0;
        const FileIdentity dryOwn = FileIdentity::of(dryPath);
        SyscallTracer::run(
            [&] { return save(dryPath, dryOwn, Road::NoFlags, QString()); },
            [&](int, long number) {
                if (number == SYS_linkat || number == SYS_link)
                    ++links;
                return SyscallTracer::Decision();
            });
        QVERIFY(links > 0);

        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        const QString theirs = dir.filePath(QStringLiteral("theirs.sb2"));
        const QString theirOther = dir.filePath(QStringLiteral("their-other.sb2"));
        if (overFile)
            QVERIFY(writeFile(path, kOld));
        // Their file as big as ours, with a second name.
        QVERIFY(writeFile(theirOther, QByteArray(kNew.size(), 't')));
        QVERIFY(::link(QFile::encodeName(theirOther).constData(), QFile::encodeName(theirs).constData()) == 0);
        const FileIdentity theirFile = FileIdentity::ofEntry(theirOther);
        QTemporaryDir reports;
        const QString reportPath = reports.filePath(QStringLiteral("report"));
        bool acted = false;
        const FileIdentity own = FileIdentity::of(path);
        const FileIdentity oldFile = FileIdentity::ofEntry(path);
        int linked = 0;
        bool afterLastLink = false;
        SyscallTracer::run(
            [&] { return save(path, own, Road::NoFlags, reportPath); },
            [&](int, long number) {
                // The call right after that link.
                const bool now = afterLastLink && !acted;
                afterLastLink = (number == SYS_linkat || number == SYS_link) && ++linked == links;
                if (!now)
                    return SyscallTracer::Decision();
                QString target = path;
                if (overSecondName) {
                    const QStringList folders =
                        QDir(dir.path()).entryList({AtomicFile::temporaryPrefix(kFileName) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
                    target = folders.size() == 1 ? dir.filePath(folders.first() + QStringLiteral("/old")) : QString();
                }
                acted = !target.isEmpty() && ::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(target).constData()) == 0;
                return SyscallTracer::Decision();
            });
        QVERIFY(acted);
        const Report report = readReport(reportPath);
        QVERIFY2(!report.saved, qPrintable(report.notice));
        QVERIFY(FileIdentity::ofEntry(theirOther).sameFile(theirFile));
        QCOMPARE(FileIdentity::ofEntry(theirOther).links(), quint64(2));
        QStringList expected{kFileName, QStringLiteral("their-other.sb2")};
        if (overSecondName) {
            // Their file kept beside the file under a name the message gives; the old file at its name.
            const QStringList kept = keptIn(report.error);
            QCOMPARE(kept.size(), 1);
            QCOMPARE(report.error, QuorinTest::othersKeptText(kept.first()));
            QVERIFY(FileIdentity::ofEntry(dir.filePath(kept.first())).sameFile(theirFile));
            QVERIFY(FileIdentity::ofEntry(path).sameFile(oldFile));
            QCOMPARE(fileContents(path), kOld);
            expected << kept.first();
        } else if (overFile) {
            QVERIFY(FileIdentity::ofEntry(path).sameFile(theirFile));
            const QStringList kept = keptIn(report.error);
            QCOMPARE(kept.size(), 1);
            QCOMPARE(report.error, QuorinTest::oldKeptText(kept.first()));
            QCOMPARE(fileContents(dir.filePath(kept.first())), kOld);
            expected << kept.first();
        } else {
            QVERIFY(FileIdentity::ofEntry(path).sameFile(theirFile));
            QCOMPARE(report.error, QuorinTest::changedText());
        }
        expected.sort();
        QCOMPARE(entries(dir.path()), expected);
    }

private:
    // Waits until the file system of the road has let go of the files of the save that ended, as
    // it has by the time a user saves again: a FUSE mount learns of the closes a moment after, and
    // keeps a file removed before then under a hidden name, which would keep the save's folder.
    // False with why not.
    bool letGo(Road road, QString* why) const
    {
        return road != Road::NoModes || m_noModes.waitUntilReleased(why);
    }

    // The file system of the road without modes, mounted for the whole run where FUSE is to be had,
    // over a folder that outlives it; else why not.
    QTemporaryDir m_mountFolder;
    PassthroughMount m_noModes;
    QString m_noModesWhy;
};

QUORIN_TEST_MAIN(TestAtomicFileKilled)
#include "tst_atomicfilekilled.moc"

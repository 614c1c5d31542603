// Files written whole or not at all.
#include "SaveTestSupport.h"
#include "TestSupport.h"

#include "core/AtomicFile.h"
#include "core/FileFingerprint.h"
#include "core/FileIdentity.h"
#include "core/FileRights.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using QuorinTest::changedText;
using QuorinTest::fileContents;
using QuorinTest::FileSizeLimit;
using QuorinTest::modeOf;
using QuorinTest::oldKeptText;
using QuorinTest::othersKeptText;
using QuorinTest::rightsOf;
using QuorinTest::setAcl;
using QuorinTest::writeFile;

namespace {

const QByteArray kOld = "old content\n";

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QStringList entries(const QTemporaryDir& dir)
{
    return entries(dir.path());
}

// The folders (or, without one, temporary files) of saves of the file of that name.
QStringList temporaryFiles(const QTemporaryDir& dir, const QString& name)
{
    return entries(dir).filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(AtomicFile::temporaryPrefix(name))));
}

// The folder of the save whose temporary file that is.
QString saveFolderOf(const QString& temporary)
{
    return QFileInfo(temporary).path();
}

// Whether the work, run in a process of its own that then ends at once (undoing nothing, as if
// killed), returned true.
bool inOwnProcess(const std::function<bool()>& work)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A save of the bytes to the path in a process of its own that ends, as if killed, once they are
// on the disk in the temporary file: nothing is put in place and nothing removed. True when it
// got that far.
bool killedSave(const QString& path, const QByteArray& bytes)
{
    return inOwnProcess([&] {
        // Never destroyed: the process ends with the save half done.
        auto* file = new AtomicFile(path);
        return file->open() && file->write(bytes) && file->sync();
    });
}

// Another program's act on the file's name, or on the old file once it stands at another name:
// "nothing", "rename over" or "make" (its own file renamed over the name), "remove", "write into"
// (bytes appended), "write into the old file", "rewrite the old file" (other bytes, the same size),
// "rename over the old file".
bool actOnName(const QString& action, const QString& path, const QString& oldFile)
{
    const bool onOld = action.endsWith(QLatin1String(" the old file"));
    const QString target = onOld ? oldFile : path;
    if (action == QLatin1String("nothing"))
        return true;
    if (action.startsWith(QLatin1String("rename over")) || action == QLatin1String("make"))
        return QuorinTest::renameOver(target, "another program's");
    if (action == QLatin1String("remove"))
        return QFile::remove(target);
    if (action.startsWith(QLatin1String("write into"))) {
        QFile file(target);
        return !target.isEmpty() && file.open(QIODevice::Append) && file.write("more") == 4;
    }
    if (action.startsWith(QLatin1String("rewrite"))) {
        QFile file(target);
        const qint64 size = QFileInfo(target).size();
        return !target.isEmpty() && file.open(QIODevice::ReadWrite) && file.write(QByteArray(int(size), 'r')) == size;
    }
    return false;
}

// The folder at the path filled as a save fills its own: a temporary file, and the mark that names
// the folder and tells which it is on the disk.
bool fillAsSavesFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat status;
    if (::stat(name.constData(), &status) != 0)
        return false;
    const QByteArray mark = QFile::encodeName(QFileInfo(folder).fileName()) + '\n' + QByteArray::number(quint64(status.st_dev))
        + ':' + QByteArray::number(quint64(status.st_ino)) + '\n';
    return QuorinTest::writeFile(folder + QStringLiteral("/new"), "made") && QuorinTest::writeFile(folder + QStringLiteral("/mark"), mark);
}

// A folder at the path as a save makes its own: its owner's alone, filled as a save fills it.
bool madeAsSavesFolder(const QString& folder)
{
    return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 && fillAsSavesFolder(folder);
}

enum class Saved { Not, Plainly, WithNotice };

// How a save of the bytes to the path by a process of the user and groups given went.
Saved savedAs(uid_t user, gid_t group, const QVector<gid_t>& groups, const QString& path, const QByteArray& bytes)
{
    const pid_t child = fork();
    if (child == 0) {
        if (::setgroups(size_t(groups.size()), groups.constData()) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
            _exit(int(Saved::Not));
        AtomicFile file(path);
        if (!(file.open() && file.write(bytes) && file.commit()))
            _exit(int(Saved::Not));
        _exit(int(file.notice().isEmpty() ? Saved::Plainly : Saved::WithNotice));
    }
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return Saved::Not;
    return Saved(WEXITSTATUS(status));
}

// The files kept aside beside the file of that name and suffix.
QStringList keptFiles(const QTemporaryDir& dir, const QString& stem, const QString& suffix)
{
    return entries(dir).filter(QRegularExpression(QStringLiteral("^%1\\.kept-[A-Za-z0-9]{8}%2$")
                                                      .arg(QRegularExpression::escape(stem), QRegularExpression::escape(suffix))));
}

// Whether nothing a later save of the file, in any process, would take for a leftover stands
// beside it: no folder or file at a name of its saves.
bool noLeftoversToRemove(const QTemporaryDir& dir, const QString& name)
{
    return temporaryFiles(dir, name).isEmpty();
}

// Sets or clears the immutable flag of the file; false, with errno, where the file system or the
// process may not.
bool setImmutable(const QString& path, bool immutable)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int error = errno;
    ::close(handle);
    errno = error;
    return done;
}

const uid_t kNobody = 65534;
const gid_t kNoGroup = 65534;
// The group "users" of Debian's base system.
const gid_t kUsers = 100;

} // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT
private slots:
    // A full disk stops the write wherever it strikes: in the flush of a file smaller than Qt's
    // write buffer (which QSaveFile alone would commit empty), or in a write of a larger one. The
    // old bytes stay, no temporary file is left, and the reason is the system's.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("pieceBytes");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("room"); // bytes the file may grow to
        QTest::newRow("small file, nothing fits") << 3000 << 1 << 0;
        QTest::newRow("small file, part fits") << 3000 << 1 << 1000;
        QTest::newRow("large file, part fits") << 400000 << 1 << 100000;
        QTest::newRow("in pieces, the last does not fit") << 10000 << 4 << 35000;
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, pieceBytes);
        QFETCH(int, pieces);
        QFETCH(int, room);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, kOld));

        bool committed = true;
        QString reason;
        {
            FileSizeLimit limit{rlim_t(room)};
            AtomicFile file(path);
            QVERIFY(file.open());
            for (int i = 0; i < pieces; ++i)
                file.write(QByteArray(pieceBytes, char('a' + i)));
            committed = file.commit();
            reason = file.errorString();
        }
        QVERIFY(!committed);
        QCOMPARE(reason, QuorinTest::errorText("file.bin", EFBIG));
        QCOMPARE(fileContents(path), kOld);
        QCOMPARE(entries(dir), QStringList{"file.bin"});
    }

    void writesWholeAndReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, kOld));
        const QByteArray bytes(70000, 'n');
        QVERIFY(AtomicFile::writeWhole(path, bytes));
        QCOMPARE(fileContents(path), bytes);
        QCOMPARE(entries(dir), QStringList{"file.bin"});

        // Left without commit, or discarded: the file stays.
        {
            AtomicFile file(path);
            QVERIFY(file.open());
            QVERIFY(file.write("partial", 7));
        }
        AtomicFile discarded(path);
        QVERIFY(discarded.open());
        QVERIFY(discarded.write("partial", 7));
        discarded.discard();
        QVERIFY(!discarded.commit());
        QCOMPARE(fileContents(path), bytes);
        QCOMPARE(entries(dir), QStringList{"file.bin"});
    }

    // A file written in a folder held by its handle lands in that folder wherever it has moved
    // since; a name that is none in the folder writes nothing. A link at the name is followed where
    // the way it leads is closed to other users, and no further.
    void writesIntoAHeldFolder()
    {
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString held = dir.filePath(QStringLiteral("held"));
        QVERIFY(QDir().mkdir(held));
        const int handle = ::open(QFile::encodeName(held).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(handle >= 0);
        const auto closeHandle = qScopeGuard([handle] { ::close(handle); });
        const QString moved = dir.filePath(QStringLiteral("moved"));
        QVERIFY(QDir().rename(held, moved));
        QVERIFY(QDir().mkdir(held));
        QString error;
        QVERIFY2(AtomicFile::writeWhole(handle, held, QStringLiteral("file.bin"), "new", &error), qPrintable(error));
        QCOMPARE(fileContents(moved + QStringLiteral("/file.bin")), QByteArray("new"));
        QCOMPARE(entries(held), QStringList());
        QCOMPARE(entries(moved), QStringList{"file.bin"});

        for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("sub/file.bin")}) {
            QVERIFY(!AtomicFile::writeWhole(handle, held, name, "new", &error));
            QVERIFY2(error.endsWith(qt_error_string(EINVAL)), qPrintable(error));
        }
        QCOMPARE(entries(moved), QStringList{"file.bin"});

        if (::geteuid() != 0)
            return;
        // The user's own links: to a file in a folder of root's, and to one in a folder open to all.
        const QString closed = dir.filePath(QStringLiteral("closed"));
        const QString open = dir.filePath(QStringLiteral("open"));
        QVERIFY(writeFile(closed + QStringLiteral("/target"), kOld) && writeFile(open + QStringLiteral("/target"), kOld));
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
        QVERIFY(QFile::link(closed + QStringLiteral("/target"), moved + QStringLiteral("/to closed")));
        QVERIFY(QFile::link(open + QStringLiteral("/target"), moved + QStringLiteral("/to open")));
        QVERIFY(AtomicFile::writeWhole(handle, held, QStringLiteral("to closed"), "new", &error));
        QCOMPARE(fileContents(closed + QStringLiteral("/target")), QByteArray("new"));
        QVERIFY(!AtomicFile::writeWhole(handle, held, QStringLiteral("to open"), "new", &error));
        QCOMPARE(fileContents(open + QStringLiteral("/target")), kOld);
        QCOMPARE(entries(open), QStringList{"target"});
    }

    // The temporary file's name is of one length, whatever the file's: a file whose name takes
    // all the room the file system gives is replaced as any other.
    void longNamesAreReplacedInPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("short") << QStringLiteral("a.sb2");
        QTest::newRow("249 bytes") << QString(245, QLatin1Char('a')) + QStringLiteral(".sb2");
        QTest::newRow("255 bytes") << QString(251, QLatin1Char('a')) + QStringLiteral(".sb2");
        QTest::newRow("255 bytes of UTF-8") << QString(83, QChar(0x5B66)) + QStringLiteral(".sb2");
    }
    void longNamesAreReplacedInPlace()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(QuorinTest::writeFile(path, kOld));
        AtomicFile file(path);
        QVERIFY2(file.open(), qPrintable(file.errorString()));
        QVERIFY(file.write("new"));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(fileContents(path), QByteArray("new"));
        QCOMPARE(entries(dir), QStringList{name});
    }

    // A save killed between writing its temporary file and putting it in place leaves its folder
    // beside the file: the next save of the same file removes it, with what it holds. Leftovers of
    // other files' saves and files of other programs stay; so does the folder of a save still
    // going on, in this process or another, which then ends as it would have.
    void leftoversOfKilledSavesAreRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        const QString other = dir.filePath(QStringLiteral("other.bin"));
        QVERIFY(QuorinTest::writeFile(path, kOld));
        QVERIFY(QuorinTest::writeFile(dir.filePath(QStringLiteral("file.bin.a1b2c3")), "another program's"));
        QVERIFY(killedSave(path, "killed once"));
        QVERIFY(killedSave(other, "killed"));
        QCOMPARE(temporaryFiles(dir, "file.bin").size(), 1);
        // Killed too, the next save removes the leftover all the same.
        QVERIFY(killedSave(path, "killed twice"));
        QCOMPARE(temporaryFiles(dir, "file.bin").size(), 1);
        const QString leftover = dir.filePath(temporaryFiles(dir, "file.bin").first());
        QCOMPARE(modeOf(leftover), 0700);
        QCOMPARE(fileContents(leftover + QStringLiteral("/new")), QByteArray("killed twice"));
        QCOMPARE(temporaryFiles(dir, "other.bin").size(), 1);

        AtomicFile going(path);
        QVERIFY(going.open());
        QVERIFY(going.write("still going"));
        QVERIFY(going.sync());
        QVERIFY(AtomicFile::writeWhole(path, "saved"));
        QCOMPARE(fileContents(path), QByteArray("saved"));
        QCOMPARE(temporaryFiles(dir, "file.bin"), QStringList{QFileInfo(saveFolderOf(going.temporaryName())).fileName()});
        QCOMPARE(temporaryFiles(dir, "other.bin").size(), 1);
        QCOMPARE(entries(dir).size(), 4); // with file.bin and file.bin.a1b2c3
        QVERIFY(going.commit());
        QCOMPARE(fileContents(path), QByteArray("still going"));

        QVERIFY(AtomicFile::writeWhole(other, "saved"));
        QCOMPARE(entries(dir), (QStringList{"file.bin", "file.bin.a1b2c3", "other.bin"}));
    }

    // Of the names beside a file, only those that start with the prefix of its saves letter for
    // letter and then name an ended process in ASCII digits alone are its saves' leftovers: a
    // look-alike stays, whatever it holds, while the leftover of a killed save is removed.
    void lookAlikesOfLeftoversStay_data()
    {
        QTest::addColumn<QString>("pattern"); // {digest}, {DIGEST} and {pid} stand for their text
        QTest::newRow("prefix in capitals") << ".QUORIN-SAVE-{digest}-{pid}-x";
        QTest::newRow("digest in capitals") << ".quorin-save-{DIGEST}-{pid}-x";
        QTest::newRow("sign before the process") << ".quorin-save-{digest}-+{pid}-x";
        QTest::newRow("blank before the process") << ".quorin-save-{digest}- {pid}-x";
        QTest::newRow("tab before the process") << ".quorin-save-{digest}-\t{pid}-x";
        QTest::newRow("blank after the process") << ".quorin-save-{digest}-{pid} -x";
        QTest::newRow("process in full-width digits") << ".quorin-save-{digest}-{wide pid}-x";
        QTest::newRow("process in Arabic-Indic digits") << ".quorin-save-{digest}-{arabic pid}-x";
        // 2^32 more than the process: cut to a process id, it would name the ended one.
        QTest::newRow("number beyond any process id") << ".quorin-save-{digest}-{pid + 2^32}-x";
    }
    void lookAlikesOfLeftoversStay()
    {
        QFETCH(QString, pattern);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.sb2"));
        QVERIFY(QuorinTest::writeFile(path, kOld));
        QVERIFY(killedSave(path, "killed"));
        const QStringList leftovers = temporaryFiles(dir, "doc.sb2");
        QCOMPARE(leftovers.size(), 1);
        const QString prefix = AtomicFile::temporaryPrefix(QStringLiteral("doc.sb2"));
        // The process of the killed save, which has ended.
        const QString pid = leftovers.first().mid(prefix.size()).section(QLatin1Char('-'), 0, 0);
        const QString digest = prefix.section(QLatin1Char('-'), 2, 2);
        QVERIFY(digest != digest.toUpper());
        const auto digitsFrom = [&pid](ushort zero) {
            QString digits;
            for (const QChar digit : pid)
                digits += QChar(ushort(zero + digit.unicode() - '0'));
            return digits;
        };
        const QString lookAlike = QString(pattern)
                                      .replace(QStringLiteral("{digest}"), digest)
                                      .replace(QStringLiteral("{DIGEST}"), digest.toUpper())
                                      .replace(QStringLiteral("{wide pid}"), digitsFrom(0xFF10))
                                      .replace(QStringLiteral("{arabic pid}"), digitsFrom(0x0660))
                                      .replace(QStringLiteral("{pid + 2^32}"), QString::number(pid.toLongLong() + (1LL << 32)))
                                      .replace(QStringLiteral("{pid}"), pid);
        QVERIFY(QuorinTest::writeFile(dir.filePath(lookAlike), "another program's"));
        // A folder at such a name, made and marked as a save makes its own, stays as well; so
        // marked under the leftover's own name, the folder would go with it.
        const QString lookAlikeFolder = lookAlike + QStringLiteral("y");
        QVERIFY(madeAsSavesFolder(dir.filePath(lookAlikeFolder)));
        QVERIFY(madeAsSavesFolder(dir.filePath(prefix + pid + QStringLiteral("-y"))));

        QVERIFY(AtomicFile::writeWhole(path, "saved"));
        QCOMPARE(fileContents(path), QByteArray("saved"));
        QStringList expected{lookAlike, lookAlikeFolder, "doc.sb2"};
        expected.sort();
        QCOMPARE(entries(dir), expected);
        QCOMPARE(fileContents(dir.filePath(lookAlike)), QByteArray("another program's"));
        QCOMPARE(fileContents(dir.filePath(lookAlikeFolder + QStringLiteral("/new"))), QByteArray("made"));
    }

    // Of what stands at a name of the file's saves, a later save removes only the folder of an
    // ended save of its own user, as such a save leaves it (its owner's alone, mode 0700), with
    // what it holds: never a file, another user's folder, a folder left holding another program's
    // file (mode 0500), a link, or the folder of a save still going on. A process ends as it
    // leaves its lock: one of this process's own id that it does not hold is an earlier life's,
    // while one of a process still running stays, held or not. A folder that holds nothing goes
    // without a mark where it is private as a save makes or leaves it (01700 or 0700).
    void onlyThisUsersEndedLeftoversAreRemoved_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("removed");
        QTest::newRow("folder of an ended save") << "folder" << true;
        // What no save puts in its folder leaves the folder as it is.
        QTest::newRow("folder of an ended save, holding a folder") << "folder holding a folder" << false;
        QTest::newRow("folder of an ended save, holding another's") << "folder holding notes" << false;
        QTest::newRow("folder of an ended save, a FIFO as its temporary file") << "folder holding a FIFO as new" << false;
        QTest::newRow("folder of an ended save, a link as its temporary file") << "folder holding a link as new" << false;
        // Renamed by another user who may rename in the file's folder: the user's own folder, or a
        // save's under another save's name, tells itself apart by the mark a save writes.
        QTest::newRow("folder of the user's own, renamed as a leftover") << "renamed folder" << false;
        QTest::newRow("folder of an ended save, renamed as another") << "renamed leftover" << false;
        // One at such a name may be the old file that a save without a folder could not move aside.
        QTest::newRow("file of an ended save without a folder") << "file" << false;
        QTest::newRow("folder of an ended save, set-group-id") << "set-group-id folder" << true;
        QTest::newRow("folder of another user's ended save") << "another user's folder" << false;
        QTest::newRow("file of another user named as a leftover") << "another user's file" << false;
        QTest::newRow("folder holding another program's file") << "holding folder" << false;
        QTest::newRow("folder open to its group") << "shared folder" << false;
        QTest::newRow("link named as a leftover") << "link" << false;
        QTest::newRow("folder of a save still going on") << "going" << false;
        QTest::newRow("folder of this process's id, not held") << "this process's folder" << true;
        QTest::newRow("folder of a process still running, not held") << "running folder" << false;
        QTest::newRow("empty folder of a process still running, as made") << "running empty folder" << false;
        QTest::newRow("empty folder of an ended save") << "empty folder" << true;
        QTest::newRow("empty folder of an ended save, as made") << "empty sticky folder" << true;
        QTest::newRow("empty folder open to all") << "empty open folder" << false;
        QTest::newRow("empty folder of another user") << "another user's empty folder" << false;
    }
    void onlyThisUsersEndedLeftoversAreRemoved()
    {
        QFETCH(QString, what);
        QFETCH(bool, removed);
        const bool otherUser = what.startsWith(QLatin1String("another user's"));
        if (otherUser && ::geteuid() != 0)
            QSKIP("giving files to another user needs root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.sb2"));
        QVERIFY(writeFile(path, kOld));
        // The process the leftover names: one that has ended, this one, or one that runs until
        // the test ends it.
        pid_t owner = ::getpid();
        if (what.startsWith(QLatin1String("running"))) {
            owner = fork();
            if (owner == 0) {
                ::pause();
                _exit(0);
            }
        } else if (!what.startsWith(QLatin1String("this process's"))) {
            owner = fork();
            if (owner == 0)
                _exit(0);
            QVERIFY(owner > 0 && waitpid(owner, nullptr, 0) == owner);
        }
        const auto endRunning = qScopeGuard([&] {
            if (what.startsWith(QLatin1String("running")) && owner > 0 && ::kill(owner, SIGKILL) == 0)
                waitpid(owner, nullptr, 0);
        });
        QVERIFY(owner > 0);
        QString leftover = dir.filePath(AtomicFile::temporaryPrefix(QStringLiteral("doc.sb2")) + QString::number(owner)
                                        + QStringLiteral("-abcdefgh"));
        QByteArray name = QFile::encodeName(leftover);
        std::unique_ptr<AtomicFile> going;
        QString kept = leftover;
        // Whether the leftover's temporary file holds "left over".
        bool leftOverNew = true;
        if (what == QLatin1String("going")) {
            going = std::make_unique<AtomicFile>(path);
            QVERIFY(going->open());
            QVERIFY(going->write("going"));
            kept = saveFolderOf(going->temporaryName());
            leftOverNew = false;
        } else if (what.endsWith(QLatin1String("file"))) {
            QVERIFY(writeFile(leftover, "left over"));
        } else if (what == QLatin1String("link")) {
            QVERIFY(::symlink(QFile::encodeName(path).constData(), name.constData()) == 0);
            leftOverNew = false;
        } else if (what == QLatin1String("renamed folder")) {
            QVERIFY(::mkdir(name.constData(), 0700) == 0);
            QVERIFY(writeFile(leftover + QStringLiteral("/new"), "left over"));
            QVERIFY(writeFile(leftover + QStringLiteral("/mark"), "notes"));
        } else if (what.contains(QLatin1String("empty"))) {
            const int mode = what.contains(QLatin1String("sticky")) || what.startsWith(QLatin1String("running")) ? 01700
                : what.contains(QLatin1String("open"))                                                          ? 0755
                                                                                                                 : 0700;
            QVERIFY(::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode_t(mode)) == 0);
            leftOverNew = false;
        } else if (what == QLatin1String("this process's folder") || what == QLatin1String("running folder")) {
            QVERIFY(madeAsSavesFolder(leftover));
            leftOverNew = false;
        } else {
            // What a killed save leaves, under the name of its own ended process.
            QVERIFY(killedSave(path, "left over"));
            const QString made = dir.filePath(temporaryFiles(dir, "doc.sb2").first());
            if (what == QLatin1String("renamed leftover"))
                QVERIFY(QFile::rename(made, leftover));
            else
                kept = leftover = made;
            if (what == QLatin1String("folder holding a folder"))
                QVERIFY(writeFile(leftover + QStringLiteral("/new.d/inner"), "left over"));
            if (what == QLatin1String("folder holding notes"))
                QVERIFY(writeFile(leftover + QStringLiteral("/notes"), "left over"));
            if (what.endsWith(QLatin1String("as new"))) {
                const QByteArray temporary = QFile::encodeName(leftover + QStringLiteral("/new"));
                QVERIFY(::unlink(temporary.constData()) == 0);
                QVERIFY(what.contains(QLatin1String("FIFO")) ? ::mkfifo(temporary.constData(), 0600) == 0
                                                             : ::symlink(QFile::encodeName(path).constData(), temporary.constData()) == 0);
                leftOverNew = false;
            }
            const int mode = what == QLatin1String("holding folder") ? 0500
                : what == QLatin1String("shared folder")           ? 0750
                : what == QLatin1String("set-group-id folder")     ? 02700
                                                                   : 0700;
            name = QFile::encodeName(leftover);
            QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
        }
        if (otherUser)
            QVERIFY(::lchown(name.constData(), kNobody, kNoGroup) == 0);
        // Anything taken out of a folder, or a folder's mode changed, shows in the folder's times.
        const FileIdentity keptBefore = FileIdentity::ofEntry(kept);

        QVERIFY(AtomicFile::writeWhole(path, "saved"));
        QCOMPARE(fileContents(path), QByteArray("saved"));
        const QString keptName = QFileInfo(kept).fileName();
        QCOMPARE(entries(dir), removed ? QStringList{"doc.sb2"} : (QStringList{keptName, "doc.sb2"}));
        if (!removed) {
            QVERIFY(FileIdentity::ofEntry(kept) == keptBefore);
            if (leftOverNew)
                QCOMPARE(fileContents(what.endsWith(QLatin1String("file")) ? leftover : leftover + QStringLiteral("/new")),
                         QByteArray("left over"));
        }
        if (going)
            QVERIFY(going->commit());
        ::chmod(name.constData(), 0700);
    }

    // A folder at the name of an ended save's leftover that is the root of another file system (a
    // mount point of the user's), holding what a save leaves in its folder, is no save's: nothing
    // in it is removed.
    void leftoverOnAnotherMountStays()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a file system needs root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.sb2"));
        QVERIFY(writeFile(path, kOld));
        const pid_t ended = fork();
        if (ended == 0)
            _exit(0);
        QVERIFY(ended > 0 && waitpid(ended, nullptr, 0) == ended);
        const QString leftover = dir.filePath(AtomicFile::temporaryPrefix(QStringLiteral("doc.sb2")) + QString::number(ended)
                                              + QStringLiteral("-abcdefgh"));
        const QByteArray name = QFile::encodeName(leftover);
        QVERIFY(::mkdir(name.constData(), 0700) == 0);
        if (::mount("tmpfs", name.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
            QSKIP(qPrintable(QStringLiteral("no file system can be mounted here: %1").arg(qt_error_string(errno))));
        const auto unmount = qScopeGuard([&name] { ::umount2(name.constData(), MNT_DETACH); });
        QVERIFY(fillAsSavesFolder(leftover));
        QCOMPARE(modeOf(leftover), 0700);

        QVERIFY(AtomicFile::writeWhole(path, "saved"));
        QCOMPARE(fileContents(path), QByteArray("saved"));
        QCOMPARE(QDir(leftover).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), (QStringList{"mark", "new"}));
        QCOMPARE(fileContents(leftover + QStringLiteral("/new")), QByteArray("made"));
    }

    // The temporary file of a file that exists is made its owner's alone, and is given the old
    // file's read, write and execute bits (never its set-user-id, set-group-id or sticky bit, which
    // would then belong to whoever saved) before any byte is written, so that nothing of the save's
    // own changes it after its last write. A new file follows the umask.
    void permissionsOfTheOldFile_data()
    {
        QTest::addColumn<int>("mode"); // of the old file; -1 for none
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("saved");
        QTest::newRow("0600") << 0600 << 022 << 0600;
        QTest::newRow("0644") << 0644 << 022 << 0644;
        QTest::newRow("0640, umask 077") << 0640 << 077 << 0640;
        QTest::newRow("0755") << 0755 << 022 << 0755;
        QTest::newRow("4755, set-user-id") << 04755 << 022 << 0755;
        QTest::newRow("2775, set-group-id") << 02775 << 022 << 0775;
        QTest::newRow("1644, sticky") << 01644 << 022 << 0644;
        QTest::newRow("new file, umask 022") << -1 << 022 << 0644;
        QTest::newRow("new file, umask 007") << -1 << 007 << 0660;
    }
    void permissionsOfTheOldFile()
    {
        QFETCH(int, mode);
        QFETCH(int, mask);
        QFETCH(int, saved);
        const mode_t previousMask = ::umask(mode_t(mask));
        const auto restoreMask = qScopeGuard([previousMask] { ::umask(previousMask); });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        if (mode >= 0) {
            QVERIFY(QuorinTest::writeFile(path, kOld));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
            QCOMPARE(modeOf(path), mode);
        }
        const int temporary = mode >= 0 ? 0600 : saved;

        int made = -2;
        AtomicFile::setStepHook([&made](AtomicFile::Step step, const QString& temporaryPath) {
            if (step == AtomicFile::Step::Created)
                made = modeOf(temporaryPath);
        });
        const auto noHook = qScopeGuard([] { AtomicFile::setStepHook(nullptr); });
        AtomicFile file(path);
        QVERIFY(file.open());
        QCOMPARE(made, temporary);
        QCOMPARE(modeOf(file.temporaryName()), saved);
        QVERIFY(file.write("new"));
        QVERIFY(file.sync());
        QCOMPARE(modeOf(file.temporaryName()), saved);
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(modeOf(path), saved);
        QCOMPARE(fileContents(path), QByteArray("new"));
    }

    // A save through a symbolic link replaces the file that the link leads to, in its own folder,
    // and the link stays as it was.
    void savesThroughALink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("real/file.bin"));
        const QString link = dir.filePath(QStringLiteral("link.bin"));
        QVERIFY(QuorinTest::writeFile(target, kOld));
        QCOMPARE(::symlink("real/file.bin", QFile::encodeName(link).constData()), 0);

        QVERIFY(AtomicFile::writeWhole(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
        QCOMPARE(fileContents(target), QByteArray("new"));
        QCOMPARE(entries(dir), (QStringList{"link.bin", "real"}));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"file.bin"});
    }

    // A link at the name is followed where the saver owns it or the owner of the folder it stands
    // in does, link by link; any other is kept as it is, the file it leads to untouched, and the
    // save fails naming the link and where it leads.
    void linksAreFollowedOnlyWhereTrusted_data()
    {
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<uint>("folderOwner");
        QTest::addColumn<bool>("chained"); // the link leads to the saver's own link, which leads on
        QTest::addColumn<bool>("followed");
        QTest::newRow("another's link in the saver's folder") << uint(kNobody) << 0u << false << false;
        QTest::newRow("another's link in that user's folder") << uint(kNobody) << uint(kNobody) << false << true;
        QTest::newRow("the saver's link in another's folder") << 0u << uint(kNobody) << false << true;
        QTest::newRow("another's link on to the saver's own") << uint(kNobody) << 0u << true << false;
        QTest::newRow("the saver's link on to the saver's own") << 0u << 0u << true << true;
    }
    void linksAreFollowedOnlyWhereTrusted()
    {
        QFETCH(uint, linkOwner);
        QFETCH(uint, folderOwner);
        QFETCH(bool, chained);
        QFETCH(bool, followed);
        if (::geteuid() != 0)
            QSKIP("giving links to another user needs root");
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("real/file.bin"));
        const QString via = dir.filePath(QStringLiteral("real/via.bin"));
        const QString folder = dir.filePath(QStringLiteral("shared"));
        const QString link = folder + QStringLiteral("/link.bin");
        QVERIFY(writeFile(target, kOld));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::symlink("file.bin", QFile::encodeName(via).constData()), 0);
        QCOMPARE(::symlink(QFile::encodeName(chained ? via : target).constData(), QFile::encodeName(link).constData()), 0);
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), linkOwner, linkOwner == 0 ? 0 : kNoGroup), 0);
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), folderOwner, folderOwner == 0 ? 0 : kNoGroup), 0);
        const FileIdentity linkBefore = FileIdentity::ofEntry(link);
        const FileIdentity targetBefore = FileIdentity::ofEntry(target);

        QString reason;
        QCOMPARE(AtomicFile::writeWhole(link, "new", &reason), followed);
        QVERIFY(FileIdentity::ofEntry(link) == linkBefore);
        if (followed) {
            QCOMPARE(fileContents(target), QByteArray("new"));
        } else {
            QCOMPARE(reason, QuorinTest::linkRefusalText(link, QStringLiteral("nobody (65534)"), chained ? via : target));
            QVERIFY(FileIdentity::ofEntry(target) == targetBefore);
            QCOMPARE(fileContents(target), kOld);
        }
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), QStringList{"link.bin"});
        QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"file.bin", "via.bin"}));
    }

    // Right after the save made its folder, a program moves it aside and puts at its name a folder
    // that is not the one made, or a link to one: the saver's own, empty and private as a save's,
    // empty, sticky and open to all, or sticky and private as the save made its own but holding a
    // file; or another user's, empty, sticky and private. The save takes none for its own: it fails
    // as changed by another program, and that folder stays as it was, its mode, default ACL and
    // all.
    void foldersSwappedIn_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("the saver's private folder") << "private";
        QTest::newRow("a link to the saver's folder") << "link";
        QTest::newRow("the saver's folder open to all, sticky") << "open to all";
        QTest::newRow("the saver's folder as made, holding a file") << "holding a file";
        QTest::newRow("another user's folder as made") << "another user's";
    }
    void foldersSwappedIn()
    {
        QFETCH(QString, what);
        const bool link = what == QLatin1String("link");
        const bool otherUser = what == QLatin1String("another user's");
        if (otherUser && ::geteuid() != 0)
            QSKIP("giving folders to another user needs root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, kOld));
        const QString own = dir.filePath(QStringLiteral("own"));
        const QByteArray ownName = QFile::encodeName(own);
        const int mode = what == QLatin1String("open to all") ? 01777 : what == QLatin1String("private") || link ? 0700 : 01700;
        QVERIFY(::mkdir(ownName.constData(), 0700) == 0 && ::chmod(ownName.constData(), mode_t(mode)) == 0);
        if (what == QLatin1String("holding a file"))
            QVERIFY(writeFile(own + QStringLiteral("/notes"), "notes"));
        if (otherUser)
            QVERIFY(::chown(ownName.constData(), kNobody, kNoGroup) == 0);
        const bool withAcl = setAcl(own, "u::rwx,g::---,o::---", ACL_TYPE_DEFAULT);
        const QString ownRights = rightsOf(own);
        const QStringList ownEntries = QDir(own).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        const QString moved = dir.filePath(QStringLiteral("moved"));
        QString swapped;
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString& folder) {
            if (at != AtomicFile::Step::FolderMade || !swapped.isEmpty())
                return;
            swapped = folder;
            const QByteArray name = QFile::encodeName(folder);
            QVERIFY(::rename(name.constData(), QFile::encodeName(moved).constData()) == 0);
            if (link)
                QVERIFY(::symlink(ownName.constData(), name.constData()) == 0);
            else
                QVERIFY(::rename(ownName.constData(), name.constData()) == 0);
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setStepHook(nullptr); });
        AtomicFile file(path);
        QVERIFY(!file.open());
        QCOMPARE(file.errorString(), changedText());
        QCOMPARE(fileContents(path), kOld);
        const QString ownNow = link ? own : swapped;
        QVERIFY2(QFileInfo(ownNow).isDir() && !QFileInfo(ownNow).isSymLink(), qPrintable(ownNow));
        QCOMPARE(rightsOf(ownNow), ownRights);
        QCOMPARE(modeOf(ownNow), mode);
        QVERIFY(!withAcl || ownRights.contains(QLatin1String("default")));
        QCOMPARE(QDir(ownNow).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), ownEntries);
        if (link)
            QVERIFY(QFileInfo(swapped).isSymLink());
    }

    // A file kept aside is named after the file and a random part, within the 255 bytes a name
    // may take: one whose name would take more keeps the suffix alone. Names are random in each
    // process: two kept by two processes differ.
    void keptNamesFitAndAreRandom_data()
    {
        QTest::addColumn<int>("stemBytes");
        QTest::addColumn<bool>("named"); // after the file
        QTest::newRow("a short name") << 4 << true;
        QTest::newRow("255 bytes kept") << 237 << true;
        QTest::newRow("256 bytes kept") << 238 << false;
    }
    void keptNamesFitAndAreRandom()
    {
        QFETCH(int, stemBytes);
        QFETCH(bool, named);
        const QString stem(stemBytes, QLatin1Char('s'));
        const QString fileName = stem + QStringLiteral(".sb2");
        // The name the old file is kept under, when another program renames its file over the
        // name right after the rename, in a process of its own; written to `report`.
        const auto keptInOwnProcess = [&](const QTemporaryDir& dir, const QString& report) {
            const QString path = dir.filePath(fileName);
            return writeFile(path, kOld) && inOwnProcess([&] {
                AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
                    const QString staged = dir.filePath(QStringLiteral("o"));
                    if (at == AtomicFile::Step::Renamed && writeFile(staged, "another program's"))
                        ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData());
                });
                AtomicFile file(path);
                const bool failed = file.open() && file.write("new") && !file.commit();
                return failed && writeFile(report, QFileInfo(file.keptFile()).fileName().toUtf8());
            });
        };
        QTemporaryDir first;
        QTemporaryDir second;
        QTemporaryDir reports;
        QVERIFY(keptInOwnProcess(first, reports.filePath("first")));
        QVERIFY(keptInOwnProcess(second, reports.filePath("second")));
        const QString kept = QString::fromUtf8(fileContents(reports.filePath("first")));
        const QString other = QString::fromUtf8(fileContents(reports.filePath("second")));
        const QRegularExpression form(named ? QStringLiteral("^%1\\.kept-[A-Za-z0-9]{8}\\.sb2$").arg(stem)
                                            : QStringLiteral("^kept-[A-Za-z0-9]{8}\\.sb2$"));
        QVERIFY2(form.match(kept).hasMatch(), qPrintable(kept));
        QVERIFY2(form.match(other).hasMatch(), qPrintable(other));
        QVERIFY(QFile::encodeName(kept).size() <= 255);
        QCOMPARE(fileContents(first.filePath(kept)), kOld);
        QVERIFY2(kept.right(12) != other.right(12), qPrintable(kept + QStringLiteral(", ") + other));
    }

    // Where the names cannot be exchanged, a plain rename that fails leaves the old file at its
    // name and nothing else behind, the old file's second name dropped, even where the file's
    // status changed since that name was made (its mode set again); the reason is the system's.
    void plainRenameFails_data()
    {
        QTest::addColumn<bool>("links");
        QTest::addColumn<bool>("touched");
        QTest::newRow("second name") << true << false;
        QTest::newRow("second name, the file's status changed since") << true << true;
        QTest::newRow("no links") << false << false;
    }
    void plainRenameFails()
    {
        QFETCH(bool, links);
        QFETCH(bool, touched);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, kOld));
        const FileIdentity before = FileIdentity::ofEntry(path);
        AtomicFile::setRefusalHook([links, touched, &path](AtomicFile::Operation operation) {
            switch (operation) {
            case AtomicFile::Operation::Exchange: return EINVAL;
            case AtomicFile::Operation::HardLink: return links ? 0 : EPERM;
            case AtomicFile::Operation::Rename:
                if (touched)
                    ::chmod(QFile::encodeName(path).constData(), mode_t(modeOf(path)));
                return EIO;
            default: return 0;
            }
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setRefusalHook(nullptr); });
        AtomicFile file(path);
        QVERIFY(file.open(before, FileRights()));
        QVERIFY(file.write("new"));
        QVERIFY(!file.commit(before));
        QCOMPARE(file.errorString(), QuorinTest::errorText("file.bin", EIO));
        QVERIFY(FileIdentity::ofEntry(path) == before || FileIdentity::ofEntry(path).sameAfterRename(before));
        QCOMPARE(FileIdentity::ofEntry(path).links(), quint64(1));
        QCOMPARE(fileContents(path), kOld);
        QCOMPARE(entries(dir), QStringList{"file.bin"});
        QVERIFY(file.keptFile().isEmpty());
    }

    // Only a file system that makes no folders at all sends the save on without a folder of its
    // own; a folder whose link count is full (which another user may bring about) fails the save
    // with that reason, before anything is written.
    void folderRefusedOrFull_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("saved");
        QTest::newRow("no folders made here") << int(EPERM) << true;
        QTest::newRow("no folders supported") << int(EOPNOTSUPP) << true;
        QTest::newRow("link count full") << int(EMLINK) << false;
        QTest::newRow("disk full") << int(ENOSPC) << false;
    }
    void folderRefusedOrFull()
    {
        QFETCH(int, error);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, kOld));
        AtomicFile::setRefusalHook([error](AtomicFile::Operation operation) {
            return operation == AtomicFile::Operation::MakeFolder ? error : 0;
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setRefusalHook(nullptr); });
        QString reason;
        QCOMPARE(AtomicFile::writeWhole(path, "new", &reason), saved);
        QCOMPARE(fileContents(path), saved ? QByteArray("new") : kOld);
        if (!saved)
            QCOMPARE(reason, QuorinTest::errorText("file.bin", error));
        QCOMPARE(entries(dir), QStringList{"file.bin"});
    }

    // A default ACL of the file's folder that takes some of the owner's rights leaves the save's
    // folder with another mode than it was made with, which the save gives it again. Where that
    // change fails, only a file system that keeps no modes lets the save go on with the folder as it
    // is: one that has no such call, or that refuses the mode asked while it takes the one the folder
    // shows. A folder whose every change is refused is not the saver's to change, on a file system
    // that keeps modes; that, and any other error, fails the save with that error before anything is
    // written, leaving nothing beside the file.
    void folderModeNotTaken_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("everyChange"); // the mode the folder shows refused too
        QTest::addColumn<bool>("saved");
        QTest::newRow("no such call") << int(ENOSYS) << true << true;
        QTest::newRow("not supported") << int(EOPNOTSUPP) << true << true;
        QTest::newRow("a mode it cannot show refused") << int(EPERM) << false << true;
        QTest::newRow("every change refused") << int(EPERM) << true << false;
        QTest::newRow("I/O error") << int(EIO) << false << false;
        QTest::newRow("read-only file system") << int(EROFS) << false << false;
    }
    void folderModeNotTaken()
    {
        QFETCH(int, error);
        QFETCH(bool, everyChange);
        QFETCH(bool, saved);
        if (saved && ::geteuid() != 0)
            QSKIP("only root writes into a folder whose mode leaves its owner no right to search it");
        QTemporaryDir dir;
        if (!setAcl(dir.path(), "u::rw-,g::r-x,o::r-x", ACL_TYPE_DEFAULT))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, kOld));
        int changes = 0;
        AtomicFile::setRefusalHook([&](AtomicFile::Operation operation) {
            if (operation != AtomicFile::Operation::FolderMode)
                return 0;
            return ++changes == 1 || everyChange ? error : 0;
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setRefusalHook(nullptr); });
        QString reason;
        QCOMPARE(AtomicFile::writeWhole(path, "new", &reason), saved);
        QVERIFY(changes > 0);
        QCOMPARE(fileContents(path), saved ? QByteArray("new") : kOld);
        QCOMPARE(reason, saved ? QString() : QuorinTest::errorText("file.bin", error));
        QCOMPARE(entries(dir), QStringList{"file.bin"});
    }

    // A program of the saver's own (no other user may enter the save's folder) acting on the
    // temporary file while it is synced, or after the last check right before it takes the file's
    // place: a link, a hard link or a folder put at its name, bytes written into it (of the same
    // size, within the same clock tick as the save's last write, or appended), its permissions
    // changed. The save fails, saying that another program changed the file while it was saved,
    // and removes nothing but what it made itself as it left it. Caught before the rename, the file
    // keeps what it held (or stays absent), and whatever that program put at the temporary name is
    // kept beside the file under a name the message gives. After the last check the rename puts
    // what stands at the temporary name in the file's place, where it stays, as after a rename of
    // its own by the other program: the old file is kept under a name the message gives. Nothing is
    // left where a later save would take it for a leftover. Left alone, the file is saved.
    void changedWhileSavedIsNotSaved_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("step"); // 0: during the sync; else the AtomicFile::Step
        QTest::addColumn<bool>("exists");
        const QStringList actions = {"nothing", "link", "hard link", "folder", "overwrite", "append", "permissions"};
        for (const bool exists : {true, false}) {
            for (const QString& action : actions) {
                for (const int step : {0, int(AtomicFile::Step::Replacing)}) {
                    const QString name = action + (step == 0 ? ", during the sync" : ", right before the replace")
                        + (exists ? "" : ", new file");
                    QTest::newRow(qPrintable(name)) << action << step << exists;
                }
            }
        }
    }
    void changedWhileSavedIsNotSaved()
    {
        QFETCH(QString, action);
        QFETCH(int, step);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        const QString other = dir.filePath(QStringLiteral("other.bin"));
        const QByteArray bytes(100000, 'n');
        if (exists)
            QVERIFY(writeFile(path, kOld));
        QVERIFY(writeFile(other, "another file"));

        QString temporary;
        bool acted = false;
        const auto act = [&] {
            acted = action == QLatin1String("nothing") || QuorinTest::actOnTemporaryFile(temporary, action, other);
        };
        AtomicFile::setSyncHook([&](int handle) {
            if (step == 0)
                act();
            return ::fsync(handle) == 0 ? 0 : errno;
        });
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString& temporaryPath) {
            if (at == AtomicFile::Step::Created)
                temporary = temporaryPath;
            if (step != 0 && int(at) == step)
                act();
        });
        const auto unhook = qScopeGuard([] {
            AtomicFile::setSyncHook(nullptr);
            AtomicFile::setStepHook(nullptr);
        });

        AtomicFile file(path);
        const bool committed = file.open() && file.write(bytes) && file.commit();
        QVERIFY(acted);
        QCOMPARE(fileContents(other), QByteArray("another file"));
        if (action == QLatin1String("nothing")) {
            QVERIFY2(committed, qPrintable(file.errorString()));
            QCOMPARE(fileContents(path), bytes);
            QCOMPARE(entries(dir), (QStringList{"file.bin", "other.bin"}));
            return;
        }
        QVERIFY(!committed);
        const QStringList kept = keptFiles(dir, "file", ".bin");
        QStringList left = QStringList{"other.bin"} + kept;
        // What the other program put or changed at the temporary name, wherever it is now.
        const QString others = step == 0 ? dir.filePath(kept.value(0)) : path;
        if (action == QLatin1String("link"))
            QCOMPARE(QFileInfo(others).symLinkTarget(), other);
        else if (action == QLatin1String("folder"))
            QVERIFY(QFileInfo(others).isDir());
        else if (action == QLatin1String("hard link"))
            QCOMPARE(fileContents(others), QByteArray("another file"));
        if (step == 0) {
            if (exists) {
                QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
                QCOMPARE(fileContents(path), kOld);
                left << "file.bin";
            } else {
                QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
            }
            // What another program put there is its own: kept aside, not removed.
            const bool put = action == QLatin1String("hard link") || action == QLatin1String("link")
                || action == QLatin1String("folder");
            QCOMPARE(kept.size(), put ? 1 : 0);
            QCOMPARE(file.errorString(), kept.isEmpty() ? changedText() : othersKeptText(kept.value(0)));
        } else {
            // In the file's place, the old file kept aside.
            left << "file.bin";
            if (action == QLatin1String("overwrite") || action == QLatin1String("append"))
                QVERIFY(fileContents(path) != bytes && fileContents(path).size() >= bytes.size());
            else if (action == QLatin1String("permissions"))
                QCOMPARE(modeOf(path), 0);
            QCOMPARE(kept.size(), exists ? 1 : 0);
            if (exists)
                QCOMPARE(fileContents(dir.filePath(kept.first())), kOld);
            QCOMPARE(file.errorString(), exists ? oldKeptText(kept.first()) : changedText());
        }
        QCOMPARE(file.keptFile(), kept.isEmpty() ? QString() : dir.filePath(kept.first()));
        left.sort();
        QCOMPARE(entries(dir), left);
        QVERIFY(noLeftoversToRemove(dir, "file.bin"));
        if (step != 0)
            return;

        // Nor does the next save take it for a leftover of its own.
        AtomicFile::setStepHook(nullptr);
        AtomicFile::setSyncHook(nullptr);
        QVERIFY(AtomicFile::writeWhole(path, "saved later"));
        if (!exists)
            left.append(QStringLiteral("file.bin"));
        left.sort();
        QCOMPARE(entries(dir), left);
        QCOMPARE(fileContents(other), QByteArray("another file"));
    }

    // The file that the caller last found at the path is the one replaced: when another program
    // renames its own file over the path, writes into the file or makes it where there was none
    // after that, right before the replace, the save fails and that program's file stays in place.
    // Without such an expectation the file found at the save's last look is the one replaced.
    void onlyTheFileExpectedIsReplaced_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("expecting");
        QTest::newRow("nothing") << "nothing" << true << true;
        QTest::newRow("nothing, new file") << "nothing" << false << true;
        QTest::newRow("renamed over") << "rename over" << true << true;
        QTest::newRow("written into") << "write into" << true << true;
        QTest::newRow("made where there was none") << "make" << false << true;
        QTest::newRow("renamed over, nothing expected") << "rename over" << true << false;
    }
    void onlyTheFileExpectedIsReplaced()
    {
        QFETCH(QString, action);
        QFETCH(bool, exists);
        QFETCH(bool, expecting);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        if (exists)
            QVERIFY(writeFile(path, kOld));
        const FileIdentity expected = FileIdentity::of(path);
        bool acted = false;
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
            if (at == AtomicFile::Step::Replacing)
                acted = actOnName(action, path, QString());
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setStepHook(nullptr); });
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("new"));
        const bool committed = expecting ? file.commit(expected) : file.commit();
        QVERIFY(acted);
        if (action == QLatin1String("nothing")) {
            QVERIFY2(committed, qPrintable(file.errorString()));
            QCOMPARE(fileContents(path), QByteArray("new"));
        } else {
            QVERIFY(!committed);
            QCOMPARE(file.errorString(), AtomicFile::tr("文件在保存时被其他程序修改了"));
            QCOMPARE(fileContents(path), action == QLatin1String("write into") ? kOld + "more" : QByteArray("another program's"));
        }
        QCOMPARE(entries(dir), QStringList{"file.bin"});
    }

    // A save over a file gives the new file what the old one gave: its owner and group, its
    // permission bits and its access ACL exactly, whatever the folder would give a new file (its
    // set-group-id bit, its default ACL). A new file follows the folder's rules.
    void rightsOfTheOldFileAreKept_data()
    {
        QTest::addColumn<QString>("folderRights"); // "", "setgid" or "default acl"
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<uint>("group");
        QTest::addColumn<QString>("acl"); // the old file's, as setfacl reads it; empty for none
        QTest::newRow("another owner and group") << "" << true << 0640 << uint(kNobody) << uint(kUsers) << "";
        QTest::newRow("an ACL") << "" << true << 0640 << 0u << 0u << "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---";
        QTest::newRow("an ACL, another owner") << "" << true << 0600 << uint(kNobody) << uint(kUsers)
                                               << "u::rw-,g::---,g:users:r--,m::r--,o::---";
        QTest::newRow("set-group-id folder") << "setgid" << true << 0640 << 0u << 0u << "";
        QTest::newRow("folder with a default ACL") << "default acl" << true << 0640 << 0u << 0u << "";
        QTest::newRow("new file, set-group-id folder") << "setgid" << false << 0 << 0u << 0u << "";
        QTest::newRow("new file, folder with a default ACL") << "default acl" << false << 0 << 0u << 0u << "";
    }
    void rightsOfTheOldFileAreKept()
    {
        QFETCH(QString, folderRights);
        QFETCH(bool, exists);
        QFETCH(int, mode);
        QFETCH(uint, owner);
        QFETCH(uint, group);
        QFETCH(QString, acl);
        if (::geteuid() != 0)
            QSKIP("giving files to other users and groups needs root");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray folderName = QFile::encodeName(folder);
        if (folderRights == QLatin1String("setgid"))
            QVERIFY(::chown(folderName.constData(), 0, kUsers) == 0 && ::chmod(folderName.constData(), 02775) == 0);
        if (folderRights == QLatin1String("default acl") && !setAcl(folder, "u::rwx,u:nobody:rw-,g::r-x,m::rwx,o::r-x", ACL_TYPE_DEFAULT))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QString path = folder + QStringLiteral("/file.bin");

        QString expected;
        if (exists) {
            QVERIFY(writeFile(path, kOld));
            const QByteArray name = QFile::encodeName(path);
            QVERIFY(::chown(name.constData(), owner, group) == 0);
            QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
            if (!acl.isEmpty() && !setAcl(path, acl.toLatin1().constData()))
                QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
            // Without an ACL of its own, whatever the folder gave it when it was made.
            if (acl.isEmpty() && folderRights == QLatin1String("default acl")) {
                acl_t plain = acl_from_mode(mode_t(mode));
                QVERIFY(plain && acl_set_file(name.constData(), ACL_TYPE_ACCESS, plain) == 0);
                acl_free(plain);
            }
            expected = rightsOf(path);
        } else {
            // What the folder gives a new file.
            const QString probe = folder + QStringLiteral("/probe.bin");
            QVERIFY(writeFile(probe, "probe"));
            expected = rightsOf(probe);
            QVERIFY(QFile::remove(probe));
        }
        QVERIFY(AtomicFile::writeWhole(path, "new"));
        QCOMPARE(fileContents(path), QByteArray("new"));
        QCOMPARE(rightsOf(path), expected);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"file.bin"});
    }

    // A file of the program's own data is its saver's alone, whatever the umask, the folder's
    // default ACL or the file it replaces would give, so that it is read back as the user's.
    void ownerOnlyFileIsItsSaversAlone_data()
    {
        QTest::addColumn<QString>("old"); // the old file's ACL, as setfacl reads it; "" for none, "-" for no file
        QTest::addColumn<bool>("folderDefault");
        QTest::addColumn<bool>("changedWhileSaved");
        QTest::newRow("new file, umask 002") << "-" << false << false;
        QTest::newRow("new file, a folder's default ACL") << "-" << true << false;
        QTest::newRow("over a file its group may write") << "u::rw-,g::rw-,o::r--" << false << false;
        QTest::newRow("over a file another user may write") << "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---" << false << false;
        QTest::newRow("over a file opened to all while saved") << "u::rw-,g::---,o::---" << false << true;
    }
    void ownerOnlyFileIsItsSaversAlone()
    {
        QFETCH(QString, old);
        QFETCH(bool, folderDefault);
        QFETCH(bool, changedWhileSaved);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        if (folderDefault && !setAcl(folder, "u::rwx,u:nobody:rwx,g::rwx,m::rwx,o::rwx", ACL_TYPE_DEFAULT))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QString path = folder + QStringLiteral("/config.json");
        const QByteArray name = QFile::encodeName(path);
        if (old != QLatin1String("-")) {
            QVERIFY(writeFile(path, kOld));
            if (!setAcl(path, old.toLatin1()))
                QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        }
        const mode_t umaskBefore = ::umask(002);
        const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(handle >= 0);
        const auto closeHandle = qScopeGuard([handle] { ::close(handle); });
        AtomicFile file(handle, folder, QStringLiteral("config.json"));
        file.setOwnerOnly(true);
        QVERIFY2(file.open(), qPrintable(file.errorString()));
        QVERIFY(file.write("new"));
        if (changedWhileSaved)
            QVERIFY(::chmod(name.constData(), 0666) == 0);
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(fileContents(path), QByteArray("new"));
        QCOMPARE(rightsOf(path), QStringLiteral("%1:%2 0600 [user::rw-,group::---,other::---]").arg(::geteuid()).arg(::getegid()));
        QCOMPARE(file.notice(), QString());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"config.json"});
    }

    // Saved by a user who cannot give it its owner, the file becomes that user's, who keeps what
    // it could do with it. The file keeps its group where the user is a member of it. Nobody else
    // gains anything: the former owner and group, and named users, keep their rights through
    // named entries of the ACL (a user denied stays denied, whatever the folder's default ACL
    // would give), and a group the saver's group is given no more than the least its members may
    // have had; where the file system keeps no ACL, the group and others get no more than any of
    // those had. The save says so where anybody may do less than before.
    void savedByAnotherUser_data()
    {
        QTest::addColumn<bool>("member");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("acl");
        QTest::addColumn<QString>("folderAcl"); // the folder's default ACL
        QTest::addColumn<bool>("withoutAcls"); // the ACL write refused, as by a file system without
        QTest::addColumn<QString>("saved"); // owner, group, bits and ACL after the save
        QTest::addColumn<bool>("narrower");
        const QString mine = QStringLiteral("%1:%2").arg(kNobody).arg(kNoGroup);
        QTest::newRow("a member of its group")
            << true << 0u << 0660 << "" << "" << false << QStringLiteral("%1:%2 0660 [user::rw-,group::rw-,other::---]").arg(kNobody).arg(kUsers)
            << false;
        QTest::newRow("a member of its group who may only write")
            << true << 0u << 0620 << "" << "" << false << QStringLiteral("%1:%2 0220 [user::-w-,group::-w-,other::---]").arg(kNobody).arg(kUsers)
            << false;
        QTest::newRow("a member whose group may do more than the owner")
            << true << 0u << 0460 << "" << "" << false << QStringLiteral("%1:%2 0660 [user::rw-,group::rw-,other::---]").arg(kNobody).arg(kUsers)
            << false;
        QTest::newRow("not a member of its group")
            << false << 0u << 0666 << "" << "" << false << mine + " 0666 [user::rw-,group::rw-,other::rw-]" << false;
        QTest::newRow("not a member, the group denied what others get")
            << false << 0u << 0606 << "" << "" << false
            << mine + " 0646 [user::rw-,group::---,group:100:---,mask::r--,other::rw-]" << true;
        QTest::newRow("not a member, the group may execute")
            << false << 0u << 0777 << "" << "" << false << mine + " 0777 [user::rwx,group::rwx,other::rwx]" << false;
        QTest::newRow("not a member, the group may not write")
            << false << 0u << 0757 << "" << "" << false
            << mine + " 0757 [user::rwx,group::r-x,group:100:r-x,mask::r-x,other::rwx]" << true;
        QTest::newRow("not a member, the owner may do less than the others")
            << false << 1u << 066 << "" << "" << false << mine + " 0666 [user::rw-,user:1:---,group::rw-,mask::rw-,other::rw-]"
            << false;
        QTest::newRow("not a member, the owner may do less than the others, no ACLs")
            << false << 1u << 066 << "" << "" << true << mine + " 0600 [user::rw-,group::---,other::---]" << true;
        QTest::newRow("not a member, with an ACL")
            << false << 0u << 0 << "u::rw-,u:nobody:rw-,g::rw-,m::rw-,o::rw-" << "" << false
            << mine + " 0666 [user::rw-,group::rw-,other::rw-]" << false;
        QTest::newRow("not a member, the mask denied the group what others get")
            << false << 0u << 0 << "u::rw-,u:bin:rw-,g::rw-,m::r--,o::rw-" << "" << false
            << mine + " 0646 [user::rw-,user:2:r--,group::r--,group:100:r--,mask::r--,other::rw-]" << true;
        QTest::newRow("may write, not read; a user denied; the folder's default ACL")
            << false << 0u << 0 << "u::rw-,u:daemon:---,u:nobody:-w-,g::r--,m::rw-,o::rw-" << "u::rwx,u:bin:rwx,g::r-x,m::rwx,o::r-x"
            << false << mine + " 0246 [user::-w-,user:1:---,group::r--,group:100:r--,mask::r--,other::rw-]" << true;
    }
    void savedByAnotherUser()
    {
        QFETCH(bool, member);
        QFETCH(uint, owner);
        QFETCH(int, mode);
        QFETCH(QString, acl);
        QFETCH(QString, folderAcl);
        QFETCH(bool, withoutAcls);
        QFETCH(QString, saved);
        QFETCH(bool, narrower);
        if (::geteuid() != 0)
            QSKIP("saving as another user needs root");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        if (!folderAcl.isEmpty() && !setAcl(dir.path(), folderAcl.toLatin1().constData(), ACL_TYPE_DEFAULT))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, kOld));
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(::chown(name.constData(), owner, kUsers) == 0);
        QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
        if (!acl.isEmpty() && !setAcl(path, acl.toLatin1().constData()))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        if (withoutAcls)
            FileRights::setRefusalHook([] { return ENOTSUP; });
        const auto unhook = qScopeGuard([] { FileRights::setRefusalHook(nullptr); });
        const QVector<gid_t> groups = member ? QVector<gid_t>{kNoGroup, kUsers} : QVector<gid_t>{kNoGroup};
        QCOMPARE(savedAs(kNobody, kNoGroup, groups, path, "new"), narrower ? Saved::WithNotice : Saved::Plainly);
        QCOMPARE(fileContents(path), QByteArray("new"));
        QCOMPARE(rightsOf(path), saved);
    }

    // Another program acting on the file's name or on the old file after the save has put its own
    // file in place. The save checks the bytes it put there, then the name (so that a file renamed
    // over it meanwhile shows, as does one with the same bytes, size, times and permissions), then
    // the old file. It moves back or removes only what it made or took out of the place, as it left
    // them; anything else stays, the old file goes back where its name is empty and is kept under a
    // name the message gives otherwise, and nothing is left where a later save would take it for a
    // leftover. A file another program put where the old file stands once every check has passed
    // is kept the same way, and the save, done, says so.
    void afterTheRenameOnlyWhatTheSaveLeftIsMoved_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<QString>("atName"); // "ours", "ours, written into", "old", "other", "lookalike"
        QTest::addColumn<QString>("kept"); // "", "old", "old, written into", "other"
        const int renamed = int(AtomicFile::Step::Renamed);
        const int readBack = int(AtomicFile::Step::ReadBack);
        const int removing = int(AtomicFile::Step::Removing);
        QTest::newRow("renamed over") << renamed << "rename over" << true << false << "other" << "old";
        QTest::newRow("removed") << renamed << "remove" << true << false << "old" << "";
        QTest::newRow("written into") << renamed << "write into" << true << false << "ours, written into" << "old";
        QTest::newRow("a look-alike renamed over") << renamed << "look-alike" << true << false << "lookalike" << "old";
        QTest::newRow("renamed over, new file") << renamed << "rename over" << false << false << "other" << "";
        QTest::newRow("written into, new file") << renamed << "write into" << false << false << "ours, written into" << "";
        QTest::newRow("renamed over while read back") << readBack << "rename over" << true << false << "other" << "old";
        QTest::newRow("renamed over while read back, new file") << readBack << "rename over" << false << false << "other" << "";
        QTest::newRow("renamed over the old file after the checks")
            << removing << "rename over the old file" << true << true << "ours" << "other";
        QTest::newRow("the old file written into after the checks")
            << removing << "write into the old file" << true << true << "ours" << "old, written into";
        QTest::newRow("the old file rewritten at its size after the checks")
            << removing << "rewrite the old file" << true << true << "ours" << "old, rewritten";
    }
    void afterTheRenameOnlyWhatTheSaveLeftIsMoved()
    {
        QFETCH(int, step);
        QFETCH(QString, action);
        QFETCH(bool, exists);
        QFETCH(bool, committed);
        QFETCH(QString, atName);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        const QByteArray ours(50000, 'n');
        if (exists) {
            QVERIFY(writeFile(path, kOld));
            // Long ago: a rewrite of the same size within the clock tick of the save shows all the same.
            const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), past, 0) == 0);
        }
        const FileIdentity expected = FileIdentity::of(path);
        QString temporary;
        FileIdentity lookalike;
        bool acted = false;
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString& temporaryPath) {
            if (at == AtomicFile::Step::Created)
                temporary = temporaryPath;
            if (int(at) != step)
                return;
            if (action != QLatin1String("look-alike")) {
                // The old file stands at the temporary name once exchanged.
                acted = actOnName(action, path, temporary);
            } else {
                // The same bytes, size, times and permissions in another file.
                const QString copy = path + QStringLiteral(".copy");
                struct stat status;
                QFile file(copy);
                acted = ::stat(QFile::encodeName(path).constData(), &status) == 0 && file.open(QIODevice::WriteOnly)
                    && file.write(ours) == ours.size() && file.flush() && ::fchmod(file.handle(), status.st_mode & 07777) == 0;
                const timespec times[2] = {status.st_atim, status.st_mtim};
                acted = acted && ::futimens(file.handle(), times) == 0;
                file.close();
                lookalike = FileIdentity::ofEntry(copy);
                acted = acted && std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0;
            }
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setStepHook(nullptr); });

        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write(ours));
        const bool done = file.commit(expected);
        QVERIFY(acted);
        QCOMPARE(done, committed);

        if (atName == QLatin1String("ours"))
            QCOMPARE(fileContents(path), ours);
        else if (atName == QLatin1String("ours, written into"))
            QCOMPARE(fileContents(path), ours + "more");
        else if (atName == QLatin1String("old"))
            QCOMPARE(fileContents(path), kOld);
        else if (atName == QLatin1String("other"))
            QCOMPARE(fileContents(path), QByteArray("another program's"));
        else if (atName == QLatin1String("lookalike"))
            QVERIFY(FileIdentity::ofEntry(path).sameFile(lookalike));
        const QStringList keptNames = keptFiles(dir, "file", ".bin");
        QCOMPARE(keptNames.size(), kept.isEmpty() ? 0 : 1);
        if (!kept.isEmpty()) {
            const QByteArray keptBytes = fileContents(dir.filePath(keptNames.first()));
            QCOMPARE(keptBytes, kept == QLatin1String("old")                ? kOld
                         : kept == QLatin1String("old, written into") ? kOld + "more"
                         : kept == QLatin1String("old, rewritten")    ? QByteArray(kOld.size(), 'r')
                                                                      : QByteArray("another program's"));
        }
        const QString shownKept = keptNames.value(0);
        if (committed)
            QCOMPARE(file.notice(), AtomicFile::tr("保存时发现其他程序的文件，已保留为 %1。").arg(shownKept));
        else if (kept.isEmpty())
            QCOMPARE(file.errorString(), changedText());
        else if (kept.startsWith(QLatin1String("old")))
            QCOMPARE(file.errorString(), oldKeptText(shownKept));
        else
            QCOMPARE(file.errorString(), othersKeptText(shownKept));
        QStringList left = keptNames;
        left << "file.bin";
        left.sort();
        QCOMPARE(entries(dir), left);
        QVERIFY(noLeftoversToRemove(dir, "file.bin"));
    }

    // Where the file system cannot exchange two names (a rename with the flag refused, as some
    // file systems and FUSE layers do), or cannot make a hard link, the file is put in place by a
    // plain rename all the same. The old file keeps a second name until the checks after it, so
    // that a change made to it after the last comparison is found: before the rename the file
    // stays as it is; after it the save moves away or removes nothing it put in place, and the
    // old file is kept under a name the message gives. Without hard links a change after the
    // last comparison is not guarded: the name is left alone and the save fails.
    void withoutAnExchange_data()
    {
        QTest::addColumn<QString>("refused"); // "exchange" (EINVAL), "exchange: ENOSYS", "exchange and links", "all"
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("step"); // 0: during the sync; else the AtomicFile::Step
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<QString>("atName"); // "ours", "ours, written into", "old", "old, written into", "other"
        QTest::addColumn<QString>("kept");
        const int before = int(AtomicFile::Step::Replacing);
        const int after = int(AtomicFile::Step::Renamed);
        for (const char* refused : {"exchange", "exchange: ENOSYS", "exchange and links", "all"}) {
            for (const bool exists : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1 refused%2").arg(refused, exists ? "" : ", new file")))
                    << refused << exists << before << "nothing" << true << "ours" << "";
        }
        QTest::newRow("the temporary file written into") << "exchange" << true << 0 << "write into the temporary file" << false << "old" << "";
        QTest::newRow("written into before the rename") << "exchange" << true << before << "write into" << false << "old, written into" << "";
        QTest::newRow("renamed over before the rename") << "exchange" << true << before << "rename over" << false << "other" << "";
        QTest::newRow("written into after the rename") << "exchange" << true << after << "write into" << false << "ours, written into" << "old";
        QTest::newRow("renamed over after the rename") << "exchange" << true << after << "rename over" << false << "other" << "old";
        QTest::newRow("removed after the rename") << "exchange" << true << after << "remove" << false << "old" << "";
        QTest::newRow("the old file written into after the rename")
            << "exchange" << true << after << "write into the old file" << false << "ours" << "old, written into";
        QTest::newRow("no links, renamed over before the rename")
            << "exchange and links" << true << before << "rename over" << false << "other" << "";
        QTest::newRow("no links, written into after the rename")
            << "exchange and links" << true << after << "write into" << false << "ours, written into" << "";
        QTest::newRow("nothing refused, made before the rename, new file") << "all" << false << before << "make" << false << "other" << "";
    }
    void withoutAnExchange()
    {
        QFETCH(QString, refused);
        QFETCH(bool, exists);
        QFETCH(int, step);
        QFETCH(QString, action);
        QFETCH(bool, committed);
        QFETCH(QString, atName);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        const QByteArray ours(50000, 'n');
        if (exists)
            QVERIFY(writeFile(path, kOld));
        const FileIdentity expected = FileIdentity::of(path);
        QList<AtomicFile::Operation> asked;
        AtomicFile::setRefusalHook([&](AtomicFile::Operation operation) {
            asked << operation;
            switch (operation) {
            case AtomicFile::Operation::Exchange: return refused == QLatin1String("exchange: ENOSYS") ? ENOSYS : EINVAL;
            case AtomicFile::Operation::NoReplace: return refused == QLatin1String("all") ? EINVAL : 0;
            case AtomicFile::Operation::HardLink: return refused.contains(QLatin1String("links")) ? EPERM : 0;
            case AtomicFile::Operation::ReadBack:
            case AtomicFile::Operation::MakeFolder:
            case AtomicFile::Operation::Rename:
            case AtomicFile::Operation::FolderMode: return 0;
            }
            return 0;
        });
        bool acted = false;
        QString temporary;
        AtomicFile::setSyncHook([&](int handle) {
            if (step == 0)
                acted = QuorinTest::actOnTemporaryFile(temporary, QStringLiteral("append"), QString());
            return ::fsync(handle) == 0 ? 0 : errno;
        });
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString& temporaryPath) {
            if (at == AtomicFile::Step::Created)
                temporary = temporaryPath;
            if (step == 0 || int(at) != step)
                return;
            // The old file, after the rename, stands at its second name alone, in the save's folder.
            const QString second = saveFolderOf(temporary) + QStringLiteral("/old");
            acted = actOnName(action, path, QFileInfo::exists(second) ? second : QString());
        });
        const auto unhook = qScopeGuard([] {
            AtomicFile::setStepHook(nullptr);
            AtomicFile::setSyncHook(nullptr);
            AtomicFile::setRefusalHook(nullptr);
        });

        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write(ours));
        const bool done = file.commit(expected);
        QVERIFY(acted);
        QVERIFY(step == 0 || asked.contains(exists ? AtomicFile::Operation::Exchange : AtomicFile::Operation::NoReplace));
        QVERIFY2(done == committed, qPrintable(file.errorString()));
        const QByteArray atNameBytes = atName == QLatin1String("ours")  ? ours
            : atName == QLatin1String("ours, written into")            ? ours + "more"
            : atName == QLatin1String("old")                           ? kOld
            : atName == QLatin1String("old, written into")             ? kOld + "more"
                                                                        : QByteArray("another program's");
        QCOMPARE(fileContents(path), atNameBytes);
        const QStringList keptNames = keptFiles(dir, "file", ".bin");
        QCOMPARE(keptNames.size(), kept.isEmpty() ? 0 : 1);
        if (!kept.isEmpty())
            QCOMPARE(fileContents(dir.filePath(keptNames.first())), kept == QLatin1String("old") ? kOld : kOld + "more");
        if (!committed)
            QCOMPARE(file.errorString(), kept.isEmpty() ? changedText() : oldKeptText(keptNames.first()));
        QStringList left = keptNames;
        left << "file.bin";
        left.sort();
        QCOMPARE(entries(dir), left);
    }

    // The file saved gives no more than the file the caller last read or wrote and the file it
    // replaces: another user who renames a file of their own over the name as the save begins
    // lends it nothing, neither its owner, its bits nor its ACL, and cannot read what is written;
    // a copy of the same rights (as a sync tool puts back) keeps them exactly. Without such a file
    // named, the file at the name lends its rights; one renamed over it once the save began gives
    // it no more than both gave.
    void rightsComeFromTheFileRead_data()
    {
        QTest::addColumn<QString>("atName"); // "own", "their own", "their own, with an ACL", "a copy", "other bits"
        QTest::addColumn<bool>("naming");
        QTest::addColumn<bool>("begun"); // renamed over the name once the save began
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("narrower");
        QTest::newRow("the file read at the name") << "own" << true << false << "0:0 0640 [user::rw-,group::r--,other::---]" << false;
        QTest::newRow("another user's file at the name")
            << "their own" << true << false << "0:0 0640 [user::rw-,group::r--,other::---]" << true;
        QTest::newRow("another user's file at the name, with an ACL")
            << "their own, with an ACL" << true << false << "0:0 0640 [user::rw-,group::r--,other::---]" << true;
        QTest::newRow("a copy with the same rights") << "a copy" << true << false << "0:0 0640 [user::rw-,group::r--,other::---]" << false;
        QTest::newRow("another user's file, none named")
            << "their own" << false << false << "65534:65534 0666 [user::rw-,group::rw-,other::rw-]" << false;
        // Its group may read the file found, others the one renamed over it: neither may read the
        // file saved.
        QTest::newRow("a file of other bits renamed over once begun, none named")
            << "other bits" << false << true << "0:0 0600 [user::rw-,group::---,other::---]" << true;
    }
    void rightsComeFromTheFileRead()
    {
        QFETCH(QString, atName);
        QFETCH(bool, naming);
        QFETCH(bool, begun);
        QFETCH(QString, saved);
        QFETCH(bool, narrower);
        if (::geteuid() != 0)
            QSKIP("giving files to another user needs root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, kOld));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        const FileIdentity own = FileIdentity::of(path);
        const QString theirs = dir.filePath(QStringLiteral("theirs.bin"));
        const QByteArray name = QFile::encodeName(theirs);
        if (atName != QLatin1String("own")) {
            QVERIFY(writeFile(theirs, atName == QLatin1String("a copy") ? kOld : QByteArray("another user's")));
            if (atName == QLatin1String("a copy")) {
                QVERIFY(::chmod(name.constData(), 0640) == 0);
            } else if (atName == QLatin1String("other bits")) {
                QVERIFY(::chmod(name.constData(), 0604) == 0);
            } else {
                QVERIFY(::chown(name.constData(), kNobody, kNoGroup) == 0 && ::chmod(name.constData(), 0666) == 0);
                if (atName.endsWith(QLatin1String("ACL")) && !setAcl(theirs, "u::rw-,u:daemon:rw-,g::rw-,m::rw-,o::rw-"))
                    QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
            }
            if (!begun)
                QVERIFY(std::rename(name.constData(), QFile::encodeName(path).constData()) == 0);
        }
        bool renamed = false;
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
            if (begun && at == AtomicFile::Step::Created)
                renamed = std::rename(name.constData(), QFile::encodeName(path).constData()) == 0;
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setStepHook(nullptr); });
        AtomicFile file(path);
        QVERIFY(naming ? file.open(own, FileRights()) : file.open());
        QCOMPARE(renamed, begun);
        // Before the first byte.
        if (!begun)
            QCOMPARE(rightsOf(file.temporaryName()), saved);
        QVERIFY(file.write("new"));
        QVERIFY2(naming ? file.commit(FileIdentity::of(path)) : file.commit(), qPrintable(file.errorString()));
        QCOMPARE(fileContents(path), QByteArray("new"));
        QCOMPARE(rightsOf(path), saved);
        // Fewer rights than the file replaced gave: said.
        QCOMPARE(file.notice(), narrower ? AtomicFile::tr("无法完全保留文件原来的所有者、组和访问权限：保存的文件给出的权限更少。") : QString());
    }

    // The rights of the file replaced, changed while the save writes, are taken: its permissions,
    // its ACL, its owner and group. Changed once the save last compared them, right before the
    // rename, they fail it, and the file stays as it is, even where only its ACL changed (which
    // changes no time that a rename leaves alone); a change of the time of its last status change
    // alone (as a new name for it makes) does not. Where the names cannot be exchanged, the old
    // file's second name shows the change of its ACL, which its name alone does not.
    void rightsChangedWhileSaved_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("beforeTheRename");
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<bool>("committed");
        QTest::newRow("permissions") << "permissions" << false << true << true;
        QTest::newRow("ACL") << "acl" << false << true << true;
        QTest::newRow("owner and group") << "owner and group" << false << true << true;
        QTest::newRow("permissions, right before the rename") << "permissions" << true << true << false;
        QTest::newRow("owner and group, right before the rename") << "owner and group" << true << true << false;
        QTest::newRow("ACL, right before the rename") << "acl" << true << true << false;
        QTest::newRow("ACL, right before the rename, no exchange") << "acl" << true << false << false;
        QTest::newRow("status time alone, right before the rename") << "status time" << true << true << true;
    }
    void rightsChangedWhileSaved()
    {
        QFETCH(QString, change);
        QFETCH(bool, beforeTheRename);
        QFETCH(bool, exchange);
        QFETCH(bool, committed);
        if (change == QLatin1String("owner and group") && ::geteuid() != 0)
            QSKIP("giving files to other users and groups needs root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(writeFile(path, kOld));
        QVERIFY(::chmod(name.constData(), 0644) == 0);
        const FileIdentity expected = FileIdentity::of(path);
        const auto changeIt = [&] {
            if (change == QLatin1String("permissions"))
                return ::chmod(name.constData(), 0600) == 0;
            // A user denied what the others have: the bits stay 0644.
            if (change == QLatin1String("acl"))
                return setAcl(path, "u::rw-,u:nobody:---,g::r--,m::r--,o::r--") && modeOf(path) == 0644;
            if (change == QLatin1String("owner and group"))
                return ::chown(name.constData(), kNobody, kUsers) == 0;
            // A second name and its removal touch the status alone.
            const QByteArray second = name + ".second";
            return ::link(name.constData(), second.constData()) == 0 && ::unlink(second.constData()) == 0;
        };
        bool acted = false;
        QString changedRights;
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
            if (beforeTheRename && at == AtomicFile::Step::Replacing) {
                acted = changeIt();
                changedRights = rightsOf(path);
            }
        });
        AtomicFile::setRefusalHook([exchange](AtomicFile::Operation operation) {
            return operation == AtomicFile::Operation::Exchange && !exchange ? EINVAL : 0;
        });
        const auto unhook = qScopeGuard([] {
            AtomicFile::setStepHook(nullptr);
            AtomicFile::setRefusalHook(nullptr);
        });
        AtomicFile file(path);
        QVERIFY(file.open(expected, FileRights()));
        QVERIFY(file.write("new"));
        if (!beforeTheRename) {
            acted = changeIt();
            if (!acted && change == QLatin1String("acl"))
                QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
            changedRights = rightsOf(path);
        }
        const bool done = file.commit(expected);
        if (!acted && change == QLatin1String("acl"))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        QVERIFY(acted);
        QVERIFY2(done == committed, qPrintable(file.errorString()));
        QCOMPARE(fileContents(path), committed ? QByteArray("new") : kOld);
        QCOMPARE(rightsOf(path), changedRights);
        if (!committed)
            QCOMPARE(file.errorString(), changedText());
        QCOMPARE(entries(dir), QStringList{"file.bin"});
    }

    // The temporary file's rights are compared with those the save gave it, not read again after
    // each write: another program's change of them between two writes fails the save.
    void temporaryFileRightsChangedBetweenWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, kOld));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("first"));
        QVERIFY(::chmod(QFile::encodeName(file.temporaryName()).constData(), 0644) == 0);
        QVERIFY(file.write("second"));
        QVERIFY(!file.commit());
        QCOMPARE(file.errorString(), changedText());
        QCOMPARE(fileContents(path), kOld);
        QCOMPARE(entries(dir), QStringList{"file.bin"});
    }

    // The bytes put in place cannot be read back: over a file, the old file is put back; a new
    // file is taken away again. The save fails with the system's reason.
    void readBackFails_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("over a file") << true;
        QTest::newRow("new file") << false;
    }
    void readBackFails()
    {
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        if (exists)
            QVERIFY(writeFile(path, kOld));
        AtomicFile::setRefusalHook([](AtomicFile::Operation operation) {
            return operation == AtomicFile::Operation::ReadBack ? EIO : 0;
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setRefusalHook(nullptr); });
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("new"));
        QVERIFY(!file.commit(FileIdentity::of(path)));
        QCOMPARE(file.errorString(), QuorinTest::errorText("file.bin", EIO));
        QCOMPARE(entries(dir), exists ? QStringList{"file.bin"} : QStringList());
        if (exists)
            QCOMPARE(fileContents(path), kOld);
    }

    // Without a file expected, what stands at the name at the save's last look is replaced as
    // found, a file that another program renamed there before it among them; a folder never is,
    // nor is a link put there once the save began, which stays as it was, the file it leads to
    // untouched. What another program puts there after that look stays there, and the save fails.
    void commitWithoutExpectation_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("beforeTheLook");
        QTest::newRow("another file, before the last look") << "file" << true;
        QTest::newRow("a folder, before the last look") << "folder" << true;
        QTest::newRow("a link, before the last look") << "link" << true;
        QTest::newRow("another file, after the last look") << "file" << false;
        QTest::newRow("a folder, after the last look") << "folder" << false;
        QTest::newRow("a link, after the last look") << "link" << false;
    }
    void commitWithoutExpectation()
    {
        QFETCH(QString, what);
        QFETCH(bool, beforeTheLook);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        const QString target = dir.filePath(QStringLiteral("target.bin"));
        QVERIFY(writeFile(path, kOld));
        QVERIFY(writeFile(target, "the link's target"));
        const FileIdentity targetBefore = FileIdentity::ofEntry(target);
        const bool folder = what == QLatin1String("folder");
        const bool link = what == QLatin1String("link");
        FileIdentity linkPut;
        const auto act = [&] {
            if (link) {
                const QString staged = dir.filePath(QStringLiteral("staged"));
                const bool put = ::symlink("target.bin", QFile::encodeName(staged).constData()) == 0
                    && std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) == 0;
                linkPut = FileIdentity::ofEntry(path);
                return put;
            }
            return folder ? QFile::remove(path) && writeFile(dir.filePath(QStringLiteral("file.bin/inner")), "inner")
                          : QuorinTest::renameOver(path, "another program's");
        };
        bool acted = false;
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
            if (at == AtomicFile::Step::Replacing && !beforeTheLook)
                acted = act();
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setStepHook(nullptr); });
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("new"));
        if (beforeTheLook)
            acted = act();
        const bool replaced = beforeTheLook && what == QLatin1String("file");
        QCOMPARE(file.commit(), replaced);
        QVERIFY(acted);
        if (replaced)
            QCOMPARE(fileContents(path), QByteArray("new"));
        else if (folder)
            QCOMPARE(fileContents(dir.filePath(QStringLiteral("file.bin/inner"))), QByteArray("inner"));
        else if (link)
            QVERIFY(FileIdentity::ofEntry(path).isLink() && FileIdentity::ofEntry(path).sameFile(linkPut)
                    && QFileInfo(path).symLinkTarget() == target);
        else
            QCOMPARE(fileContents(path), QByteArray("another program's"));
        if (!replaced)
            QCOMPARE(file.errorString(), beforeTheLook && folder ? QuorinTest::errorText("file.bin", EISDIR) : changedText());
        QVERIFY(FileIdentity::ofEntry(target) == targetBefore);
        QCOMPARE(fileContents(target), QByteArray("the link's target"));
        QCOMPARE(entries(dir), (QStringList{"file.bin", "target.bin"}));
    }

    // A write-protected file in a folder open to writing is not replaced: the save fails with the
    // system's reason, and the file and the folder stay as they were.
    void writeProtectedFileIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(QuorinTest::writeFile(path, kOld));
        bool written = true;
        QString reason;
        {
            const QuorinTest::RestrictedFile readOnly(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            QFile probe(path);
            if (probe.open(QIODevice::WriteOnly | QIODevice::Append))
                QSKIP("this process writes files whatever their permissions");
            written = AtomicFile::writeWhole(path, "new", &reason);
        }
        QVERIFY(!written);
        QCOMPARE(reason, AtomicFile::tr("你没有写入 %1 的权限：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。").arg("file.bin"));
        QCOMPARE(fileContents(path), kOld);
        QCOMPARE(entries(dir), QStringList{"file.bin"});
    }

    // An immutable file (which not even root may write, rename or remove) is not replaced, made
    // so before the save, once it began, or right before the replace: the save fails saying the
    // saver may not write it, not with the system's bare refusal, and the file stays as it was.
    void immutableFileIsRefused_data()
    {
        QTest::addColumn<int>("step"); // -1: before the save; else the AtomicFile::Step
        QTest::newRow("before the save") << -1;
        QTest::newRow("once the save began") << int(AtomicFile::Step::Created);
        QTest::newRow("right before the replace") << int(AtomicFile::Step::Replacing);
    }
    void immutableFileIsRefused()
    {
        QFETCH(int, step);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, kOld));
        if (!setImmutable(path, true))
            QSKIP(qPrintable(QStringLiteral("no immutable files here: ") + qt_error_string(errno)));
        const auto mutableAgain = qScopeGuard([&] { setImmutable(path, false); });
        QVERIFY(setImmutable(path, step < 0));
        const FileIdentity before = FileIdentity::ofEntry(path);
        bool acted = step < 0;
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
            if (int(at) == step)
                acted = setImmutable(path, true);
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setStepHook(nullptr); });
        QString reason;
        QVERIFY(!AtomicFile::writeWhole(path, "new", &reason));
        QVERIFY(acted);
        QCOMPARE(reason, AtomicFile::tr("你没有写入 %1 的权限：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。").arg("file.bin"));
        QVERIFY(FileIdentity::ofEntry(path).sameContent(before));
        QCOMPARE(fileContents(path), kOld);
        QCOMPARE(entries(dir), QStringList{"file.bin"});
    }

    // Where /proc is not there (in a container or a sandbox), what the saver may do with a file and
    // the ACL of a file looked at through a handle for its path alone are asked through its folder
    // and its name. A save, run as root or as nobody in a mount namespace of its own without /proc,
    // keeps the rights of the file it replaces, a named user's entry of its ACL among them, and a
    // new file takes what the folder's default ACL gives it; a folder without one (nor the save's
    // own, made in it) is no error.
    void savesWithoutProc_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<bool>("folderDefault");
        QTest::newRow("over a file with an ACL") << true << false << true;
        QTest::newRow("a new file in a folder with a default ACL") << false << false << true;
        QTest::newRow("a new file in a folder without a default ACL") << false << false << false;
        QTest::newRow("over a file with an ACL, as nobody") << true << true << true;
        QTest::newRow("a new file in a folder with a default ACL, as nobody") << false << true << true;
        QTest::newRow("a new file in a folder without a default ACL, as nobody") << false << true << false;
    }
    void savesWithoutProc()
    {
        QFETCH(bool, exists);
        QFETCH(bool, asNobody);
        QFETCH(bool, folderDefault);
        if (::geteuid() != 0)
            QSKIP("a mount namespace of its own needs root");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray folderName = QFile::encodeName(folder);
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0711) == 0 && ::chmod(folderName.constData(), 0777) == 0);
        if (!setAcl(folder, "u::rwx,u:daemon:rw-,g::r-x,m::rwx,o::rwx", ACL_TYPE_DEFAULT))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        if (!folderDefault)
            QVERIFY(acl_delete_def_file(folderName.constData()) == 0);
        const QString path = folder + QStringLiteral("/file.bin");
        const QByteArray name = QFile::encodeName(path);
        const uid_t owner = asNobody ? kNobody : 0;
        QString expected;
        if (exists) {
            QVERIFY(writeFile(path, kOld));
            QVERIFY(::chown(name.constData(), owner, asNobody ? kNoGroup : kUsers) == 0);
            QVERIFY(setAcl(path, "u::rw-,u:bin:rw-,g::r--,m::rw-,o::r--"));
            expected = rightsOf(path);
        } else {
            // What the folder gives a new file of the saver's.
            const QString probe = folder + QStringLiteral("/probe.bin");
            QVERIFY(writeFile(probe, "probe"));
            QVERIFY(::chown(QFile::encodeName(probe).constData(), owner, asNobody ? kNoGroup : 0) == 0);
            expected = rightsOf(probe);
            QVERIFY(QFile::remove(probe));
        }
        QStringList said;
        QVERIFY(QuorinTest::inEndedProcess(
            [&] {
                if (const QString why = QuorinTest::leaveProc(); !why.isEmpty())
                    return QStringList{QStringLiteral("refused"), why};
                const gid_t groups[] = {kNoGroup};
                if (asNobody && (::setgroups(1, groups) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0))
                    return QStringList{QStringLiteral("not nobody")};
                const FileFingerprint own = FileFingerprint::of(path);
                AtomicFile file(path);
                const bool saved = file.open(own.identity(), own.rights()) && file.write("new") && file.commit(own.identity());
                return QStringList{saved ? QStringLiteral("saved") : QStringLiteral("failed"), file.errorString(), file.notice(),
                                   QString::number(own.rights().readError())};
            },
            &said));
        if (said.value(0) == QLatin1String("refused"))
            QSKIP(qPrintable(QStringLiteral("no mount namespace without /proc here: ") + said.value(1)));
        QCOMPARE(said.value(0), QStringLiteral("saved"));
        QCOMPARE(said.value(2), QString());
        QCOMPARE(said.value(3), QStringLiteral("0"));
        QCOMPARE(fileContents(path), QByteArray("new"));
        QCOMPARE(rightsOf(path), expected);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"file.bin"});
    }

    // A default ACL of the file's folder gives a folder made in it no more than its owner entry: one
    // written for files (rw-) takes the right to search it, others the right to read or write it.
    // The save gives its own folder back to its saver: two saves of the user's own file, each in a
    // process of its own, leave the new bytes, the file's rights (a named user's entry among them),
    // and nothing but the file in the folder. Without /proc (in a container or a sandbox) a folder
    // that its saver may not read is given back through the call made for it; where the system has
    // that call neither (before Linux 6.6), such a folder cannot be given back: the save fails
    // saying that the saver may not (which is so), naming the file, and leaves the file as it was
    // with nothing beside it. A folder its saver may read needs neither.
    void folderDefaultNarrowsItsOwner_data()
    {
        QTest::addColumn<QByteArray>("folderDefault");
        QTest::addColumn<bool>("withoutProc");
        QTest::addColumn<bool>("withoutCall");
        for (const char* owner : {"rw-", "-wx", "r-x", "---", "rwx"})
            QTest::newRow(owner) << QByteArray("u::") + owner + ",g::r-x,o::r-x" << false << false;
        QTest::newRow("rw-, with a named user") << QByteArray("u::rw-,u:daemon:rwx,g::r-x,m::rwx,o::r-x") << false << false;
        QTest::newRow("-wx, without /proc") << QByteArray("u::-wx,g::r-x,o::r-x") << true << false;
        QTest::newRow("-wx, without /proc, before Linux 6.6") << QByteArray("u::-wx,g::r-x,o::r-x") << true << true;
        QTest::newRow("---, without /proc, before Linux 6.6") << QByteArray("u::---,g::r-x,o::r-x") << true << true;
        QTest::newRow("rw-, without /proc, before Linux 6.6") << QByteArray("u::rw-,g::r-x,o::r-x") << true << true;
    }
    void folderDefaultNarrowsItsOwner()
    {
        QFETCH(QByteArray, folderDefault);
        QFETCH(bool, withoutProc);
        QFETCH(bool, withoutCall);
        // The call that changes the mode of a file open at a handle that reads nothing.
        constexpr long kChangeModeAt = 452;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(folder));
        // Root may enter any folder: the save runs as nobody where the test runs as root.
        const bool root = ::geteuid() == 0;
        if (withoutProc && !root)
            QSKIP("a mount namespace of its own needs root");
        if (root) {
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0711) == 0);
            QVERIFY(::chown(QFile::encodeName(folder).constData(), kNobody, kNoGroup) == 0);
        }
        if (!setAcl(folder, folderDefault, ACL_TYPE_DEFAULT))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QString path = folder + QStringLiteral("/lesson.sb2");
        QVERIFY(writeFile(path, kOld));
        if (root)
            QVERIFY(::chown(QFile::encodeName(path).constData(), kNobody, kNoGroup) == 0);
        QVERIFY(setAcl(path, "u::rw-,u:daemon:rw-,g::r--,m::rw-,o::r--"));
        const QString rights = rightsOf(path);
        // Given back only where the folder made leaves its saver the right to read it.
        const bool saved = !withoutCall || folderDefault.startsWith("u::r");
        for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second")}) {
            QStringList said;
            QVERIFY(QuorinTest::inEndedProcess(
                [&] {
                    QString why = withoutProc ? QuorinTest::leaveProc() : QString();
                    if (why.isEmpty() && withoutCall)
                        why = QuorinTest::refuseCall(kChangeModeAt, ENOSYS);
                    if (!why.isEmpty())
                        return QStringList{QStringLiteral("refused"), why};
                    if (root && !QuorinTest::becomeNobody())
                        return QStringList{QStringLiteral("not nobody")};
                    return QuorinTest::savedOver(path, bytes);
                },
                &said));
            if (said.value(0) == QLatin1String("refused"))
                QSKIP(qPrintable(QStringLiteral("no such system here: ") + said.value(1)));
            if (saved)
                QCOMPARE(said, (QStringList{QStringLiteral("saved"), QString(), QString()}));
            else
                QCOMPARE(said, (QStringList{QStringLiteral("failed"), QuorinTest::errorText("lesson.sb2", EACCES), QString()}));
            QCOMPARE(fileContents(path), saved ? bytes : kOld);
            QCOMPARE(rightsOf(path), rights);
            QCOMPARE(entries(folder), QStringList{"lesson.sb2"});
        }
    }

    // A new file made where the folder's default ACL gives others rights, on a file system that
    // cannot give the file an ACL: it is its saver's alone, and the save says that it gives fewer
    // rights, as a save over a file does; where that ACL gives nobody else anything, nothing is lost
    // and nothing said. Given, the file takes the ACL.
    void newFileWithoutItsFolderDefault_data()
    {
        QTest::addColumn<QByteArray>("folderDefault");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("rights"); // the mode and ACL as rightsOf() tells them
        QTest::addColumn<bool>("fewer");
        const QByteArray named = "u::rwx,u:daemon:rw-,g::r-x,m::rwx,o::---";
        QTest::newRow("a named user and the group, refused") << named << true << "0600 [user::rw-,group::---,other::---]" << true;
        QTest::newRow("others, refused") << QByteArray("u::rw-,g::---,o::r--") << true << "0600 [user::rw-,group::---,other::---]" << true;
        QTest::newRow("nobody else, refused") << QByteArray("u::rw-,g::---,o::---") << true << "0600 [user::rw-,group::---,other::---]" << false;
        QTest::newRow("a named user and the group, given")
            << named << false << "0660 [user::rw-,user:1:rw-,group::r-x,mask::rw-,other::---]" << false;
    }
    void newFileWithoutItsFolderDefault()
    {
        QFETCH(QByteArray, folderDefault);
        QFETCH(bool, refused);
        QFETCH(QString, rights);
        QFETCH(bool, fewer);
        QTemporaryDir dir;
        if (!setAcl(dir.path(), folderDefault, ACL_TYPE_DEFAULT))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        FileRights::setRefusalHook([refused] { return refused ? int(ENOTSUP) : 0; });
        const auto unhook = qScopeGuard([] { FileRights::setRefusalHook(nullptr); });
        const QString path = dir.filePath(QStringLiteral("lesson.sb2"));
        AtomicFile file(path);
        QVERIFY2(file.open() && file.write("new") && file.commit(FileIdentity()), qPrintable(file.errorString()));
        QCOMPARE(file.notice(), fewer ? QuorinTest::fewerRightsText() : QString());
        QCOMPARE(rightsOf(path).section(QLatin1Char(' '), 1), rights);
        QCOMPARE(entries(dir), QStringList{"lesson.sb2"});
    }

    void unopenableDestinationFails()
    {
        QTemporaryDir dir;
        QString reason;
        QVERIFY(!AtomicFile::writeWhole(dir.filePath(QStringLiteral("missing/file.bin")), "x", &reason));
        QVERIFY(!reason.isEmpty());
        QVERIFY(entries(dir).isEmpty());
    }
};

QUORIN_TEST_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"

// Files written whole or not at all.
#include "TestSupport.h"

#include "core/AtomicFile.h"
#include "core/FileIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <acl/libacl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using QuorinTest::fileContents;
using QuorinTest::FileSizeLimit;
using QuorinTest::writeFile;

namespace {

const QByteArray kOld = "old content\n";

QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The temporary files of saves of the file of that name.
QStringList temporaryFiles(const QTemporaryDir& dir, const QString& name)
{
    return entries(dir).filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(AtomicFile::temporaryPrefix(name))));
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

// Whether a save of the bytes to the path by a process of the user and groups given succeeds.
bool savedAs(uid_t user, gid_t group, const QVector<gid_t>& groups, const QString& path, const QByteArray& bytes)
{
    return inOwnProcess([&] {
        return ::setgroups(size_t(groups.size()), groups.constData()) == 0 && ::setgid(group) == 0
            && ::setuid(user) == 0 && AtomicFile::writeWhole(path, bytes);
    });
}

const uid_t kNobody = 65534;
const gid_t kNoGroup = 65534;
// The group "users" of Debian's base system.
const gid_t kUsers = 100;

// Owner, group, permission bits and access ACL of the file at the path, as one text; the default
// ACL too, for a folder.
QString rightsOf(const QString& path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("none");
    QString text = QStringLiteral("%1:%2 %3").arg(status.st_uid).arg(status.st_gid).arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    const auto acl = [&path](acl_type_t type) {
        acl_t entries = acl_get_file(QFile::encodeName(path).constData(), type);
        if (!entries)
            return QString();
        char* written = acl_to_any_text(entries, nullptr, ',', TEXT_NUMERIC_IDS);
        const QString result = QString::fromUtf8(written);
        acl_free(written);
        acl_free(entries);
        return result;
    };
    text += QStringLiteral(" [%1]").arg(acl(ACL_TYPE_ACCESS));
    if (S_ISDIR(status.st_mode))
        text += QStringLiteral(" default [%1]").arg(acl(ACL_TYPE_DEFAULT));
    return text;
}

// Sets the ACL given as text on the file (ACL_TYPE_DEFAULT on a folder); errno when it cannot.
bool setAcl(const QString& path, const char* text, acl_type_t type = ACL_TYPE_ACCESS)
{
    acl_t entries = acl_from_text(text);
    const bool set = entries && acl_set_file(QFile::encodeName(path).constData(), type, entries) == 0;
    const int error = errno;
    if (entries)
        acl_free(entries);
    errno = error;
    return set;
}

// The permission bits of the file at the path, set-user-id, set-group-id and sticky bit among
// them; -1 when it cannot be told.
int modeOf(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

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
        QCOMPARE(reason, qt_error_string(EFBIG));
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

    // A save killed between writing its temporary file and putting it in place leaves that file
    // beside the file: the next save of the same file removes it. Leftovers of other files' saves
    // and files of other programs stay; so does the temporary file of a save still going on, in
    // this process or another, which then ends as it would have.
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
        QCOMPARE(fileContents(dir.filePath(temporaryFiles(dir, "file.bin").first())), QByteArray("killed twice"));
        QCOMPARE(temporaryFiles(dir, "other.bin").size(), 1);

        AtomicFile going(path);
        QVERIFY(going.open());
        QVERIFY(going.write("still going"));
        QVERIFY(going.sync());
        QVERIFY(AtomicFile::writeWhole(path, "saved"));
        QCOMPARE(fileContents(path), QByteArray("saved"));
        QCOMPARE(temporaryFiles(dir, "file.bin"), QStringList{QFileInfo(going.temporaryName()).fileName()});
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

        QVERIFY(AtomicFile::writeWhole(path, "saved"));
        QCOMPARE(fileContents(path), QByteArray("saved"));
        QCOMPARE(entries(dir), (QStringList{lookAlike, "doc.sb2"}));
        QCOMPARE(fileContents(dir.filePath(lookAlike)), QByteArray("another program's"));
    }

    // A save by a user who may not signal another user's process takes a leftover that names it
    // for a save still going on, and keeps it; the leftover of an ended process it removes.
    void leftoverOfAnotherUsersLiveProcessStays()
    {
        if (::geteuid() != 0)
            QSKIP("saving as another user needs root");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        const QString path = dir.filePath(QStringLiteral("doc.sb2"));
        QVERIFY(writeFile(path, kOld));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        // A process that has ended.
        const pid_t ended = fork();
        if (ended == 0)
            _exit(0);
        QVERIFY(ended > 0 && waitpid(ended, nullptr, 0) == ended);
        const QString prefix = AtomicFile::temporaryPrefix(QStringLiteral("doc.sb2"));
        const QString live = prefix + QString::number(getpid()) + QStringLiteral("-abcdefgh");
        const QString leftover = prefix + QString::number(ended) + QStringLiteral("-abcdefgh");
        QVERIFY(writeFile(dir.filePath(live), "a save going on"));
        QVERIFY(writeFile(dir.filePath(leftover), "left over"));

        QVERIFY(savedAs(kNobody, kNoGroup, {kNoGroup}, path, "saved"));
        QCOMPARE(fileContents(path), QByteArray("saved"));
        QCOMPARE(entries(dir), (QStringList{live, "doc.sb2"}));
        QCOMPARE(fileContents(dir.filePath(live)), QByteArray("a save going on"));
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

    // Another program acting on the temporary file while it is synced, or after the last check
    // right before it takes the file's place: a link, a hard link or a folder put at its name,
    // bytes written into it (of the same size, within the same clock tick as the save's last
    // write, or appended), its permissions changed. The save fails, saying that another program
    // changed the file while it was saved; the file keeps what it held (or stays absent), the
    // other file is untouched, what the other program put at the temporary name stays and the
    // save's own temporary file is gone. Left alone, the file is saved.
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
        QCOMPARE(file.errorString(), AtomicFile::tr("文件在保存时被其他程序修改了"));
        if (exists) {
            QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
            QCOMPARE(fileContents(path), kOld);
        } else {
            QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
        }
        const QString temporaryName = QFileInfo(temporary).fileName();
        if (action == QLatin1String("link")) {
            QCOMPARE(QFileInfo(temporary).symLinkTarget(), other);
        } else if (action == QLatin1String("hard link")) {
            QCOMPARE(fileContents(temporary), QByteArray("another file"));
        } else if (action == QLatin1String("folder")) {
            QVERIFY(QFileInfo(temporary).isDir());
        }
        const bool othersLeftAtItsName = action == QLatin1String("link") || action == QLatin1String("hard link")
            || action == QLatin1String("folder");
        QStringList left = exists ? QStringList{"file.bin", "other.bin"} : QStringList{"other.bin"};
        if (othersLeftAtItsName)
            left.prepend(temporaryName);
        QCOMPARE(entries(dir), left);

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
    // Without such an expectation the file is replaced as found.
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
            if (at != AtomicFile::Step::Replacing)
                return;
            if (action == QLatin1String("rename over") || action == QLatin1String("make")) {
                acted = QuorinTest::renameOver(path, "another program's");
            } else if (action == QLatin1String("write into")) {
                QFile file(path);
                acted = file.open(QIODevice::Append) && file.write("more") == 4;
            } else {
                acted = true;
            }
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setStepHook(nullptr); });
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("new"));
        const bool committed = expecting ? file.commit(expected) : file.commit();
        QVERIFY(acted);
        if (action == QLatin1String("nothing") || !expecting) {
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

    // Saved by a user who cannot give it its owner, the file becomes that user's; it keeps its
    // group where the user is a member of it, and otherwise its group gets no rights rather than
    // the user's group getting them.
    void savedByAnotherUser_data()
    {
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("acl");
        QTest::addColumn<QString>("saved"); // owner, group, bits and ACL after the save
        const QString nobody = QString::number(kNobody);
        QTest::newRow("a member of its group")
            << true << "" << QStringLiteral("%1:%2 0660 [user::rw-,group::rw-,other::---]").arg(nobody).arg(kUsers);
        QTest::newRow("not a member of its group")
            << false << "" << QStringLiteral("%1:%2 0606 [user::rw-,group::---,other::rw-]").arg(nobody, QString::number(kNoGroup));
        QTest::newRow("not a member, with an ACL")
            << false << "u::rw-,u:nobody:rw-,g::rw-,m::rw-,o::rw-"
            << QStringLiteral("%1:%2 0606 [user::rw-,user:%1:rw-,group::rw-,mask::---,other::rw-]").arg(nobody, QString::number(kNoGroup));
    }
    void savedByAnotherUser()
    {
        QFETCH(bool, member);
        QFETCH(QString, acl);
        QFETCH(QString, saved);
        if (::geteuid() != 0)
            QSKIP("saving as another user needs root");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, kOld));
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(::chown(name.constData(), 0, kUsers) == 0);
        QVERIFY(::chmod(name.constData(), member ? 0660 : 0666) == 0);
        if (!acl.isEmpty() && !setAcl(path, acl.toLatin1().constData()))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QVector<gid_t> groups = member ? QVector<gid_t>{kNoGroup, kUsers} : QVector<gid_t>{kNoGroup};
        QVERIFY(savedAs(kNobody, kNoGroup, groups, path, "new"));
        QCOMPARE(fileContents(path), QByteArray("new"));
        QCOMPARE(rightsOf(path), saved);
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
        QCOMPARE(reason, qt_error_string(EACCES));
        QCOMPARE(fileContents(path), kOld);
        QCOMPARE(entries(dir), QStringList{"file.bin"});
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

// Files written whole or not at all.
#include "TestSupport.h"

#include "core/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>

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

// A save of the bytes to the path in a process of its own that ends, as if killed, once they are
// on the disk in the temporary file: nothing is put in place and nothing removed. True when it
// got that far.
bool killedSave(const QString& path, const QByteArray& bytes)
{
    const pid_t child = fork();
    if (child == 0) {
        AtomicFile file(path);
        _exit(file.open() && file.write(bytes) && file.sync() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
        const QString lookAlike = QString(pattern)
                                      .replace(QStringLiteral("{digest}"), digest)
                                      .replace(QStringLiteral("{DIGEST}"), digest.toUpper())
                                      .replace(QStringLiteral("{pid}"), pid);
        QVERIFY(QuorinTest::writeFile(dir.filePath(lookAlike), "another program's"));

        QVERIFY(AtomicFile::writeWhole(path, "saved"));
        QCOMPARE(fileContents(path), QByteArray("saved"));
        QCOMPARE(entries(dir), (QStringList{lookAlike, "doc.sb2"}));
        QCOMPARE(fileContents(dir.filePath(lookAlike)), QByteArray("another program's"));
    }

    // The temporary file of a file that exists is its owner's alone from its making until it takes
    // the file's place, with the old file's read, write and execute bits (never its set-user-id,
    // set-group-id or sticky bit, which would then belong to whoever saved). A new file follows
    // the umask.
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
        AtomicFile::setCreatedHook([&made](const QString& temporaryPath) { made = modeOf(temporaryPath); });
        const auto noHook = qScopeGuard([] { AtomicFile::setCreatedHook(nullptr); });
        AtomicFile file(path);
        QVERIFY(file.open());
        QCOMPARE(made, temporary);
        QCOMPARE(modeOf(file.temporaryName()), temporary);
        QVERIFY(file.write("new"));
        QVERIFY(file.sync());
        QCOMPARE(modeOf(file.temporaryName()), temporary);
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

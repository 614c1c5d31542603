// Files written whole or not at all.
#include "TestSupport.h"

#include "core/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>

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

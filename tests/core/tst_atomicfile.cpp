// Files written whole or not at all.
#include "TestSupport.h"

#include "core/AtomicFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>

using QuorinTest::fileContents;
using QuorinTest::FileSizeLimit;
using QuorinTest::writeFile;

namespace {

const QByteArray kOld = "old content\n";

QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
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

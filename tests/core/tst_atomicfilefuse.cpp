// Saves on a FUSE mount where, as by libfuse's default, a file removed while still open is renamed
// to ".fuse_hidden…" until its last handle closes: whatever the save's end, nothing but the file
// stays in its folder, on the mount and in the folder it mirrors. So too on mounts that stand in
// for file systems that keep no modes, owners or ACL of their own (exFAT, FAT, NTFS mounted with
// fixed modes), where the save's folder cannot be made private and the file is written all the same.
#include "PassthroughMount.h"
#include "SaveTestSupport.h"
#include "TestSupport.h"

#include "core/AtomicFile.h"
#include "core/FileIdentity.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

using QuorinTest::changedText;
using QuorinTest::fileContents;
using QuorinTest::writeFile;

namespace {

const QString kFileName = QStringLiteral("lesson.sb2");
const QByteArray kOld = "old content\n";
const QByteArray kNew = "new content, longer than the old\n";
const QByteArray kTheirs = "another program's\n";
// Far beyond what libfuse takes to remove a hidden file once its last handle is closed.
constexpr int kReleaseWaitMs = 60000;

enum class Save {
    AsNew,            // Save As to a name where nothing stands
    Over,             // over the file found there
    OverExpected,     // over the file the document expects there
    ChangedMeanwhile, // refused: another program saved the file after the document read it
    Discarded,        // written, then dropped
    DiscardedAsNew,   // the same where nothing stands
    WholeAsNew,       // writeWhole where nothing stands
    WholeOver,        // writeWhole over a file
};

// Everything in the folder and below it, as paths relative to it; a folder ends in "/" and its
// permission bits.
QStringList everything(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString name = QDir(folder).relativeFilePath(it.next());
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
            name += QStringLiteral("/ %1").arg(QuorinTest::modeOf(it.filePath()), 4, 8, QLatin1Char('0'));
        names << name;
    }
    names.sort();
    return names;
}

QString shown(const QStringList& names)
{
    return names.isEmpty() ? QStringLiteral("nothing") : names.join(QStringLiteral(", "));
}

bool holdsHiddenFile(const QString& folder)
{
    for (const QString& name : everything(folder)) {
        if (QFileInfo(name).fileName().startsWith(QLatin1String(".fuse_hidden")))
            return true;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(PassthroughMount::Options)
Q_DECLARE_METATYPE(Save)

class TestAtomicFileFuse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString reason = PassthroughMount::unavailable();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QVERIFY2(!PassthroughMount::program().isEmpty(), "QUORIN_PASSTHROUGH_FS names no pass-through file system");
    }

    void leavesOnlyTheFile_data()
    {
        QTest::addColumn<PassthroughMount::Options>("options");
        QTest::addColumn<Save>("save");
        // Without rename flags a save falls back on hard links, and tells the file at a second
        // name by its inode number: where the mount numbers each name apart (its default), it
        // goes on without them.
        const QList<QPair<PassthroughMount::Options, const char*>> mounts = {
            {{}, "rename flags"},
            {PassthroughMount::RefuseRenameFlags | PassthroughMount::BackingInodes, "no rename flags"},
            {PassthroughMount::RefuseRenameFlags, "no rename flags, names numbered apart"},
            {PassthroughMount::FixedModes, "fixed modes, special bits refused"},
            {PassthroughMount::FixedModes | PassthroughMount::PrivateModes, "fixed private modes, special bits refused"},
            {PassthroughMount::FixedModes | PassthroughMount::ModeChangesIgnored | PassthroughMount::RefuseRenameFlags,
             "fixed modes, changes ignored, no rename flags"},
            {PassthroughMount::FixedModes | PassthroughMount::PrivateModes | PassthroughMount::NoChmod
                 | PassthroughMount::CreatedReadsZeros | PassthroughMount::RefuseRenameFlags,
             "fixed private modes, no mode changes, made files read as zeros, no rename flags"},
        };
        const QList<QPair<Save, const char*>> saves = {
            {Save::AsNew, "save as new"},
            {Save::Over, "save over"},
            {Save::OverExpected, "save over expected"},
            {Save::ChangedMeanwhile, "changed meanwhile"},
            {Save::Discarded, "discarded"},
            {Save::DiscardedAsNew, "discarded as new"},
            {Save::WholeAsNew, "write whole as new"},
            {Save::WholeOver, "write whole over"},
        };
        for (const auto& mount : mounts) {
            for (const auto& save : saves)
                QTest::addRow("%s: %s", mount.second, save.second) << mount.first << save.first;
        }
    }

    void leavesOnlyTheFile()
    {
        QFETCH(PassthroughMount::Options, options);
        QFETCH(Save, save);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString backing = dir.filePath(QStringLiteral("backing"));
        const QString mountPoint = dir.filePath(QStringLiteral("mount"));
        QVERIFY(QDir().mkpath(backing) && QDir().mkpath(mountPoint));
        PassthroughMount mount;
        QString error;
        QVERIFY2(mount.mount(backing, mountPoint, options, &error), qPrintable(error));

        const QString path = QDir(mountPoint).filePath(kFileName);
        const bool asNew = save == Save::AsNew || save == Save::DiscardedAsNew || save == Save::WholeAsNew;
        if (!asNew)
            QVERIFY(writeFile(path, kOld));
        // What stands at the name once the save is done; nothing where empty.
        QByteArray expected;
        {
            AtomicFile file(path);
            switch (save) {
            case Save::AsNew:
            case Save::Over:
                QVERIFY2(file.open() && file.write(kNew) && file.commit(), qPrintable(file.errorString()));
                expected = kNew;
                break;
            case Save::OverExpected: {
                const FileIdentity read = FileIdentity::of(path);
                QVERIFY2(file.open() && file.write(kNew) && file.commit(read), qPrintable(file.errorString()));
                expected = kNew;
                break;
            }
            case Save::ChangedMeanwhile: {
                const FileIdentity read = FileIdentity::of(path);
                QVERIFY2(file.open() && file.write(kNew), qPrintable(file.errorString()));
                QVERIFY(QuorinTest::renameOver(path, kTheirs));
                QVERIFY(!file.commit(read));
                QCOMPARE(file.errorString(), changedText());
                expected = kTheirs;
                break;
            }
            case Save::Discarded:
            case Save::DiscardedAsNew:
                QVERIFY2(file.open() && file.write(kNew), qPrintable(file.errorString()));
                file.discard();
                expected = asNew ? QByteArray() : kOld;
                break;
            case Save::WholeAsNew:
            case Save::WholeOver:
                QVERIFY2(AtomicFile::writeWhole(path, kNew, &error), qPrintable(error));
                expected = kNew;
                break;
            }
        }

        // libfuse removes a hidden file once the kernel tells it that the file's last handle is
        // closed, a moment after the close.
        QElapsedTimer clock;
        clock.start();
        while (holdsHiddenFile(backing) && clock.elapsed() < kReleaseWaitMs)
            QThread::msleep(10);
        const QStringList onlyTheFile = expected.isEmpty() ? QStringList() : QStringList{kFileName};
        const QStringList onMount = everything(mountPoint);
        QVERIFY2(onMount == onlyTheFile, qPrintable(QStringLiteral("on the mount: ") + shown(onMount)));
        const QStringList inBacking = everything(backing);
        QVERIFY2(inBacking == onlyTheFile, qPrintable(QStringLiteral("in the backing folder: ") + shown(inBacking)));
        if (!expected.isEmpty()) {
            QCOMPARE(fileContents(path), expected);
            QCOMPARE(fileContents(QDir(backing).filePath(kFileName)), expected);
        }
        QVERIFY2(mount.unmount(&error), qPrintable(error));
    }
};

QUORIN_TEST_MAIN(TestAtomicFileFuse)
#include "tst_atomicfilefuse.moc"

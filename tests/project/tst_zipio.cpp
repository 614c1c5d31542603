#include "CraftedArchive.h"
#include "MessageCapture.h"
#include "SampleProject.h"
#include "SaveTestSupport.h"
#include "SyscallTracer.h"
#include "TestSupport.h"

#include "core/AtomicFile.h"
#include "core/FileIdentity.h"
#include "core/FileFingerprint.h"
#include "project/ZipIO.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>

#include <cstdio>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using QuorinTest::fileContents;
using QuorinTest::randomBytes;
using QuorinTest::writeFile;
using Entries = QList<ZipIO::FileEntry>;

// Names and contents that exercise the writer: several entries, an empty one, a non-ASCII
// name, a name longer than any fixed buffer and data larger than one read chunk.
Entries sampleEntries()
{
    return {
        {QStringLiteral("project.json"), QByteArray("{\"objName\": \"Stage\", \"children\": []}")},
        {QStringLiteral("0.png"), randomBytes(300000, 1)},
        {QStringLiteral("empty.dat"), QByteArray()},
        {QStringLiteral("造型/图片 1.svg"), QByteArray("<svg/>")},
        {QString(120, QLatin1Char('n')) + QStringLiteral(".wav"), QByteArray(70000, 'a')},
    };
}

QByteArray writeInMemory(const Entries& p_Entries)
{
    ZipIO l_Zip;
    if (!l_Zip.Open())
        return QByteArray();
    for (const ZipIO::FileEntry& l_Entry : p_Entries) {
        if (!l_Zip.WriteData(l_Entry.data, l_Entry.name))
            return QByteArray();
    }
    return l_Zip.Close() ? l_Zip.archiveData() : QByteArray();
}

// What a save run in a traced process said: whether it saved, its error, and the read error of the
// rights that the read before it took.
struct TracedSave
{
    bool saved = false;
    QString error;
    int rightsError = 0;
};

// Runs the work in a traced process (SyscallTracer), which reports through a file; the work's own
// messages are not written into the test's output. Fails the test where it could not run.
TracedSave tracedSave(const std::function<TracedSave()>& p_Work, const SyscallTracer::OnCall& p_OnCall)
{
    QTemporaryDir l_Reports;
    const QString l_Report = l_Reports.filePath(QStringLiteral("report"));
    const SyscallTracer::Outcome l_Outcome = SyscallTracer::run(
        [&] {
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
            const TracedSave l_Done = p_Work();
            QByteArray l_Bytes;
            QDataStream l_Stream(&l_Bytes, QIODevice::WriteOnly);
            l_Stream << l_Done.saved << l_Done.error << l_Done.rightsError;
            return writeFile(l_Report, l_Bytes) ? 0 : 2;
        },
        p_OnCall);
    TracedSave l_Said;
    if (!l_Outcome.exited || l_Outcome.exitCode != 0) {
        QTest::qFail(qPrintable(QStringLiteral("the traced save did not end: %1").arg(l_Outcome.error)), __FILE__, __LINE__);
        return l_Said;
    }
    QDataStream l_Stream(fileContents(l_Report));
    l_Stream >> l_Said.saved >> l_Said.error >> l_Said.rightsError;
    return l_Said;
}

quint32 le32(const QByteArray& p_Bytes, int p_At)
{
    const auto* l_Data = reinterpret_cast<const uchar*>(p_Bytes.constData()) + p_At;
    return quint32(l_Data[0]) | quint32(l_Data[1]) << 8 | quint32(l_Data[2]) << 16 | quint32(l_Data[3]) << 24;
}

quint16 le16(const QByteArray& p_Bytes, int p_At)
{
    const auto* l_Data = reinterpret_cast<const uchar*>(p_Bytes.constData()) + p_At;
    return quint16(l_Data[0] | l_Data[1] << 8);
}

void setLe32(QByteArray& p_Bytes, int p_At, quint32 p_Value)
{
    for (int i = 0; i < 4; ++i)
        p_Bytes[p_At + i] = char((p_Value >> (8 * i)) & 0xFF);
}

// Offsets of one entry's central directory header and local header in an archive without an
// archive comment.
struct EntryHeaders
{
    int central = -1;
    int local = -1;
};

EntryHeaders headersOf(const QByteArray& p_Archive, int p_Index)
{
    const int l_End = p_Archive.size() - 22;
    int l_Central = int(le32(p_Archive, l_End + 16));
    for (int i = 0; i < p_Index; ++i)
        l_Central += 46 + le16(p_Archive, l_Central + 28) + le16(p_Archive, l_Central + 30)
            + le16(p_Archive, l_Central + 32);
    return {l_Central, int(le32(p_Archive, l_Central + 42))};
}

// The same field in both headers: CRC (central 16, local 14), compressed size (20, 18) and
// uncompressed size (24, 22).
enum Field { Crc, CompressedSize, UncompressedSize };

quint32 fieldOf(const QByteArray& p_Archive, int p_Index, Field p_Field)
{
    return le32(p_Archive, headersOf(p_Archive, p_Index).central + 16 + 4 * p_Field);
}

void patchBoth(QByteArray& p_Archive, int p_Index, Field p_Field, quint32 p_Value)
{
    const EntryHeaders l_Headers = headersOf(p_Archive, p_Index);
    setLe32(p_Archive, l_Headers.central + 16 + 4 * p_Field, p_Value);
    setLe32(p_Archive, l_Headers.local + 14 + 4 * p_Field, p_Value);
}

} // namespace

class TestZipIO : public QObject
{
    Q_OBJECT
private slots:
    void writesInMemoryAndReadsBack()
    {
        const Entries l_Written = sampleEntries();
        const QByteArray l_Archive = writeInMemory(l_Written);
        QVERIFY(l_Archive.startsWith("PK\x03\x04"));

        Entries l_Read;
        QVERIFY(ZipIO::readArchive(l_Archive, l_Read));
        QCOMPARE(l_Read.size(), l_Written.size());
        for (int i = 0; i < l_Written.size(); ++i) {
            QCOMPARE(l_Read.at(i).name, l_Written.at(i).name);
            QCOMPARE(l_Read.at(i).data, l_Written.at(i).data);
        }
        // Compressible data is deflated.
        QVERIFY(l_Archive.size() < 300000 + 70000 + 2000);
    }

    // An entry written piece by piece is the entry WriteData makes of the whole, compressed bytes
    // included, however the pieces are cut.
    // Names outside ASCII carry the UTF-8 flag (general purpose bit 11) in both headers, so that
    // other tools read them as written; ASCII names leave it clear.
    void utf8NameFlag_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("ascii") << "0.png" << false;
        QTest::newRow("chinese") << "造型/图片 1.svg" << true;
        QTest::newRow("latin accent") << "café.wav" << true;
    }
    void utf8NameFlag()
    {
        QFETCH(QString, name);
        QFETCH(bool, flagged);
        const QByteArray l_Archive = writeInMemory({{name, QByteArray("data")}});
        const EntryHeaders l_Headers = headersOf(l_Archive, 0);
        QCOMPARE(bool(le16(l_Archive, l_Headers.local + 6) & 0x0800), flagged);
        QCOMPARE(bool(le16(l_Archive, l_Headers.central + 8) & 0x0800), flagged);
        QCOMPARE(l_Archive.mid(l_Headers.local + 30, le16(l_Archive, l_Headers.local + 26)), name.toUtf8());
    }

    void piecesMakeTheSameEntry()
    {
        // Several pieces: each full one is deflated on the worker thread while the next is made.
        const QByteArray l_Data = randomBytes(150000, 2).toHex() + QByteArray(70000, 'x');
        const QList<int> l_Cuts = {1, 7, 65535, 65537, 3, 100000};
        for (int l_Attempt = 0; l_Attempt < 3; ++l_Attempt) {
            // Entries carry the time of writing to the second: both archives within one second.
            const qint64 l_Second = QDateTime::currentSecsSinceEpoch();
            const QByteArray l_Whole = writeInMemory({{QStringLiteral("project.json"), l_Data}});
            ZipIO l_Zip;
            QVERIFY(l_Zip.Open());
            QVERIFY(l_Zip.BeginData(QStringLiteral("project.json")));
            int l_Done = 0;
            for (int i = 0; l_Done < l_Data.size(); ++i) {
                const int l_Size = qMin(l_Cuts.at(i % l_Cuts.size()), l_Data.size() - l_Done);
                QVERIFY(l_Zip.AppendData(l_Data.constData() + l_Done, l_Size));
                l_Done += l_Size;
            }
            QVERIFY(l_Zip.EndData());
            QVERIFY(l_Zip.Close());
            if (QDateTime::currentSecsSinceEpoch() != l_Second)
                continue;
            QCOMPARE(l_Zip.archiveData(), l_Whole);
            return;
        }
        QFAIL("no two archives written within one second");
    }

    void writesFilesAndDiskEntries()
    {
        QuorinTest::SandboxScope l_Dir;
        const QString l_Source = l_Dir.filePath(QStringLiteral("source.bin"));
        const QByteArray l_SourceBytes = randomBytes(40000, 2); // more than one 16 KiB piece
        QVERIFY(writeFile(l_Source, l_SourceBytes));

        const QString l_Path = l_Dir.filePath(QStringLiteral("out.sb2"));
        ZipIO l_Zip(l_Path);
        QVERIFY(l_Zip.Open());
        QVERIFY(l_Zip.WriteData(QByteArray("{}"), QStringLiteral("project.json")));
        QVERIFY(l_Zip.WriteFile(l_Source, QStringLiteral("0.wav")));
        QVERIFY(!l_Zip.WriteFile(l_Dir.filePath(QStringLiteral("missing.bin")), QStringLiteral("1.wav")));
        QVERIFY(l_Zip.Close());
        QVERIFY(l_Zip.Close()); // a second close writes nothing more

        Entries l_Read;
        QVERIFY(ZipIO::read(l_Path, l_Read));
        QCOMPARE(l_Read.size(), 2);
        QCOMPARE(l_Read.at(0).data, QByteArray("{}"));
        QCOMPARE(l_Read.at(1).name, QStringLiteral("0.wav"));
        QCOMPARE(l_Read.at(1).data, l_SourceBytes);
    }

    // The destination keeps its old bytes until Close() has written the whole archive.
    void replacesTheFileOnlyAtClose()
    {
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("project.sb2"));
        QVERIFY(writeFile(l_Path, "old project"));

        {
            ZipIO l_Abandoned(l_Path);
            QVERIFY(l_Abandoned.Open());
            QVERIFY(l_Abandoned.WriteData(QByteArray("{}"), QStringLiteral("project.json")));
            QCOMPARE(fileContents(l_Path), QByteArray("old project"));
        }
        QCOMPARE(fileContents(l_Path), QByteArray("old project"));
        QCOMPARE(QDir(l_Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("project.sb2")});

        ZipIO l_Zip(l_Path);
        QVERIFY(l_Zip.Open());
        QVERIFY(l_Zip.WriteData(QByteArray("{}"), QStringLiteral("project.json")));
        QCOMPARE(fileContents(l_Path), QByteArray("old project"));
        QVERIFY(l_Zip.Close());
        Entries l_Read;
        QVERIFY(ZipIO::read(l_Path, l_Read));
        QCOMPARE(l_Read.size(), 1);
    }

    // The replace check is asked once the whole archive is in the temporary file, with its bytes
    // and the time the file will carry, while the destination still holds its old bytes. The
    // temporary file has its name beside the file by then, so that a program acting on that name
    // acts before the check, and only the rename follows the check. Declined, the destination
    // stays byte for byte, no temporary file is left and no reason is given; accepted, the file
    // holds exactly the bytes the check saw.
    void replaceCheckComesLast_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("declined") << false;
        QTest::newRow("accepted") << true;
    }
    void replaceCheckComesLast()
    {
        QFETCH(bool, accept);
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("project.sb2"));
        QVERIFY(writeFile(l_Path, "old project"));
        // The files beside the destination and in the folders beside it, by name, with their bytes
        // (the mark a save leaves in its folder aside).
        const auto l_Beside = [&] {
            QMap<QString, QByteArray> l_Files;
            QDirIterator l_Found(l_Dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (l_Found.hasNext()) {
                const QString l_Name = QDir(l_Dir.path()).relativeFilePath(l_Found.next());
                if (l_Name != QLatin1String("project.sb2") && !l_Name.endsWith(QLatin1String("/mark")))
                    l_Files.insert(l_Name, fileContents(l_Dir.filePath(l_Name)));
            }
            return l_Files;
        };
        QList<ZipIO::FileStep> l_Steps;
        QMap<QString, QByteArray> l_BesideWhenChecked;
        ZipIO::setFileStepHook([&](ZipIO::FileStep p_Step, const QString& p_At) {
            if (p_At == l_Path)
                l_Steps.append(p_Step);
            if (p_Step == ZipIO::FileStep::Checked)
                l_BesideWhenChecked = l_Beside();
        });
        const auto l_Unhook = qScopeGuard([] { ZipIO::setFileStepHook(ZipIO::FileStepHook()); });

        QByteArray l_Seen;
        QDateTime l_SeenTime;
        QByteArray l_OnDisk;
        QMap<QString, QByteArray> l_BesideWhenAsked;
        ZipIO l_Zip(l_Path);
        l_Zip.setReplaceCheck([&](const QByteArray& p_Archive, const FileIdentity& p_Written) {
            l_Seen = p_Archive;
            l_SeenTime = p_Written.lastModified();
            l_OnDisk = fileContents(l_Path);
            l_BesideWhenAsked = l_Beside();
            return accept;
        });
        QVERIFY(l_Zip.Open());
        for (const ZipIO::FileEntry& l_Entry : sampleEntries())
            QVERIFY(l_Zip.WriteData(l_Entry.data, l_Entry.name));
        QCOMPARE(l_Zip.Close(), accept);
        QCOMPARE(l_Zip.declined(), !accept);
        QVERIFY(l_Zip.errorString().isEmpty());
        QCOMPARE(l_OnDisk, QByteArray("old project"));
        QCOMPARE(l_BesideWhenAsked.size(), 1);
        QVERIFY(l_BesideWhenAsked.firstKey().startsWith(AtomicFile::temporaryPrefix(QStringLiteral("project.sb2"))));
        QCOMPARE(l_BesideWhenAsked.first(), l_Seen);
        if (accept)
            QCOMPARE(l_BesideWhenChecked, l_BesideWhenAsked);
        Entries l_Read;
        QVERIFY(ZipIO::readArchive(l_Seen, l_Read));
        QCOMPARE(l_Read.size(), sampleEntries().size());
        QCOMPARE(QDir(l_Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("project.sb2")});
        QVERIFY(QDir(l_Dir.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .filter(AtomicFile::temporaryPrefix(QStringLiteral("project.sb2")))
                    .isEmpty());
        if (accept) {
            QCOMPARE(fileContents(l_Path), l_Seen);
            QCOMPARE(QFileInfo(l_Path).lastModified(), l_SeenTime);
            QCOMPARE(l_Steps, (QList<ZipIO::FileStep>{ZipIO::FileStep::ArchiveWritten, ZipIO::FileStep::Checked,
                                                      ZipIO::FileStep::Replaced}));
        } else {
            QCOMPARE(fileContents(l_Path), QByteArray("old project"));
            QCOMPARE(l_Steps, QList<ZipIO::FileStep>{ZipIO::FileStep::ArchiveWritten});
        }
    }

    // Another program that saves the destination while the replace check reads it or asks the
    // user, by renaming a new file over it or by writing into it, gets the check asked again,
    // which then sees the other program's bytes; only an unchanged destination is replaced. A
    // destination that changes at every check is left as the other program left it last.
    void changeDuringTheCheckIsCheckedAgain_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("changes");
        QTest::newRow("nothing changes") << "" << 0;
        QTest::newRow("renamed over once") << "rename" << 1;
        QTest::newRow("written into once") << "in place" << 1;
        QTest::newRow("made where there was none") << "create" << 1;
        QTest::newRow("renamed over twice") << "rename" << 2;
        QTest::newRow("renamed over at every check") << "rename" << ZipIO::MaxReplaceChecks;
    }
    void changeDuringTheCheckIsCheckedAgain()
    {
        QFETCH(QString, how);
        QFETCH(int, changes);
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("project.sb2"));
        if (how != QLatin1String("create"))
            QVERIFY(writeFile(l_Path, "old project"));
        // A write lands in a clock tick of its own, as it does when the file was saved a while ago.
        QThread::msleep(30);

        // What the check found at each call, and what the other program left at each save.
        QList<QByteArray> l_Seen;
        QList<QByteArray> l_Saved;
        ZipIO l_Zip(l_Path);
        l_Zip.setReplaceCheck([&](const QByteArray&, const FileIdentity&) {
            l_Seen.append(fileContents(l_Path));
            if (l_Saved.size() < changes) {
                l_Saved.append(QByteArray("other program's save ") + QByteArray::number(l_Saved.size()));
                if (how == QLatin1String("in place") ? !writeFile(l_Path, l_Saved.last())
                                                     : !QuorinTest::renameOver(l_Path, l_Saved.last()))
                    qWarning("the other program's save failed");
            }
            return true;
        });
        QVERIFY(l_Zip.Open());
        QVERIFY(l_Zip.WriteData(QByteArray("{}"), QStringLiteral("project.json")));
        const bool l_KeepsChanging = changes >= ZipIO::MaxReplaceChecks;
        QCOMPARE(l_Zip.Close(), !l_KeepsChanging);
        QCOMPARE(l_Seen.size(), qMin(changes + 1, int(ZipIO::MaxReplaceChecks)));
        QCOMPARE(l_Seen.mid(1), l_Saved.mid(0, l_Seen.size() - 1));
        if (l_KeepsChanging) {
            QVERIFY(!l_Zip.declined());
            QCOMPARE(l_Zip.errorString(), ZipIO::tr("文件一直在被其他程序修改"));
            QCOMPARE(fileContents(l_Path), l_Saved.last());
        } else {
            Entries l_Read;
            QVERIFY(ZipIO::read(l_Path, l_Read));
        }
        QCOMPARE(QDir(l_Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("project.sb2")});
    }

    // Another program that acts on the temporary file once it is written and synced, before or
    // after the replace check, makes the save fail: one that puts a link to another file at its
    // name, cuts it, writes into it or takes its permissions away. The destination keeps its
    // bytes, the other file is untouched, and the save removes its own temporary file but never
    // what another program put at that name. Left alone, the save puts the archive in place.
    void changedTemporaryFileIsNotPutInPlace_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("step");
        const QList<QPair<ZipIO::FileStep, QString>> l_Steps = {{ZipIO::FileStep::ArchiveWritten, "written"},
                                                                {ZipIO::FileStep::Checked, "checked"}};
        for (const auto& l_Step : l_Steps) {
            for (const QString& l_Action : QStringList{"nothing", "link", "cut", "overwrite", "permissions"})
                QTest::newRow(qPrintable(l_Action + ", " + l_Step.second)) << l_Action << int(l_Step.first);
        }
    }
    void changedTemporaryFileIsNotPutInPlace()
    {
        QFETCH(QString, action);
        QFETCH(int, step);
        QTemporaryDir l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("project.sb2"));
        const QString l_Other = l_Dir.filePath(QStringLiteral("other.bin"));
        QVERIFY(writeFile(l_Path, "old project"));
        QVERIFY(writeFile(l_Other, "another file"));
        const auto l_Names = [&] {
            return QDir(l_Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        };
        QString l_Temporary;
        bool l_Acted = false;
        ZipIO::setFileStepHook([&](ZipIO::FileStep p_Step, const QString& p_At) {
            const QStringList l_Temporaries =
                l_Names().filter(AtomicFile::temporaryPrefix(QStringLiteral("project.sb2")));
            if (p_At != l_Path || int(p_Step) != step || l_Temporaries.size() != 1)
                return;
            // The temporary file in the save's own folder.
            l_Temporary = l_Dir.filePath(l_Temporaries.first() + QStringLiteral("/new"));
            l_Acted = action == QLatin1String("nothing") || QuorinTest::actOnTemporaryFile(l_Temporary, action, l_Other);
        });
        const auto l_Unhook = qScopeGuard([] { ZipIO::setFileStepHook(ZipIO::FileStepHook()); });

        ZipIO l_Zip(l_Path);
        QVERIFY(l_Zip.Open());
        for (const ZipIO::FileEntry& l_Entry : sampleEntries())
            QVERIFY(l_Zip.WriteData(l_Entry.data, l_Entry.name));
        const bool l_Saved = l_Zip.Close();
        QVERIFY(l_Acted);
        QCOMPARE(fileContents(l_Other), QByteArray("another file"));
        if (action == QLatin1String("nothing")) {
            QVERIFY2(l_Saved, qPrintable(l_Zip.errorString()));
            Entries l_Read;
            QVERIFY(ZipIO::read(l_Path, l_Read));
            QCOMPARE(l_Read.size(), sampleEntries().size());
            QCOMPARE(l_Names(), (QStringList{"other.bin", "project.sb2"}));
            return;
        }
        QVERIFY(!l_Saved);
        QVERIFY(!l_Zip.declined());
        QVERIFY(!QFileInfo(l_Path).isSymLink());
        QCOMPARE(fileContents(l_Path), QByteArray("old project"));
        if (action == QLatin1String("link")) {
            // Another program's link: kept beside the file under a name the message gives.
            const QStringList l_Kept = l_Names().filter(QRegularExpression(QStringLiteral("^project\\.kept-[A-Za-z0-9]{8}\\.sb2$")));
            QCOMPARE(l_Kept.size(), 1);
            QCOMPARE(QFileInfo(l_Dir.filePath(l_Kept.first())).symLinkTarget(), l_Other);
            QCOMPARE(l_Zip.keptFile(), l_Dir.filePath(l_Kept.first()));
            QCOMPARE(l_Zip.errorString(), AtomicFile::tr("文件在保存时被其他程序修改了。其他程序的文件保留为 %1。").arg(l_Kept.first()));
            QCOMPARE(l_Names(), (QStringList{"other.bin", l_Kept.first(), "project.sb2"}));
        } else {
            QCOMPARE(l_Zip.errorString(), AtomicFile::tr("文件在保存时被其他程序修改了"));
            QCOMPARE(l_Names(), (QStringList{"other.bin", "project.sb2"}));
        }
    }

    // The temporary file is on the disk, whole, before the replace check looks at the
    // destination: a sync that fails fails the save with the system's reason, without asking the
    // check, and the destination keeps its bytes.
    void syncComesBeforeTheCheck_data()
    {
        QTest::addColumn<int>("syncError");
        QTest::newRow("synced") << 0;
        QTest::newRow("sync fails") << EIO;
    }
    void syncComesBeforeTheCheck()
    {
        QFETCH(int, syncError);
        QTemporaryDir l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("project.sb2"));
        QVERIFY(writeFile(l_Path, "old project"));
        // The size of the temporary file at each sync.
        QList<qint64> l_Synced;
        AtomicFile::setSyncHook([&](int p_Handle) {
            struct stat l_Status;
            l_Synced.append(::fstat(p_Handle, &l_Status) == 0 ? qint64(l_Status.st_size) : -1);
            return syncError != 0 ? syncError : ::fsync(p_Handle) == 0 ? 0 : errno;
        });
        const auto l_Unhook = qScopeGuard([] { AtomicFile::setSyncHook(AtomicFile::SyncHook()); });

        int l_Checks = 0;
        QList<qint64> l_SyncedWhenChecked;
        QByteArray l_Archive;
        ZipIO l_Zip(l_Path);
        l_Zip.setReplaceCheck([&](const QByteArray& p_Archive, const FileIdentity&) {
            ++l_Checks;
            l_SyncedWhenChecked = l_Synced;
            l_Archive = p_Archive;
            return true;
        });
        QVERIFY(l_Zip.Open());
        for (const ZipIO::FileEntry& l_Entry : sampleEntries())
            QVERIFY(l_Zip.WriteData(l_Entry.data, l_Entry.name));
        QCOMPARE(l_Zip.Close(), syncError == 0);
        if (syncError != 0) {
            QCOMPARE(l_Checks, 0);
            QCOMPARE(l_Zip.errorString(), QuorinTest::errorText(QFileInfo(l_Path).fileName(), syncError));
            QCOMPARE(l_Synced.size(), 1);
            QCOMPARE(fileContents(l_Path), QByteArray("old project"));
        } else {
            QCOMPARE(l_Checks, 1);
            QCOMPARE(l_SyncedWhenChecked, QList<qint64>{l_Archive.size()});
            QCOMPARE(l_Synced, l_SyncedWhenChecked);
            QCOMPARE(fileContents(l_Path), l_Archive);
        }
        QCOMPARE(QDir(l_Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("project.sb2")});
    }

    // Only the file that the check found is replaced: a folder, or another program's file, put at
    // the destination's path after the check is not. The save fails, saying that another program
    // changed the file, what the other program put there stays in its place and no temporary file
    // is left.
    void onlyTheFileCheckedIsReplaced_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("a folder") << true;
        QTest::newRow("another program's file") << false;
    }
    void onlyTheFileCheckedIsReplaced()
    {
        QFETCH(bool, folder);
        QTemporaryDir l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("project.sb2"));
        const QString l_Inner = l_Dir.filePath(QStringLiteral("project.sb2/inner.txt"));
        QVERIFY(writeFile(l_Path, "old project"));
        bool l_Replaced = false;
        ZipIO::setFileStepHook([&](ZipIO::FileStep p_Step, const QString& p_At) {
            if (p_Step == ZipIO::FileStep::Checked && p_At == l_Path)
                l_Replaced = folder ? QFile::remove(l_Path) && writeFile(l_Inner, "inner")
                                    : QuorinTest::renameOver(l_Path, "another program's");
        });
        const auto l_Unhook = qScopeGuard([] { ZipIO::setFileStepHook(ZipIO::FileStepHook()); });

        ZipIO l_Zip(l_Path);
        QVERIFY(l_Zip.Open());
        QVERIFY(l_Zip.WriteData(QByteArray("{}"), QStringLiteral("project.json")));
        QVERIFY(!l_Zip.Close());
        QVERIFY(l_Replaced);
        QCOMPARE(l_Zip.errorString(), AtomicFile::tr("文件在保存时被其他程序修改了"));
        if (folder)
            QCOMPARE(fileContents(l_Inner), QByteArray("inner"));
        else
            QCOMPARE(fileContents(l_Path), QByteArray("another program's"));
        QCOMPARE(QDir(l_Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("project.sb2")});
    }

    // A named pipe, a socket or a device in a project's place is refused at once as no regular
    // file.
    void notAFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("socket") << "socket";
        QTest::newRow("device") << "device";
    }
    void notAFileIsRefused()
    {
        QFETCH(QString, kind);
        QuorinTest::SandboxScope l_Dir;
        QString l_Path = l_Dir.filePath(QStringLiteral("project.sb2"));
        if (kind == QLatin1String("device"))
            l_Path = QStringLiteral("/dev/null");
        else
            QVERIFY(QuorinTest::makeSpecialFile(l_Path, kind));
        Entries l_Read;
        ZipIO::ReadFailure l_Failure;
        QVERIFY(!ZipIO::read(l_Path, l_Read, &l_Failure));
        QCOMPARE(int(l_Failure.kind), int(ZipIO::ReadFailure::NotAFile));
        QVERIFY(l_Read.isEmpty());
    }

    // The fingerprint handed back by read() is of the bytes read, even when another program
    // saves the file between the read and the fingerprint.
    void readFingerprintIsOfTheBytesRead_data()
    {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("renamed over") << true;
        QTest::newRow("written into") << false;
    }
    void readFingerprintIsOfTheBytesRead()
    {
        QFETCH(bool, byRename);
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("project.sb2"));
        const QByteArray l_Archive = writeInMemory(sampleEntries());
        QVERIFY(writeFile(l_Path, l_Archive));
        QByteArray l_Other = l_Archive;
        l_Other[l_Other.size() - 1] = 'x';
        ZipIO::setFileStepHook([&](ZipIO::FileStep p_Step, const QString& p_At) {
            if (p_Step == ZipIO::FileStep::Read && p_At == l_Path)
                QVERIFY(byRename ? QuorinTest::renameOver(l_Path, l_Other) : writeFile(l_Path, l_Other));
        });
        const auto l_Unhook = qScopeGuard([] { ZipIO::setFileStepHook(ZipIO::FileStepHook()); });
        Entries l_Read;
        FileFingerprint l_Print;
        QVERIFY(ZipIO::read(l_Path, l_Read, nullptr, &l_Print));
        QCOMPARE(fileContents(l_Path), l_Other);
        QVERIFY(l_Print.sameAs(FileFingerprint::ofBytes(l_Archive, FileIdentity())));
        QVERIFY(!l_Print.sameAs(FileFingerprint::of(l_Path)));
    }

    // The look at what stands at the file's name once the archive is written (with a replace check,
    // the looks before and after it) fails with an I/O error: the save fails with that error, naming
    // the file, not as another program's change nor as a look that saw the file, and the file stays
    // as it was.
    void failedLookIsTold_data()
    {
        QTest::addColumn<bool>("check");
        QTest::addColumn<int>("look"); // the look that fails, counted from the archive's write
        QTest::newRow("the look before the replace") << false << 1;
        QTest::newRow("the look before the check") << true << 1;
        QTest::newRow("the look after the check") << true << 2;
    }
    void failedLookIsTold()
    {
        QFETCH(bool, check);
        QFETCH(int, look);
        const QString l_Why = SyscallTracer::unavailable();
        if (!l_Why.isEmpty())
            QSKIP(qPrintable(l_Why));
        QTemporaryDir l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("lesson.sb2"));
        QVERIFY(writeFile(l_Path, "old"));
        bool l_Written = false;
        int l_Looks = 0;
        bool l_Failed = false;
        const TracedSave l_Said = tracedSave(
            [&] {
                ZipIO::setFileStepHook([](ZipIO::FileStep p_Step, const QString&) {
                    if (p_Step == ZipIO::FileStep::ArchiveWritten)
                        ::syscall(SYS_getppid);
                });
                ZipIO l_Zip(l_Path);
                if (check)
                    l_Zip.setReplaceCheck([](const QByteArray&, const FileIdentity&) { return true; });
                TracedSave l_Done;
                l_Done.saved = l_Zip.Open() && l_Zip.WriteData("{}", QStringLiteral("project.json")) && l_Zip.Close();
                l_Done.error = l_Zip.errorString();
                return l_Done;
            },
            [&](int, long p_Number) {
                l_Written = l_Written || p_Number == SYS_getppid;
                if (!l_Written || p_Number != SYS_newfstatat || ++l_Looks != look)
                    return SyscallTracer::Decision();
                l_Failed = true;
                return SyscallTracer::Decision{SyscallTracer::Action::Fail, EIO};
            });
        QVERIFY(l_Failed);
        QVERIFY(!l_Said.saved);
        QCOMPARE(l_Said.error, QuorinTest::errorText(QStringLiteral("lesson.sb2"), EIO));
        QCOMPARE(fileContents(l_Path), QByteArray("old"));
        QCOMPARE(QDir(l_Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("lesson.sb2")});
    }

    // The rights of the file read could not be read with it (an I/O error reading its ACL): the
    // error goes with the fingerprint of the read. Saved while that file is still at its name, the
    // file saved takes its rights as they are now, exactly, also where another program puts a copy
    // in its place once the save began (the same bytes and rights, as a sync tool writes them back).
    // Where the copy stood there before, the save cannot tell what the file read gave: it fails with
    // that error, naming the file, and the copy stays as it was. Never the bits alone in place of
    // the ACL.
    void rightsUnreadWhenRead_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("whileSaved"); // the copy put in its place once the save began
        QTest::addColumn<bool>("saved");
        QTest::newRow("the file read at its name") << false << false << true;
        QTest::newRow("a copy in its place") << true << false << false;
        QTest::newRow("a copy in its place once the save began") << true << true << true;
    }
    void rightsUnreadWhenRead()
    {
        QFETCH(bool, replaced);
        QFETCH(bool, whileSaved);
        QFETCH(bool, saved);
        const QString l_Why = SyscallTracer::unavailable();
        if (!l_Why.isEmpty())
            QSKIP(qPrintable(l_Why));
        QTemporaryDir l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("lesson.sb2"));
        const QString l_Copy = l_Dir.filePath(QStringLiteral("copy.sb2"));
        const QByteArray l_Archive = writeInMemory(sampleEntries());
        // Read and write for the owner and user 4242, read for the group and others.
        const QByteArray l_Acl = "u::rw-,u:4242:rw-,g::r--,m::rw-,o::r--";
        for (const QString& l_File : {l_Path, l_Copy}) {
            QVERIFY(writeFile(l_File, l_Archive));
            if (!QuorinTest::setAcl(l_File, l_Acl))
                QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        }
        const QString l_Rights = QuorinTest::rightsOf(l_Path);
        QCOMPARE(QuorinTest::rightsOf(l_Copy), l_Rights);
        bool l_Read = false;
        int l_Failed = 0;
        const TracedSave l_Said = tracedSave(
            [&] {
                Entries l_Entries;
                FileFingerprint l_Print;
                ZipIO::read(l_Path, l_Entries, nullptr, &l_Print);
                ::syscall(SYS_getppid);
                TracedSave l_Done;
                l_Done.rightsError = l_Print.rights().readError();
                const auto l_Replace = [&] {
                    return std::rename(QFile::encodeName(l_Copy).constData(), QFile::encodeName(l_Path).constData()) == 0;
                };
                if (replaced && !whileSaved && !l_Replace())
                    return l_Done;
                ZipIO l_Zip(l_Path);
                l_Zip.setOwnFile(l_Print);
                l_Done.saved = l_Zip.Open() && l_Zip.WriteData("{}", QStringLiteral("project.json"))
                    && (!whileSaved || l_Replace()) && l_Zip.Close();
                l_Done.error = l_Zip.errorString();
                return l_Done;
            },
            [&](int, long p_Number) {
                l_Read = l_Read || p_Number == SYS_getppid;
                const bool l_Fails = !l_Read && (p_Number == SYS_getxattr || p_Number == SYS_fgetxattr);
                l_Failed += l_Fails ? 1 : 0;
                return SyscallTracer::Decision{l_Fails ? SyscallTracer::Action::Fail : SyscallTracer::Action::Go, EIO};
            });
        QVERIFY(l_Failed > 0);
        QCOMPARE(l_Said.rightsError, EIO);
        if (saved) {
            QVERIFY2(l_Said.saved, qPrintable(l_Said.error));
            QVERIFY(fileContents(l_Path) != l_Archive);
        } else {
            QVERIFY(!l_Said.saved);
            QCOMPARE(l_Said.error, QuorinTest::errorText(QStringLiteral("lesson.sb2"), EIO));
            QCOMPARE(fileContents(l_Path), l_Archive);
        }
        QCOMPARE(QuorinTest::rightsOf(l_Path), l_Rights);
        const QStringList l_Left = replaced ? QStringList{QStringLiteral("lesson.sb2")}
                                            : QStringList{QStringLiteral("copy.sb2"), QStringLiteral("lesson.sb2")};
        QCOMPARE(QDir(l_Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), l_Left);
    }

    // Writing fails rather than save what reading would refuse: beyond the limit (lowered here)
    // by what the entries cost to read (their data, names and records), however they are
    // written, many small entries among them. One byte less than the archive takes fails and
    // keeps the old file; exactly as much saves, and reads back.
    void writesNothingReadingWouldRefuse_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("whole entries") << "whole";
        QTest::newRow("entry in pieces") << "pieces";
        QTest::newRow("entry from a file") << "file";
        QTest::newRow("many small entries") << "small random";
    }
    void writesNothingReadingWouldRefuse()
    {
        QFETCH(QString, how);
        QuorinTest::SandboxScope l_Dir;
        const QString l_Source = l_Dir.filePath(QStringLiteral("source.bin"));
        QVERIFY(writeFile(l_Source, QByteArray(50000, 'f')));
        const auto l_Write = [&](ZipIO& p_Zip) {
            bool l_Ok = p_Zip.Open() && p_Zip.WriteData(QByteArray(1000, '{'), QStringLiteral("project.json"));
            if (how == QLatin1String("whole")) {
                l_Ok = l_Ok && p_Zip.WriteData(QByteArray(100000, 'w'), QStringLiteral("0.png"));
            } else if (how == QLatin1String("pieces")) {
                l_Ok = l_Ok && p_Zip.BeginData(QStringLiteral("0.png"));
                for (int i = 0; l_Ok && i < 100; ++i)
                    l_Ok = p_Zip.AppendData(QByteArray(1000, 'p').constData(), 1000);
                l_Ok = p_Zip.EndData() && l_Ok;
            } else if (how == QLatin1String("file")) {
                l_Ok = l_Ok && p_Zip.WriteFile(l_Source, QStringLiteral("0.wav"));
            } else {
                for (int i = 0; l_Ok && i < 30; ++i)
                    l_Ok = p_Zip.WriteData(randomBytes(100, quint32(i)), QStringLiteral("%1.png").arg(i));
            }
            return p_Zip.Close() && l_Ok;
        };

        const QString l_Probe = l_Dir.filePath(QStringLiteral("probe.sb2"));
        ZipIO l_ProbeZip(l_Probe);
        QVERIFY(l_Write(l_ProbeZip));
        const qint64 l_Size = QuorinTest::archiveReadSize(l_Probe);
        Entries l_Expected;
        QVERIFY(ZipIO::read(l_Probe, l_Expected));
        qint64 l_Cost = 0;
        for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Expected))
            l_Cost += ZipIO::entryCost(l_Entry.name.toUtf8().size(), l_Entry.data.size());
        QCOMPARE(l_Size, l_Cost);

        const QString l_Path = l_Dir.filePath(QStringLiteral("project.sb2"));
        QVERIFY(writeFile(l_Path, "old project"));
        {
            const QuorinTest::ArchiveLimit l_Limit(l_Size - 1);
            ZipIO l_Zip(l_Path);
            QVERIFY(!l_Write(l_Zip));
            QCOMPARE(l_Zip.errorString(), QuorinTest::tooLargeReason());
            QCOMPARE(fileContents(l_Path), QByteArray("old project"));
            QCOMPARE(QDir(l_Dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList({"probe.sb2", "project.sb2", "source.bin"}));
            Entries l_Refused;
            QVERIFY(!ZipIO::read(l_Probe, l_Refused));
            // In memory too.
            ZipIO l_Memory;
            QVERIFY(!l_Write(l_Memory));
            QVERIFY(l_Memory.archiveData().isEmpty());
        }
        {
            const QuorinTest::ArchiveLimit l_Limit(l_Size);
            ZipIO l_Zip(l_Path);
            QVERIFY(l_Write(l_Zip));
            QVERIFY(l_Zip.errorString().isEmpty());
            Entries l_Read;
            QVERIFY(ZipIO::read(l_Path, l_Read));
            QCOMPARE(l_Read.size(), l_Expected.size());
            for (int i = 0; i < l_Read.size(); ++i)
                QCOMPARE(l_Read.at(i).data, l_Expected.at(i).data);
        }
        QCOMPARE(ZipIO::archiveLimit(), ZipIO::MaxArchiveBytes);
    }

    void unwritableDestinationFails_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("missing folder") << QStringLiteral("missing/project.sb2") << false;
        QTest::newRow("a folder") << QStringLiteral("folder") << false;
        QTest::newRow("read-only folder") << QStringLiteral("locked/project.sb2") << true;
    }
    void unwritableDestinationFails()
    {
        QFETCH(QString, destination);
        QFETCH(bool, readOnlyFolder);
        if (readOnlyFolder && geteuid() == 0)
            QSKIP("root writes into read-only folders");

        QuorinTest::SandboxScope l_Dir;
        QVERIFY(QDir(l_Dir.path()).mkpath(QStringLiteral("folder/inner")));
        QVERIFY(QDir(l_Dir.path()).mkpath(QStringLiteral("locked")));
        const QString l_Path = l_Dir.filePath(destination);
        const QString l_Locked = l_Dir.filePath(QStringLiteral("locked"));
        QVERIFY(writeFile(l_Dir.filePath(QStringLiteral("locked/project.sb2")), "old project"));
        QFile::setPermissions(l_Locked, QFile::ReadOwner | QFile::ExeOwner);

        ZipIO l_Zip(l_Path);
        QVERIFY(!l_Zip.Open());
        QVERIFY(!l_Zip.WriteData(QByteArray("{}"), QStringLiteral("project.json")));
        QVERIFY(!l_Zip.Close());
        QVERIFY(l_Zip.archiveData().isEmpty());

        QFile::setPermissions(l_Locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(fileContents(l_Dir.filePath(QStringLiteral("locked/project.sb2"))), QByteArray("old project"));
        QVERIFY(QFileInfo(l_Dir.filePath(QStringLiteral("folder/inner"))).isDir());
        QVERIFY(!QFileInfo::exists(l_Dir.filePath(QStringLiteral("missing"))));
    }

    void damagedArchiveFails_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("entriesBefore");

        const QByteArray l_Good = writeInMemory(sampleEntries());
        QVERIFY(!l_Good.isEmpty());

        QTest::newRow("no bytes") << QByteArray() << 0;
        QTest::newRow("not a zip") << randomBytes(5000, 3) << 0;
        QTest::newRow("truncated archive") << l_Good.left(l_Good.size() / 2) << 0;
        QTest::newRow("directory cut off") << l_Good.left(l_Good.size() - 30) << 0;

        QByteArray l_Huge = l_Good;
        setLe32(l_Huge, headersOf(l_Huge, 1).central + 24, 0xFFFFFFF0u);
        QTest::newRow("huge size in the directory") << l_Huge << 1;

        QByteArray l_HugeBoth = l_Good;
        patchBoth(l_HugeBoth, 1, UncompressedSize, 300u * 1024 * 1024);
        QTest::newRow("entry beyond 256 MiB") << l_HugeBoth << 1;

        QByteArray l_Longer = l_Good;
        patchBoth(l_Longer, 1, UncompressedSize, fieldOf(l_Good, 1, UncompressedSize) + 100);
        QTest::newRow("size larger than the data") << l_Longer << 1;

        // minizip returns the short output without a CRC error.
        QByteArray l_Cut = l_Good;
        patchBoth(l_Cut, 1, CompressedSize, fieldOf(l_Good, 1, CompressedSize) / 2);
        QTest::newRow("compressed stream cut short") << l_Cut << 1;

        QByteArray l_Crc = l_Good;
        patchBoth(l_Crc, 3, Crc, fieldOf(l_Good, 3, Crc) ^ 0x1u);
        QTest::newRow("CRC mismatch") << l_Crc << 3;

        QByteArray l_Garbled = l_Good;
        const int l_Local = headersOf(l_Good, 1).local;
        const int l_Data = l_Local + 30 + le16(l_Good, l_Local + 26) + le16(l_Good, l_Local + 28);
        for (int i = 0; i < 64; ++i)
            l_Garbled[l_Data + 100 + i] = char(~l_Garbled.at(l_Data + 100 + i));
        QTest::newRow("garbled data") << l_Garbled << 1;
    }
    void damagedArchiveFails()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, entriesBefore);

        Entries l_Read;
        QVERIFY(!ZipIO::readArchive(archive, l_Read));
        // The entries before the damaged one stay, the damaged one is not among them.
        QCOMPARE(l_Read.size(), entriesBefore);
        const Entries l_Written = sampleEntries();
        for (int i = 0; i < l_Read.size(); ++i)
            QCOMPARE(l_Read.at(i).data, l_Written.at(i).data);
    }

    // Entries that cost more than the limit (lowered here) to hold make the archive too large,
    // however small its file: their data unpacked, their names and the records of them (many
    // empty entries, or long names, in a crafted directory that points every record at one local
    // entry). An entry whose size field claims more than its data holds makes it damaged. The
    // entries read before the one that goes beyond are kept, and they cost no more than the limit.
    void entriesBeyondTheLimit_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("entriesBefore");
        using Failure = ZipIO::ReadFailure;
        const QByteArray l_Zeros(300 * 1024, '\0');
        const QByteArray l_Text("{\"objName\": \"Stage\", \"children\": []}");
        // Two entries named "1.wav" and "2.wav" whose data together make the limit.
        const int l_Half = int(128 * 1024 - ZipIO::entryCost(5, 0));
        QTest::newRow("one entry unpacks beyond")
            << writeInMemory({{"project.json", l_Text}, {"0.wav", l_Zeros}}) << int(Failure::ContentsTooLarge) << 1;
        QTest::newRow("together beyond") << writeInMemory({{"1.wav", l_Zeros.left(l_Half + 1)},
                                                           {"2.wav", l_Zeros.left(l_Half)}})
                                         << int(Failure::ContentsTooLarge) << 1;
        QTest::newRow("together at the limit") << writeInMemory({{"1.wav", l_Zeros.left(l_Half)},
                                                                 {"2.wav", l_Zeros.left(l_Half)}})
                                               << int(Failure::None) << 2;
        QTest::newRow("many empty entries") << QuorinTest::sharedEntryArchive(1000, 4) << int(Failure::ContentsTooLarge)
                                            << int(256 * 1024 / ZipIO::entryCost(4, 0));
        QTest::newRow("entries at the limit")
            << QuorinTest::sharedEntryArchive(256 * 1024 / ZipIO::entryCost(4, 0), 4) << int(Failure::None)
            << int(256 * 1024 / ZipIO::entryCost(4, 0));
        QTest::newRow("long names") << QuorinTest::sharedEntryArchive(30, 8000) << int(Failure::ContentsTooLarge)
                                    << int(256 * 1024 / ZipIO::entryCost(8000, 0));
        QByteArray l_Claims = writeInMemory({{"project.json", l_Text}, {"0.wav", l_Zeros.left(1000)}});
        patchBoth(l_Claims, 1, UncompressedSize, 300 * 1024);
        QTest::newRow("size field claims beyond") << l_Claims << int(Failure::Damaged) << 1;
    }
    void entriesBeyondTheLimit()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, kind);
        QFETCH(int, entriesBefore);
        QVERIFY(!archive.isEmpty());
        const QuorinTest::ArchiveLimit l_Limit(256 * 1024);
        QVERIFY(archive.size() <= ZipIO::archiveLimit());
        Entries l_Read;
        ZipIO::ReadFailure l_Failure;
        QCOMPARE(ZipIO::readArchive(archive, l_Read, &l_Failure), kind == ZipIO::ReadFailure::None);
        QCOMPARE(int(l_Failure.kind), kind);
        QCOMPARE(l_Read.size(), entriesBefore);
        qint64 l_Cost = 0;
        for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Read))
            l_Cost += ZipIO::entryCost(l_Entry.name.toUtf8().size(), l_Entry.data.size());
        QVERIFY(l_Cost <= ZipIO::archiveLimit());
    }

    // What entries cost to hold, in figures: each its data, twice the bytes of its name and
    // 4096 bytes for its record. An archive reads with the limit at its cost and is refused, as
    // unpacking to too much, one byte below.
    void entryCostInFigures_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<int>("entries");
        // 1000 + 2 * 2 + 4096
        QTest::newRow("\"ab\" of 1000 bytes") << writeInMemory({{"ab", QByteArray(1000, 'a')}}) << qint64(5100) << 1;
        // 10 + 2 * 1 + 4096 + 0 + 2 * 3 + 4096
        QTest::newRow("two entries, one empty")
            << writeInMemory({{"a", QByteArray(10, 'b')}, {"bcd", QByteArray()}}) << qint64(8210) << 2;
        // 100 + 2 * 6 + 4096: the name takes 6 bytes in UTF-8
        QTest::newRow("name of two Chinese characters")
            << writeInMemory({{"造型", QByteArray(100, 'c')}}) << qint64(4208) << 1;
    }
    void entryCostInFigures()
    {
        QFETCH(QByteArray, archive);
        QFETCH(qint64, cost);
        QFETCH(int, entries);
        QVERIFY(!archive.isEmpty());
        QVERIFY(archive.size() < cost);
        {
            const QuorinTest::ArchiveLimit l_Limit(cost);
            Entries l_Read;
            QVERIFY(ZipIO::readArchive(archive, l_Read));
            QCOMPARE(l_Read.size(), entries);
        }
        {
            const QuorinTest::ArchiveLimit l_Limit(cost - 1);
            Entries l_Read;
            ZipIO::ReadFailure l_Failure;
            QVERIFY(!ZipIO::readArchive(archive, l_Read, &l_Failure));
            QCOMPARE(int(l_Failure.kind), int(ZipIO::ReadFailure::ContentsTooLarge));
        }
    }

    // A name that holds what looks like a place for a value is logged as it is.
    void namesLoggedAsTheyAre()
    {
        const QByteArray l_Archive = writeInMemory({{"%1 %2.wav", QByteArray(300 * 1024, '\0')}});
        const QuorinTest::ArchiveLimit l_Limit(256 * 1024);
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("big %1.sb2"));
        QVERIFY(writeFile(l_Path, QByteArray(300 * 1024, 'x')));
        MessageCapture l_Log;
        Entries l_Read;
        QVERIFY(!ZipIO::read(l_Path, l_Read));
        QVERIFY(!ZipIO::readArchive(l_Archive, l_Read));
        QVERIFY2(l_Log.contains(QStringLiteral("big %1.sb2 is larger than 262144 bytes")),
                 qPrintable(l_Log.messages().join('\n')));
        QVERIFY2(l_Log.contains(QStringLiteral("entry \"%1 %2.wav\", unpacking to more than")),
                 qPrintable(l_Log.messages().join('\n')));
    }

    void missingFileFails()
    {
        Entries l_Read;
        QVERIFY(!ZipIO::read(QStringLiteral("/nonexistent/project.sb2"), l_Read));
        QVERIFY(l_Read.isEmpty());
    }

    void fixtureOpens_data()
    {
        QTest::addColumn<QString>("path");
        const QDir l_Dir(QuorinTest::fixturesDir() + QStringLiteral("/sb2"));
        const QStringList l_Files = l_Dir.entryList({QStringLiteral("*.sb2")}, QDir::Files, QDir::Name);
        QVERIFY2(l_Files.size() >= 25, qPrintable(l_Dir.path()));
        for (const QString& l_File : l_Files)
            QTest::newRow(qPrintable(l_File)) << l_Dir.filePath(l_File);
    }
    void fixtureOpens()
    {
        QFETCH(QString, path);
        Entries l_Read;
        QVERIFY(ZipIO::read(path, l_Read));
        QVERIFY(l_Read.size() >= 2);

        int l_Projects = 0;
        for (const ZipIO::FileEntry& l_Entry : l_Read) {
            QVERIFY(!l_Entry.name.isEmpty());
            if (!l_Entry.name.endsWith(QLatin1String("project.json")))
                continue;
            ++l_Projects;
            QJsonParseError l_Error;
            const QJsonDocument l_Doc = QJsonDocument::fromJson(l_Entry.data, &l_Error);
            QVERIFY2(l_Error.error == QJsonParseError::NoError, qPrintable(l_Error.errorString()));
            QVERIFY(l_Doc.object().contains(QStringLiteral("children")));
        }
        QCOMPARE(l_Projects, 1);
    }
};

QUORIN_TEST_MAIN(TestZipIO)
#include "tst_zipio.moc"

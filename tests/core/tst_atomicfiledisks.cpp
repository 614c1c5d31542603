// Saves on the file systems of a USB stick, which keep no modes, owners or ACL of their own, mounted
// for the user with fixed modes through their FUSE drivers (exFAT, FAT, NTFS), and on tmpfs: a new
// project saved, then saved over by another process of the user, leaves the file alone in its
// folder, holding the bytes of the last save. Skipped where the machine cannot make and mount such
// a disk (as root, with /dev/fuse, loop devices and the drivers of tools/install-deps.sh).
#include "SaveTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using QuorinTest::fileContents;

namespace {

const QString kFileName = QStringLiteral("lesson.sb2");
// Far beyond what making, mounting or unmounting a small disk takes on a busy machine.
constexpr int kToolWaitMs = 120000;
constexpr qint64 kDiskBytes = 32 * 1024 * 1024;

// The program, also where the administrator's folders are not on the path.
QString tool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}) : found;
}

// Runs the program to its end: empty where it succeeded, else why not. Its output goes to `output`.
QString run(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool(program), arguments);
    if (!process.waitForFinished(kToolWaitMs)) {
        process.kill();
        process.waitForFinished(kToolWaitMs);
        return QStringLiteral("%1 did not end: %2").arg(program, process.errorString());
    }
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (output)
        *output = said;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 %2 failed: %3").arg(program, arguments.join(QLatin1Char(' ')), said);
    return QString();
}

// A disk of the kind named, made in a file and mounted for nobody while the object lives.
class Disk
{
public:
    ~Disk()
    {
        if (!m_mountPoint.isEmpty())
            run(QStringLiteral("umount"), {m_mountPoint});
        if (!m_loop.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
    }

    // Empty where it is mounted at the mount point, else why not.
    QString mount(const QString& kind, const QString& image, const QString& mountPoint)
    {
        const QString owner = QStringLiteral("uid=%1,gid=%2").arg(QuorinTest::kNobody).arg(QuorinTest::kNoGroup);
        QString why;
        if (kind == QLatin1String("tmpfs"))
            why = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                QStringLiteral("size=4m,mode=0755,") + owner, QStringLiteral("tmpfs"), mountPoint});
        else if ((why = makeImage(kind, image)).isEmpty() && kind.startsWith(QLatin1String("exFAT")))
            why = mountExfat(kind, image, mountPoint, owner);
        else if (why.isEmpty() && kind == QLatin1String("FAT"))
            why = run(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+,allow_other,") + owner, image, mountPoint});
        else if (why.isEmpty() && kind == QLatin1String("NTFS"))
            why = run(QStringLiteral("ntfs-3g"), {QStringLiteral("-o"), owner + QStringLiteral(",umask=022"), image, mountPoint});
        if (why.isEmpty())
            m_mountPoint = mountPoint;
        return why;
    }

private:
    static QString makeImage(const QString& kind, const QString& image)
    {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(kDiskBytes))
            return QStringLiteral("no image at %1: %2").arg(image, file.errorString());
        file.close();
        if (kind.startsWith(QLatin1String("exFAT")))
            return run(QStringLiteral("mkfs.exfat"), {image});
        if (kind == QLatin1String("FAT"))
            return run(QStringLiteral("mkfs.fat"), {image});
        return run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-q"), QStringLiteral("-Q"), image});
    }

    // The exFAT driver mounts only a block device as root: the image is one through a loop device.
    QString mountExfat(const QString& kind, const QString& image, const QString& mountPoint, const QString& owner)
    {
        QString loop;
        if (const QString why = run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &loop); !why.isEmpty())
            return why;
        m_loop = loop;
        const QString modes = kind.endsWith(QLatin1String("dmask=077")) ? QStringLiteral(",dmask=077") : QStringLiteral(",umask=022");
        return run(QStringLiteral("mount.exfat-fuse"), {QStringLiteral("-o"), owner + modes, loop, mountPoint});
    }

    QString m_mountPoint;
    QString m_loop;
};

// Why the disk of that kind cannot be made and mounted here; empty where it can.
QString unavailable(const QString& kind)
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting a disk needs root");
    if (kind == QLatin1String("tmpfs"))
        return QString();
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        return QStringLiteral("/dev/fuse is missing");
    const QStringList tools = kind.startsWith(QLatin1String("exFAT"))
        ? QStringList{QStringLiteral("mkfs.exfat"), QStringLiteral("mount.exfat-fuse"), QStringLiteral("losetup")}
        : kind == QLatin1String("FAT") ? QStringList{QStringLiteral("mkfs.fat"), QStringLiteral("fusefat")}
                                       : QStringList{QStringLiteral("mkntfs"), QStringLiteral("ntfs-3g")};
    for (const QString& name : tools) {
        if (tool(name).isEmpty())
            return QStringLiteral("%1 is not installed (tools/install-deps.sh installs it)").arg(name);
    }
    return QString();
}

} // namespace

class TestAtomicFileDisks : public QObject
{
    Q_OBJECT

private slots:
    void newThenOverInAnotherProcess_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"exFAT, umask=022", "exFAT, dmask=077", "FAT", "NTFS", "tmpfs"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void newThenOverInAnotherProcess()
    {
        QFETCH(QString, kind);
        if (const QString why = unavailable(kind); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0711) == 0);
        const QString mountPoint = dir.filePath(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(mountPoint));
        Disk disk;
        if (const QString why = disk.mount(kind, dir.filePath(QStringLiteral("disk.img")), mountPoint); !why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no %1 disk here: %2").arg(kind, why)));
        const QString path = mountPoint + QLatin1Char('/') + kFileName;
        // Each save in a process of its own, as nobody, the user the disk is mounted for; the second
        // over the file the first wrote, as the editor saves it.
        for (const QByteArray& bytes : {QByteArray("first project"), QByteArray("saved over")}) {
            QStringList said;
            QVERIFY(QuorinTest::inEndedProcess(
                [&] {
                    if (!QuorinTest::becomeNobody())
                        return QStringList{QStringLiteral("not nobody")};
                    return QuorinTest::savedOver(path, bytes);
                },
                &said));
            QCOMPARE(said, (QStringList{QStringLiteral("saved"), QString(), QString()}));
            QCOMPARE(fileContents(path), bytes);
            // The drivers keep a file replaced while a handle of it was open (this test's read of
            // it among them) under a hidden name until they learn of its close.
            QCOMPARE(QuorinTest::entriesOnceReleased(mountPoint), QStringList{kFileName});
        }
    }
};

QUORIN_TEST_MAIN(TestAtomicFileDisks)
#include "tst_atomicfiledisks.moc"

// The tests' FUSE mount tells when it has let go of every file closed on it, also by a process that
// ended holding one: a file removed while open, kept under a hidden name until then, is gone once
// the wait returns, though each release takes the file system a while.
#include "PassthroughMount.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

class TestPassthroughMount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString why = PassthroughMount::unavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(!PassthroughMount::program().isEmpty(), "QUORIN_PASSTHROUGH_FS names no pass-through file system");
    }

    // A file removed while a handle holds it, which the file system keeps under a hidden name: one
    // that this process made and then closes; the last of many made and closed at once, removed
    // right after, whose release comes late (the kernel hands the file system a few releases at a
    // time, and lets other requests go first); one that another process opened and holds until it
    // is killed.
    void hiddenFilesGoneOnceReleased_data()
    {
        QTest::addColumn<int>("holder");
        QTest::newRow("made, then closed") << int(Holder::Closed);
        QTest::newRow("the last of many made and closed at once") << int(Holder::ManyClosed);
        QTest::newRow("opened by a process killed") << int(Holder::Killed);
    }
    void hiddenFilesGoneOnceReleased()
    {
        QFETCH(int, holder);
        QTemporaryDir dir;
        const QString backing = dir.filePath(QStringLiteral("backing"));
        const QString mountPoint = dir.filePath(QStringLiteral("mount"));
        QVERIFY(QDir().mkpath(backing) && QDir().mkpath(mountPoint));
        PassthroughMount mount;
        QString error;
        QVERIFY2(mount.mount(backing, mountPoint, PassthroughMount::SlowRelease, &error), qPrintable(error));
        const auto pathOf = [&mountPoint](int file) { return QFile::encodeName(mountPoint + QStringLiteral("/file%1").arg(file)); };
        // The files that stay, but the one removed.
        QStringList remaining;

        if (Holder(holder) == Holder::Killed) {
            QVERIFY(QuorinTest::writeFile(QFile::decodeName(pathOf(0)), "held"));
            int ready[2];
            QVERIFY(::pipe(ready) == 0);
            const pid_t child = ::fork();
            if (child == 0) {
                const int held = ::open(pathOf(0).constData(), O_RDONLY);
                ::_exit(held >= 0 && ::write(ready[1], "r", 1) == 1 && ::pause() != 0 ? 0 : 1);
            }
            ::close(ready[1]);
            char byte = 0;
            const bool opened = ::read(ready[0], &byte, 1) == 1;
            ::close(ready[0]);
            QVERIFY(child > 0 && opened);
            QCOMPARE(::unlink(pathOf(0).constData()), 0);
            QVERIFY2(hidesOne(mountPoint), qPrintable(entries(mountPoint).join(QLatin1Char(' '))));
            QCOMPARE(::kill(child, SIGKILL), 0);
            QCOMPARE(::waitpid(child, nullptr, 0), child);
        } else {
            // Far more than the kernel hands over to a FUSE file system at once (12 by default).
            const int count = Holder(holder) == Holder::ManyClosed ? 100 : 1;
            QVector<int> handles;
            for (int file = 0; file < count; ++file) {
                handles << ::open(pathOf(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                QVERIFY(handles.last() >= 0 && ::write(handles.last(), "made", 4) == 4);
            }
            if (count == 1) {
                QCOMPARE(::unlink(pathOf(0).constData()), 0);
                QVERIFY2(hidesOne(mountPoint), qPrintable(entries(mountPoint).join(QLatin1Char(' '))));
            }
            for (const int handle : qAsConst(handles))
                QCOMPARE(::close(handle), 0);
            if (count > 1)
                QCOMPARE(::unlink(pathOf(count - 1).constData()), 0);
            for (int file = 0; file < count - 1; ++file)
                remaining << QStringLiteral("file%1").arg(file);
        }
        QVERIFY2(mount.waitUntilReleased(&error), qPrintable(error));
        remaining.sort();
        QCOMPARE(entries(mountPoint), remaining);
        QCOMPARE(entries(backing), remaining);
    }

private:
    enum class Holder { Closed, ManyClosed, Killed };

    static bool hidesOne(const QString& folder)
    {
        const QStringList names = entries(folder);
        return names.size() == 1 && names.first().startsWith(QLatin1String(".fuse_hidden"));
    }
};

QUORIN_TEST_MAIN(TestPassthroughMount)
#include "tst_passthroughmount.moc"

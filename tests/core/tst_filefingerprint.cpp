// What a file was at one moment, and whether something else has taken its place since.
#include "TestSupport.h"

#include "core/FileFingerprint.h"

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestFileFingerprint : public QObject
{
    Q_OBJECT
private slots:
    // Something that is no regular file put in the file's place (a named pipe nobody writes
    // into, a socket, a folder) is there but cannot be read, as it is no regular file: it is not
    // the file printed before, and a save asks about it as about any change another program
    // makes, instead of taking the file for removed. It is never opened to wait on.
    // A file the user may write but not read cannot be printed, yet it is the file that was there,
    // with its rights: a save chosen to replace it keeps them. Another file of the same size and
    // time put in its place is not taken for it.
    void unreadableFileIsKnownAsThatFile()
    {
        if (::geteuid() != 0)
            QSKIP("reading as a user who may not read the file needs root");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString path = dir.filePath(QStringLiteral("lesson.sb2"));
        QVERIFY(QuorinTest::writeFile(path, "project"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0622) == 0);
        const FileIdentity file = FileIdentity::of(path);
        // The child prints the file, then the parent puts the look-alike in place, then the child
        // prints again.
        int printed[2];
        int ready[2];
        QVERIFY(::pipe(printed) == 0 && ::pipe(ready) == 0);
        const pid_t child = fork();
        if (child == 0) {
            ::close(ready[1]);
            ::close(printed[0]);
            const gid_t nogroup = 65534;
            if (::setgroups(1, &nogroup) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0)
                _exit(2);
            const FileFingerprint print = FileFingerprint::of(path);
            if (!print.exists() || print.readable() || !print.identity().sameFile(file))
                _exit(1);
            if (!print.rights().isValid() || print.rights().permissions() != 0622)
                _exit(5);
            if (!print.sameAs(FileFingerprint::of(path)))
                _exit(6);
            if (::write(printed[1], "p", 1) != 1)
                _exit(3);
            // The other file is put in place by the parent, as another user would.
            char go = 0;
            if (::read(ready[0], &go, 1) != 1)
                _exit(3);
            _exit(FileFingerprint::of(path).sameAs(print) ? 4 : 0);
        }
        ::close(ready[0]);
        ::close(printed[1]);
        char done = 0;
        QCOMPARE(::read(printed[0], &done, 1), ssize_t(1));
        ::close(printed[0]);
        // A look-alike: the same size and time of last modification, another file.
        const QString copy = dir.filePath(QStringLiteral("copy.sb2"));
        QVERIFY(QuorinTest::writeFile(copy, "PROJECT"));
        QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0622) == 0);
        struct stat old;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &old) == 0);
        const timespec times[2] = {old.st_atim, old.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0) == 0);
        QVERIFY(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0);
        QCOMPARE(::write(ready[1], "g", 1), ssize_t(1));
        ::close(ready[1]);
        int status = -1;
        QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void notAFileIsThereButUnreadable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("socket") << "socket";
        QTest::newRow("folder") << "folder";
    }
    void notAFileIsThereButUnreadable()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.sb2"));
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(QuorinTest::writeFile(path, "project"));
        const FileFingerprint before = FileFingerprint::of(path);
        QVERIFY(before.readable());

        QVERIFY(QFile::remove(path));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lesson.sb2")));
        else
            QVERIFY(QuorinTest::makeSpecialFile(path, kind));

        // Taken on a thread of its own: should it wait for a writer, the test ends it with one.
        auto taking = std::async(std::launch::async, [&path] { return FileFingerprint::of(path); });
        if (taking.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ::close(::open(name.constData(), O_WRONLY | O_NONBLOCK));
            taking.wait();
            QFAIL("the print waits for a writer of the named pipe");
        }
        const FileFingerprint now = taking.get();
        QVERIFY(now.exists());
        QVERIFY(!now.readable());
        QCOMPARE(now.readError(), FileFingerprint::tr("这不是一个普通文件"));
        QVERIFY(!now.sameAs(before));
        QVERIFY(!before.sameAs(now));
        QVERIFY(now.sameAs(FileFingerprint::of(path)));
    }
};

QUORIN_TEST_MAIN(TestFileFingerprint)
#include "tst_filefingerprint.moc"

/*
 * Runs a small file save, and three tiny signal jobs, under a system call tracer and checks what
 * the tracer lets through, kills or fails. The callback given to run hears of each call with its
 * index, counted from 1, and answers with a decision; it lives in the test, so it can fill the
 * test's locals. The loops give each index its own folder, so that one attempt leaves nothing to
 * the next. What a callback counted through SmallSave::changes is then compared with
 * SmallSave::stage, which reads the folder afterwards.
 */
#include "SyscallTracer.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The array's size includes its terminating zero, so write puts 6 bytes into the file and stage
// compares the same 6.
const char g_contents[] = "saved";

// A save in small steps of one system call each, into a folder it makes: the errno of the first
// step that fails, 0 when all went through.
class SmallSave
{
public:
    explicit SmallSave(const QString& folder)
        : m_folder(QFile::encodeName(folder))
        , m_temporary(QFile::encodeName(folder + QStringLiteral("/file.tmp")))
        , m_final(QFile::encodeName(folder + QStringLiteral("/file")))
    {
    }

    int operator()() const
    {
        if (mkdir(m_folder.constData(), 0700) != 0)
            return errno;
        // O_EXCL makes a file left by an earlier attempt an error, not something to write over.
        // Each attempt therefore needs a new folder, which mkdir demands as well.
        const int file = open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file < 0)
            return errno;
        if (write(file, g_contents, sizeof g_contents) < 0)
            return errno;
        if (fsync(file) != 0)
            return errno;
        if (close(file) != 0)
            return errno;
        if (rename(m_temporary.constData(), m_final.constData()) != 0)
            return errno;
        return 0;
    }

    // How far the save got, told by what stands in its folder: 0 nothing, 1 the folder, 2 the
    // temporary file empty, 3 written, 4 renamed to its name; -1 anything else.
    int stage() const
    {
        const QString temporary = QFile::decodeName(m_temporary);
        const QString final = QFile::decodeName(m_final);
        if (!QFileInfo::exists(QFile::decodeName(m_folder)))
            return 0;
        const QByteArray written(g_contents, sizeof g_contents);
        // Without the final name the save is at stage 3 at most. A folder that holds something
        // else in place of the temporary file gives -1, so it does not pass for stage 1.
        if (!QFileInfo::exists(final)) {
            if (!QFileInfo::exists(temporary))
                return QDir(QFile::decodeName(m_folder)).isEmpty() ? 1 : -1;
            const QByteArray bytes = QuorinTest::fileContents(temporary);
            return bytes.isEmpty() ? 2 : bytes == written ? 3 : -1;
        }
        // A rename takes the temporary name away, so a folder holding both names is no finished
        // save, even with the right contents.
        return !QFileInfo::exists(temporary) && QuorinTest::fileContents(final) == written ? 4 : -1;
    }

    // Whether a call moves the save a stage on.
    static bool changes(long number)
    {
        // The C library chooses which variant of a call it makes, so the variants stand side by
        // side. fsync and close are absent because they leave stage as it is: after mkdir, openat,
        // write, fsync and close the count is 3, as stage says.
        static const QStringList s_changing{"mkdir", "mkdirat", "open", "openat", "write", "rename", "renameat", "renameat2"};
        return s_changing.contains(SyscallTracer::nameOf(number));
    }

private:
    QByteArray m_folder;
    QByteArray m_temporary;
    QByteArray m_final;
};

// A handler can interrupt the code at any point; volatile sig_atomic_t is the type the language
// lets it write.
volatile sig_atomic_t g_caught = 0;

void catchSignal(int)
{
    g_caught = 1;
}

} // namespace

class TestSyscallTracer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString reason = SyscallTracer::unavailable();
        // A skip in initTestCase skips the tests of the class as well.
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
    }

    // Left alone, the work makes its calls from the first one of its own, in order, and ends as
    // it would untraced.
    void goesThroughEveryCall()
    {
        QTemporaryDir base;
        const SmallSave save(base.filePath(QStringLiteral("save")));
        QStringList names;
        const SyscallTracer::Outcome outcome = SyscallTracer::run(save, [&names](int, long number) {
            names.append(SyscallTracer::nameOf(number));
            return SyscallTracer::Decision{};
        });
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY(outcome.exited);
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(!outcome.killed);
        QCOMPARE(outcome.calls, names.size());
        QCOMPARE(save.stage(), 4);

        QVERIFY2(names.value(0).startsWith(QLatin1String("mkdir")), qPrintable(names.join(' ')));
        const QList<QStringList> steps{{"mkdir", "mkdirat"}, {"openat"}, {"write"}, {"fsync"}, {"close"},
                                       {"rename", "renameat", "renameat2"}, {"exit_group"}};
        // The steps must come in this order, but other calls may stand between them: a name that
        // is not the awaited one is passed over. step reaches 7 when exit_group is seen after the
        // rename.
        int step = 0;
        for (const QString& name : qAsConst(names)) {
            if (step < steps.size() && steps[step].contains(name))
                ++step;
        }
        QVERIFY2(step == steps.size(), qPrintable(names.join(' ')));
    }

    // Killed at the entry of each call in turn, the work has made every call before it and not
    // that one.
    void killedAtEachCall()
    {
        QTemporaryDir base;
        for (int at = 1;; ++at) {
            // The loop ends when a run outlives its index; this bound turns an endless one into a
            // failure.
            QVERIFY(at < 1000);
            const SmallSave save(base.filePath(QStringLiteral("save-%1").arg(at)));
            int expected = 0;
            const SyscallTracer::Outcome outcome = SyscallTracer::run(save, [at, &expected](int index, long number) {
                if (index == at)
                    return SyscallTracer::Decision{SyscallTracer::Action::Kill};
                // Counts the calls let through, not the one killed. With the calls mkdir, openat,
                // write and at = 3, expected is 2: the temporary file is there, but empty.
                expected += SmallSave::changes(number) ? 1 : 0;
                return SyscallTracer::Decision{};
            });
            QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
            if (!outcome.killed) {
                // Past the last call.
                QVERIFY(at > 7);
                QVERIFY(outcome.exited);
                QCOMPARE(outcome.exitCode, 0);
                // After n calls, at is n + 1 here. The seven steps looked for in
                // goesThroughEveryCall put n at 7 or more, hence the bound above.
                QCOMPARE(outcome.calls, at - 1);
                QCOMPARE(save.stage(), 4);
                break;
            }
            QVERIFY(!outcome.exited);
            QCOMPARE(outcome.signal, SIGKILL);
            // The killed call is counted too, though it leaves no trace in the folder.
            QCOMPARE(outcome.calls, at);
            QCOMPARE(save.stage(), expected);
        }
    }

    // Each call on files made to fail fails with the errno chosen, the work sees that errno, and
    // the call is not made.
    void failsEachFileCall()
    {
        QTemporaryDir base;
        const int errors[] = {EIO, ENOSPC, EACCES, EROFS, EDQUOT};
        QStringList failed;
        for (int at = 1;; ++at) {
            QVERIFY(at < 1000);
            const SmallSave save(base.filePath(QStringLiteral("save-%1").arg(at)));
            // Goes round the five errors as at grows: 1 takes ENOSPC, 4 takes EDQUOT, 5 takes EIO.
            const int error = errors[at % 5];
            int expected = 0;
            QString name;
            const SyscallTracer::Outcome outcome = SyscallTracer::run(save, [&](int index, long number) {
                if (index == at && SyscallTracer::actsOnFiles(number)) {
                    name = SyscallTracer::nameOf(number);
                    return SyscallTracer::Decision{SyscallTracer::Action::Fail, error};
                }
                // Calls after the failed one, such as exit_group, go through uncounted.
                if (index < at)
                    expected += SmallSave::changes(number) ? 1 : 0;
                return SyscallTracer::Decision{};
            });
            QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
            QVERIFY(outcome.exited);
            if (outcome.calls < at)
                break;
            // The call at this index was not one on files, so nothing failed and the save went
            // through.
            if (name.isEmpty()) {
                QCOMPARE(outcome.exitCode, 0);
                continue;
            }
            failed.append(name);
            // The errno that SmallSave returns becomes the exit code, which keeps 8 bits; these
            // errors fit.
            QCOMPARE(outcome.exitCode, error);
            QCOMPARE(save.stage(), expected);
        }
        for (const char* call : {"openat", "write", "fsync", "close"})
            QVERIFY2(failed.contains(call), qPrintable(failed.join(' ')));
        QVERIFY2(failed.contains("rename") || failed.contains("renameat") || failed.contains("renameat2"),
                 qPrintable(failed.join(' ')));
        QVERIFY2(failed.contains("mkdir") || failed.contains("mkdirat"), qPrintable(failed.join(' ')));
    }

    // Signals reach the work as untraced: a caught one runs its handler, a fatal one ends it, a
    // stopping one does not hold it.
    void passesSignalsOn()
    {
        const auto allGo = [](int, long) { return SyscallTracer::Decision{}; };
        SyscallTracer::Outcome outcome = SyscallTracer::run(
            [] {
                struct sigaction action = {};
                action.sa_handler = catchSignal;
                sigaction(SIGUSR1, &action, nullptr);
                // In a process with one thread, an unblocked signal sent to itself is delivered
                // before kill returns, so g_caught can be read at once.
                kill(getpid(), SIGUSR1);
                return g_caught ? 5 : 6;
            },
            allGo);
        QVERIFY(outcome.exited);
        QCOMPARE(outcome.exitCode, 5);

        outcome = SyscallTracer::run([] { return kill(getpid(), SIGTERM) == 0 ? 7 : 8; }, allGo);
        QVERIFY(!outcome.exited);
        QVERIFY(!outcome.killed);
        QCOMPARE(outcome.signal, SIGTERM);

        // SIGSTOP cannot be caught or ignored and nothing here sends SIGCONT, so exit code 9 shows
        // that the work was let go on.
        outcome = SyscallTracer::run([] { return kill(getpid(), SIGSTOP) == 0 ? 9 : 10; }, allGo);
        QVERIFY(outcome.exited);
        QCOMPARE(outcome.exitCode, 9);
    }

    void tellsCallsOnFiles()
    {
        for (const long number : {SYS_openat, SYS_renameat2, SYS_newfstatat, SYS_statx, SYS_fsync, SYS_close, SYS_unlinkat})
            QVERIFY2(SyscallTracer::actsOnFiles(number), qPrintable(SyscallTracer::nameOf(number)));
        // mmap does not count as a call on files, although it can map one. For 100000, which has
        // no name, nameOf gives the digits.
        for (const long number : {SYS_mmap, SYS_munmap, SYS_mprotect, SYS_brk, SYS_exit_group, 100000})
            QVERIFY2(!SyscallTracer::actsOnFiles(number), qPrintable(SyscallTracer::nameOf(number)));
        QCOMPARE(SyscallTracer::nameOf(SYS_openat), QStringLiteral("openat"));
        QCOMPARE(SyscallTracer::nameOf(SYS_renameat2), QStringLiteral("renameat2"));
        QCOMPARE(SyscallTracer::nameOf(100000), QStringLiteral("100000"));
    }
};

QUORIN_TEST_MAIN(TestSyscallTracer)
#include "tst_syscalltracer.moc"

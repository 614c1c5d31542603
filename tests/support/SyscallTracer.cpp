/*
 * Runs a piece of work in a forked child under ptrace and asks a callback at the entry of each
 * system call whether it goes on, fails or ends the child. The child stops itself before the work,
 * the parent sets the tracing options, and a loop then resumes it from stop to stop until it ends.
 * A failure is made in two halves: the call is skipped at its entry, and its result is written at
 * its exit. A table turns call numbers into names and tells which calls act on files.
 * unavailable() tries the whole mechanism on a harmless call.
 */
#include "SyscallTracer.h"

#include <cerrno>
#include <cstring>
#include <csignal>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct KnownCall
{
    long number;
    const char* name;
    // False also for some calls that take a descriptor, such as lseek, fcntl and mmap, so a test
    // that picks its calls by this does not see them.
    bool actsOnFiles;
};

// One word gives both number and name, so they cannot drift apart: QS_CALL(openat, true) becomes
// {SYS_openat, "openat", true}.
#define QS_CALL(name, files) {SYS_##name, #name, files}

// Each entry needs its SYS_ constant at compile time, so calls that other architectures lack must
// stay under the x86_64 condition. The order has no meaning to the search.
const KnownCall g_knownCalls[] = {
    // Files, folders and their status.
    QS_CALL(openat, true),        QS_CALL(close, true),          QS_CALL(read, true),
    QS_CALL(pread64, true),       QS_CALL(readv, true),          QS_CALL(preadv, true),
    QS_CALL(write, true),         QS_CALL(pwrite64, true),       QS_CALL(writev, true),
    QS_CALL(pwritev, true),       QS_CALL(fsync, true),          QS_CALL(fdatasync, true),
    QS_CALL(syncfs, true),        QS_CALL(sync_file_range, true), QS_CALL(ftruncate, true),
    QS_CALL(truncate, true),      QS_CALL(fallocate, true),      QS_CALL(copy_file_range, true),
    QS_CALL(sendfile, true),      QS_CALL(fstat, true),          QS_CALL(newfstatat, true),
    QS_CALL(statx, true),         QS_CALL(statfs, true),         QS_CALL(fstatfs, true),
    QS_CALL(faccessat, true),     QS_CALL(faccessat2, true),     QS_CALL(mkdirat, true),
    QS_CALL(linkat, true),        QS_CALL(symlinkat, true),      QS_CALL(renameat, true),
    QS_CALL(renameat2, true),     QS_CALL(unlinkat, true),       QS_CALL(readlinkat, true),
    QS_CALL(getdents64, true),    QS_CALL(fchmod, true),         QS_CALL(fchmodat, true),
    QS_CALL(fchown, true),        QS_CALL(fchownat, true),       QS_CALL(utimensat, true),
    QS_CALL(flock, true),         QS_CALL(setxattr, true),       QS_CALL(lsetxattr, true),
    QS_CALL(fsetxattr, true),     QS_CALL(getxattr, true),       QS_CALL(lgetxattr, true),
    QS_CALL(fgetxattr, true),     QS_CALL(listxattr, true),      QS_CALL(llistxattr, true),
    QS_CALL(flistxattr, true),    QS_CALL(removexattr, true),    QS_CALL(lremovexattr, true),
    QS_CALL(fremovexattr, true),
#if defined(__x86_64__)
    // The older calls that glibc still makes on x86_64 (mkdir(), rename(), unlink(), ...).
    QS_CALL(open, true),          QS_CALL(creat, true),          QS_CALL(stat, true),
    QS_CALL(lstat, true),         QS_CALL(access, true),         QS_CALL(mkdir, true),
    QS_CALL(rmdir, true),         QS_CALL(link, true),           QS_CALL(symlink, true),
    QS_CALL(rename, true),        QS_CALL(unlink, true),         QS_CALL(readlink, true),
    QS_CALL(chmod, true),         QS_CALL(chown, true),          QS_CALL(lchown, true),
    QS_CALL(getdents, true),      QS_CALL(dup2, false),          QS_CALL(pipe, false),
    QS_CALL(poll, false),         QS_CALL(select, false),        QS_CALL(fork, false),
    QS_CALL(arch_prctl, false),
#endif
    // Others met in the work, named for messages.
    QS_CALL(lseek, false),        QS_CALL(fcntl, false),         QS_CALL(ioctl, false),
    QS_CALL(dup, false),          QS_CALL(dup3, false),          QS_CALL(pipe2, false),
    QS_CALL(mmap, false),         QS_CALL(munmap, false),        QS_CALL(mprotect, false),
    QS_CALL(mremap, false),       QS_CALL(madvise, false),       QS_CALL(brk, false),
    QS_CALL(futex, false),        QS_CALL(getrandom, false),     QS_CALL(umask, false),
    QS_CALL(getpid, false),       QS_CALL(getppid, false),       QS_CALL(gettid, false),
    QS_CALL(getuid, false),       QS_CALL(geteuid, false),       QS_CALL(getgid, false),
    QS_CALL(getegid, false),      QS_CALL(uname, false),         QS_CALL(prlimit64, false),
    QS_CALL(kill, false),         QS_CALL(tgkill, false),        QS_CALL(rt_sigaction, false),
    QS_CALL(rt_sigprocmask, false), QS_CALL(rt_sigreturn, false), QS_CALL(sigaltstack, false),
    QS_CALL(clock_gettime, false), QS_CALL(clock_nanosleep, false), QS_CALL(nanosleep, false),
    QS_CALL(sched_yield, false),  QS_CALL(ppoll, false),         QS_CALL(pselect6, false),
    QS_CALL(clone, false),        QS_CALL(clone3, false),        QS_CALL(execve, false),
    QS_CALL(wait4, false),        QS_CALL(set_robust_list, false), QS_CALL(rseq, false),
    QS_CALL(exit, false),         QS_CALL(exit_group, false),
};

#undef QS_CALL

const KnownCall* knownCall(long number)
{
    for (const KnownCall& call : g_knownCalls) {
        if (call.number == number)
            return &call;
    }
    return nullptr;
}

QString systemError(const char* what, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(error)));
}

// Waits for the next change of the child, through the signals (SIGCHLD among them) that the test
// process catches.
bool waitFor(pid_t child, int* status)
{
    for (;;) {
        if (waitpid(child, status, 0) == child)
            return true;
        // Just an interrupted wait is repeated; for any other error errno is left for the caller's
        // message.
        if (errno != EINTR)
            return false;
    }
}

void killAndReap(pid_t child)
{
    kill(child, SIGKILL);
    int status = 0;
    // A traced child may still report a stop before its death, so waiting goes on until it has
    // really ended and leaves no zombie. A failed wait ends the loop too.
    while (waitFor(child, &status) && !WIFEXITED(status) && !WIFSIGNALED(status)) {
    }
}

#if defined(__x86_64__)
// At the entry of a call: the kernel skips a call of number -1, and its exit stop follows.
bool skipCall(pid_t child)
{
    user_regs_struct registers{};
    if (ptrace(PTRACE_GETREGS, child, nullptr, &registers) != 0)
        return false;
    // On x86_64 orig_rax holds the call number at the entry, while rax is kept for the result.
    registers.orig_rax = static_cast<unsigned long long>(-1);
    return ptrace(PTRACE_SETREGS, child, nullptr, &registers) == 0;
}

// At the exit of a call.
bool setResult(pid_t child, long result)
{
    user_regs_struct registers{};
    if (ptrace(PTRACE_GETREGS, child, nullptr, &registers) != 0)
        return false;
    // The kernel returns errors as negative numbers: with -25 here, the C library gives the child
    // -1 and sets errno to 25 (ENOTTY).
    registers.rax = static_cast<unsigned long long>(result);
    return ptrace(PTRACE_SETREGS, child, nullptr, &registers) == 0;
}
#else
bool skipCall(pid_t)
{
    // The caller builds its message from errno, so it is set although no system call was made.
    errno = ENOSYS;
    return false;
}

bool setResult(pid_t, long)
{
    errno = ENOSYS;
    return false;
}
#endif

QString probe()
{
#if !defined(__x86_64__)
    return QStringLiteral("system calls are made to fail on x86_64 only");
#else
    // getppid() does not fail by itself, so a child that ends with ENOTTY as its exit code proves
    // that both the skipping and the result took effect. The code, 25, fits the eight bits of an
    // exit status.
    const SyscallTracer::Outcome outcome = SyscallTracer::run(
        [] { return syscall(SYS_getppid) == -1 ? errno : 0; },
        [](int, long number) {
            if (number == SYS_getppid)
                return SyscallTracer::Decision{SyscallTracer::Action::Fail, ENOTTY};
            return SyscallTracer::Decision{};
        });
    if (!outcome.error.isEmpty())
        return outcome.error;
    if (!outcome.exited || outcome.exitCode != ENOTTY) {
        return QStringLiteral("a traced child whose getppid() was made to fail with %1 ended with %2 (signal %3)")
            .arg(ENOTTY)
            .arg(outcome.exitCode)
            .arg(outcome.signal);
    }
    return QString();
#endif
}

} // namespace

SyscallTracer::Outcome SyscallTracer::run(const std::function<int()>& work, const OnCall& onCall)
{
    Outcome outcome;
    // The child reports through it why it cannot be traced.
    int report[2];
    // Close-on-exec keeps the pipe out of any program the work starts.
    if (pipe2(report, O_CLOEXEC) != 0) {
        outcome.error = systemError("pipe2", errno);
        return outcome;
    }
    const pid_t child = fork();
    if (child < 0) {
        outcome.error = systemError("fork", errno);
        close(report[0]);
        close(report[1]);
        return outcome;
    }
    if (child == 0) {
        close(report[0]);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            const int error = errno;
            // So few bytes go into a pipe whole or not at all, so the parent reads either the
            // complete error or nothing.
            [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
            _exit(127);
        }
        close(report[1]);
        // The test process's handlers (QtTest's report of a crash) are not the work's: a signal
        // ends it as it would end a plain process.
        for (int number = 1; number < NSIG; ++number) {
            struct sigaction action;
            // Ignored signals stay ignored and default ones are left alone; just caught ones are
            // reset. SIGKILL and SIGSTOP cannot be caught, so they are passed over.
            if (sigaction(number, nullptr, &action) == 0 && action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN) {
                struct sigaction plain = {};
                plain.sa_handler = SIG_DFL;
                sigaction(number, &plain, nullptr);
            }
        }
        // kill() goes back to the work straight after the stop, with no call of its own left to
        // count: the work's first call is the first one counted.
        kill(getpid(), SIGSTOP);
        // The work's return value becomes the exit status, of which eight bits arrive: 256 would
        // read as 0. The call that _exit() makes is traced, counted and shown to the callback like
        // the others.
        _exit(work());
    }
    // Without this close, the read below would wait forever for a child that ended without a
    // report.
    close(report[1]);

    int status = 0;
    if (!waitFor(child, &status)) {
        outcome.error = systemError("waitpid", errno);
        close(report[0]);
        killAndReap(child);
        return outcome;
    }
    // The stop the child gives itself is the one expected here. Anything else means that tracing
    // did not begin or that the child ended early, and the pipe tells the two apart.
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != SIGSTOP) {
        int error = 0;
        if (read(report[0], &error, sizeof error) == sizeof error)
            outcome.error = systemError("ptrace(PTRACE_TRACEME)", error);
        else
            outcome.error = QStringLiteral("the traced child ended before its first stop (status %1)").arg(status);
        close(report[0]);
        // A child that has ended was already reaped by the wait above, and its process id may
        // belong to another by now, so just a stopped one is killed.
        if (WIFSTOPPED(status))
            killAndReap(child);
        return outcome;
    }
    close(report[0]);
    // Set while the child is stopped, before the first resume. The first option marks system call
    // stops so that they differ from signals; the second kills the child if the test process ends.
    if (ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(long(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL))) != 0) {
        outcome.error = systemError("ptrace(PTRACE_SETOPTIONS)", errno);
        killAndReap(child);
        return outcome;
    }

    // The error text is made before the child is killed, as killing and reaping may change errno.
    // The outcome keeps the number of calls counted so far.
    const auto giveUp = [&outcome, child](const char* what) {
        outcome.error = systemError(what, errno);
        killAndReap(child);
        return outcome;
    };
    long signalToPass = 0;
    // Set from the entry of a call that is to fail until its exit stop, where the result is
    // replaced.
    bool failing = false;
    int failure = 0;
    for (;;) {
        // Resumes the child up to its next system call entry or exit, or a signal, and delivers
        // the signal held back from the last stop; 0 delivers none.
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(signalToPass)) != 0)
            return giveUp("ptrace(PTRACE_SYSCALL)");
        // Cleared at once, so that a signal is delivered a single time.
        signalToPass = 0;
        if (!waitFor(child, &status))
            return giveUp("waitpid");
        if (WIFEXITED(status)) {
            outcome.exited = true;
            outcome.exitCode = WEXITSTATUS(status);
            return outcome;
        }
        if (WIFSIGNALED(status)) {
            outcome.signal = WTERMSIG(status);
            return outcome;
        }
        // A system call stop reads as 5 | 128 = 133, thanks to the option set above; a plain
        // SIGTRAP, 5, is a signal like the others.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // A signal for the child, passed on; a stop of the whole child on a stopping signal
            // has no signal information, and it goes on.
            siginfo_t info;
            if (ptrace(PTRACE_GETSIGINFO, child, nullptr, &info) == 0)
                signalToPass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info call;
        memset(&call, 0, sizeof call);
        // The request returns how many bytes the kernel had to give, so zero counts as a failure
        // as well.
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof call), &call) <= 0)
            return giveUp("ptrace(PTRACE_GET_SYSCALL_INFO)");
        if (call.op == PTRACE_SYSCALL_INFO_EXIT) {
            // The skipped call has left the kernel's own result by now; writing over it earlier
            // would be lost. With ENOSPC (28) chosen, the child gets -28.
            if (failing && !setResult(child, -failure))
                return giveUp("ptrace(PTRACE_SETREGS)");
            failing = false;
            continue;
        }
        if (call.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        // Counted at the entry alone, so each call counts once, and the first has number 1.
        const Decision decision = onCall(++outcome.calls, static_cast<long>(call.entry.nr));
        // At its entry a call has done nothing yet. Killed at call 3, the child leaves the effects
        // of calls 1 and 2, and calls reads 3.
        if (decision.action == Action::Kill) {
            killAndReap(child);
            outcome.killed = true;
            outcome.signal = SIGKILL;
            return outcome;
        }
        if (decision.action == Action::Fail) {
            if (!skipCall(child))
                return giveUp("ptrace(PTRACE_SETREGS)");
            // The loop resumes the child next; the stop that follows for this call is its exit,
            // where the failure is filled in.
            failing = true;
            failure = decision.error;
        }
    }
}

QString SyscallTracer::unavailable()
{
    // The probe forks a child, so it runs on the first request and its answer is kept for the rest
    // of the process.
    static const QString reason = probe();
    return reason;
}

QString SyscallTracer::nameOf(long number)
{
    const KnownCall* call = knownCall(number);
    // A call that the table lacks is shown by its number, so a message can still tell which it
    // was.
    return call ? QLatin1String(call->name) : QString::number(number);
}

bool SyscallTracer::actsOnFiles(long number)
{
    const KnownCall* call = knownCall(number);
    // A call that the table lacks counts as not acting on files, so a new file call must be added
    // there before tests can pick it out.
    return call && call->actsOnFiles;
}

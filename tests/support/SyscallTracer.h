#pragma once

#include <QString>

#include <functional>

// Runs a piece of work in a child process that stops at the entry of every system call it makes,
// so that a test can kill it there, or make that call fail, as a crash or a failing disk would,
// with no hook in the code under test. Linux ptrace; failing a call needs x86_64.
//
// The work runs in a fork of the test process, which may have threads: it must be plain code,
// system calls and the code under test (files, QFile, QSaveFile), with no GUI, no event loop, no
// threads and no QtTest checks; its result is its exit code (0..255). Only its own thread is
// traced, not threads or processes it starts, and the parent waits in run() meanwhile: the work
// must not wait on the test process. Signals that the test process catches take their default
// action in the work.
class SyscallTracer
{
public:
    enum class Action { Go, Kill, Fail };
    struct Decision
    {
        Action action = Action::Go;
        // For Fail: the errno the call fails with (it returns -1); the call is not made.
        int error = 0;
    };
    // Called in the parent, with the child stopped at the entry of its index-th system call
    // (from 1, counted from the start of the work), of the given number (SYS_xxx).
    using OnCall = std::function<Decision(int index, long number)>;
    struct Outcome
    {
        bool exited = false;  // the work returned (or called exit) ...
        int exitCode = -1;    // ... with this code
        bool killed = false;  // killed at a call, as OnCall said
        int signal = 0;       // the signal that ended the child (SIGKILL when killed), 0 otherwise
        int calls = 0;        // the system calls the work entered: the one it was killed at, exit_group too
        QString error;        // why the work could not be run traced; empty when it was
    };

    // Forks; the child runs the work and _exit()s with its result; returns once the child is gone.
    static Outcome run(const std::function<int()>& work, const OnCall& onCall);
    // Whether this machine lets a process trace its child and fail its calls (empty), or why not
    // (for QSKIP). A tiny traced child tells, once.
    static QString unavailable();
    // The name of the system call, for messages: "openat", "renameat2", ...; the number for calls
    // not listed.
    static QString nameOf(long number);
    // Whether the call acts on files, folders or their status (opens, reads, writes, syncs,
    // renames, links, removes, stats, permission and owner changes, extended attributes, locks,
    // close): the ones a test makes fail. Never memory calls (mmap, brk, ...), whose failure
    // would crash the work itself.
    static bool actsOnFiles(long number);
};

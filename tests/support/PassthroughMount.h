#pragma once

#include <QFlags>
#include <QProcess>
#include <QString>

// The tests' pass-through FUSE file system (tests/core/passthrough_fs.cpp, the program that
// QUORIN_PASSTHROUGH_FS names) mounted over a folder, mirroring another, while the object lives.
// The program runs in the foreground as a child of the test; the mount is taken down
// (fusermount3 -u) when the object goes, also when the test fails on the way.
class PassthroughMount
{
public:
    // What the file system does otherwise than libfuse's defaults and the backing folder do:
    // RefuseRenameFlags refuses renames with flags (no replace, exchange), as file systems that
    // know none do; BackingInodes shows the backing files' inode numbers (libfuse's use_ino), so
    // that the names of one file show one number, where libfuse numbers each name on its own;
    // EmptyLinks shows every link with an empty target. The rest stand in for file systems that keep
    // no modes, owners or ACL of their own, mounted with fixed modes: FixedModes shows every folder
    // 0755 and every file 0644 (0700 and 0600 with PrivateModes), gives no file another owner or
    // group and keeps no ACL; a change of mode does nothing: said done but where it asks for a
    // set-user-id, set-group-id or sticky bit, refused then (EPERM), as by exFAT; with
    // ModeChangesIgnored, always said done, as by NTFS; with NoChmod, answered as no such call
    // (ENOSYS), as by FAT. CreatedReadsZeros shows zeros through the handle that made a file, as a
    // FAT driver does until it is closed. AclReadFails answers every read of an access ACL with an
    // I/O error. SlowRelease lets each release of a closed file take a while (50 ms) before libfuse
    // forgets its handle and removes a file hidden for it, as on a busy machine.
    enum Option {
        RefuseRenameFlags = 0x1,
        BackingInodes = 0x2,
        EmptyLinks = 0x4,
        FixedModes = 0x8,
        PrivateModes = 0x10,
        ModeChangesIgnored = 0x20,
        NoChmod = 0x40,
        CreatedReadsZeros = 0x80,
        AclReadFails = 0x100,
        SlowRelease = 0x200,
    };
    Q_DECLARE_FLAGS(Options, Option)

    PassthroughMount() = default;
    ~PassthroughMount();
    PassthroughMount(const PassthroughMount&) = delete;
    PassthroughMount& operator=(const PassthroughMount&) = delete;

    // Why no FUSE file system can be mounted here (not root, no /dev/fuse, no fusermount3); empty
    // where one can.
    static QString unavailable();
    // The program; empty where QUORIN_PASSTHROUGH_FS names none that exists.
    static QString program();

    // Mounts the backing folder at the mount point and waits until the mount is listed; false with
    // the reason when it does not come up.
    bool mount(const QString& backing, const QString& mountPoint, Options options, QString* error = nullptr);
    // Unmounts and waits for the program to end; false with the reason when the mount stays.
    bool unmount(QString* error = nullptr);
    // Waits until no file is open on the mount: the kernel tells the file system of a close a
    // moment after it, also after the process that closed has ended, and a file removed meanwhile
    // stays under a hidden name until then. Once this returns true, every handle closed before has
    // been released and such files are gone. False with the reason when that does not come.
    bool waitUntilReleased(QString* error = nullptr) const;

private:
    // Whether the mount point is listed among the process's mounts.
    bool isMounted() const;

    // A process that ends with the test, also when the test is killed at its time limit.
    class BoundProcess : public QProcess
    {
    protected:
        void setupChildProcess() override;
    };

    BoundProcess m_process;
    // The mount point's canonical path, as the mount table lists it.
    QString m_mountPoint;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PassthroughMount::Options)

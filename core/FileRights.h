#pragma once

#include "core/AccessList.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// Who may do what with a file: its owner and group, its read, write and execute bits and its
// access ACL, as read at one moment. A file written to replace another is given no more than the
// file it replaces and the file its document last read or wrote gave, so that a save hands
// nobody a right that those files did not.
class FileRights
{
public:
    // The rights of the file open at the handle. The handle may be one opened for the file's path
    // alone: the ACL is read without reading the file, as a saver who may write a file but not
    // read it must. Invalid when they cannot be read, readError() then telling why. Without
    // p_WithAccess, what this process may do with it is not asked (ownAccess() is none), for
    // rights that are only compared.
    static FileRights of(int p_Handle, bool p_WithAccess = true);
    // The same for a handle on the file at p_Name in the folder open at p_Folder. Where the system
    // cannot name a handle (no /proc), the file is asked about at that name while it leads to the
    // handle's file: what this process may do, and, where the handle is one for the path alone,
    // the ACL through a handle opened there for reading (only on a regular file or a folder;
    // EAGAIN where another file stands at the name by then). Without the folder and the name, or
    // where another file stands there, what this process may do is told by the status and the ACL.
    static FileRights of(int p_Handle, int p_Folder, const QByteArray& p_Name, bool p_WithAccess = true);
    // As far as a file's status tells them: its owner, group and bits, without an ACL; what this
    // process may do is told by the bits.
    static FileRights ofStatus(quint32 p_Owner, quint32 p_Group, quint32 p_Mode);

    // Read: false for rights never read (unknown), and for rights that could not be read.
    bool isValid() const { return m_valid; }
    // Why of() could not read them (the status, the ACL or what this process may do): 0 where it
    // did, and for rights never read.
    int readError() const { return m_readError; }
    quint32 owner() const { return m_owner; }
    quint32 group() const { return m_group; }
    // Read, write and execute bits, and the set-user-id, set-group-id and sticky bits.
    quint32 permissions() const { return m_permissions; }
    // The extended access ACL as text with numeric ids; empty where the bits say all.
    QByteArray acl() const { return m_acl; }
    // Each right this process may ask for by itself (read 4, write 2, execute 1), as it was read.
    quint32 ownAccess() const { return m_ownAccess; }

    // The same owner, group, bits and ACL.
    bool operator==(const FileRights& p_Other) const;
    bool operator!=(const FileRights& p_Other) const { return !(*this == p_Other); }

    // Gives the file open at the handle the rights that both `p_Own` (the file the document last
    // read or wrote) and `p_Replaced` (the file it replaces) give, as far as this process may:
    // never a set-user-id, set-group-id or sticky bit. Where both are alike, their rights
    // exactly. The owner and the group are kept where both files agree on them and this process
    // may give them (the owner as root only, the group as root or a member); otherwise the file
    // is the saver's, or in the group it was made in, and nobody else gains: the former owner
    // and group, and every named user and group, keep no more than both gave them, through
    // named entries of the ACL where the file system keeps one; the saver keeps what it could do
    // with both. p_pGiven receives what the file holds then, and p_pNarrower whether that lets
    // anybody do less than `p_Replaced` did. 0, or the error that left the file with rights no
    // greater than those.
    static int give(int p_Handle, const FileRights& p_Own, const FileRights& p_Replaced, FileRights* p_pGiven,
                    bool* p_pNarrower);

    // Makes the folder open at the handle its owner's alone (its set-group-id bit kept, so that
    // files made in it take the folder's group as they would beside it): mode 0700, no ACL entry,
    // no default ACL. 0, or the error.
    static int makeFolderPrivate(int p_Folder);
    // Gives the folder at p_Name in the folder open at p_Parent the owner's rights of p_Made, the
    // mode it was made with, where a default ACL of p_Parent left its owner without the right to
    // read it: through a handle that needs no right on it, and only while it shows as made so, the
    // saver's, sticky, with no bits beyond p_Made (its set-group-id bit aside). 0; EACCES where it is
    // no such folder; ENOSYS where the system offers no way to change a mode through such a handle
    // (no /proc, before Linux 6.6); or the error.
    static int giveOwnerRights(int p_Parent, const QByteArray& p_Name, quint32 p_Made);
    // Makes the file open at the handle its owner's alone: mode 0600, no ACL entry. 0, or the error.
    static int makeFilePrivate(int p_File);
    // Gives the file open at p_File, made with the create mode 0666 elsewhere, the access ACL
    // that the default ACL of the folder open at p_Folder gives a file made in it; nothing
    // where that folder has none, or its file system keeps no ACL. 0, or the error (one that
    // keepsNoAcl() where only the file's file system refuses it). p_pOthersGiven receives whether
    // that ACL gives anybody but the file's owner any right.
    static int giveFolderDefault(int p_Folder, int p_File, bool* p_pOthersGiven);

    // Whether an ACL call failed as the file system keeps no ACL, or the system offers no such
    // call: the only failures that let a file go without its ACL. Any other (an I/O error, a full
    // disk or quota, a read-only file system, a refusal) is the file's error.
    static bool keepsNoAcl(int p_Error);
    // Whether a change of a file's mode that this process may make failed as the file system
    // keeps no modes (FAT through a FUSE driver answers that it has no such call): every file there
    // shows the mode the file system was mounted with.
    static bool keepsNoModes(int p_Error);

    // Called while set before an ACL is written, as tests do to stand in for a file system that
    // refuses it: 0 to go on, or the error to fail with.
    using RefusalHook = std::function<int()>;
    static void setRefusalHook(RefusalHook p_Hook);

private:
    // 0, or the error the refusal hook gives an ACL write.
    static int refusedAclWrite();
    // The platform's part. The extended access ACL of the file open at the handle (at p_Name in
    // the folder open at p_Folder, where that is not -1) as text, empty where there is none or the
    // file system keeps none: 0, or the error.
    static int readAcl(int p_Handle, int p_Folder, const QByteArray& p_Name, QByteArray* p_pAcl);
    // Sets the access ACL of the file open at the handle: the text given, or, empty, the one the
    // bits make (which drops any other). 0, or the error; one that keepsNoAcl() where the file
    // system keeps none.
    static int writeAcl(int p_Handle, const QByteArray& p_Acl, quint32 p_Permissions);
    // The requests this process may make of the file open at the handle (at p_Name in the folder
    // open at p_Folder, where that is not -1): 0, the error that kept the system from telling, or
    // kNotAsked where the system offers no way to ask of that handle.
    static int accessTo(int p_Handle, int p_Folder, const QByteArray& p_Name, AccessRequests* p_pGranted);
    static constexpr int kNotAsked = -1;

    bool m_valid = false;
    int m_readError = 0;
    quint32 m_owner = 0;
    quint32 m_group = 0;
    quint32 m_permissions = 0;
    QByteArray m_acl;
    quint32 m_ownAccess = 0;
    // Each request as a whole: a process may be granted reading and writing apart, not together.
    AccessRequests m_ownRequests;
};

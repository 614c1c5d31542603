#pragma once

#include <QByteArray>
#include <QtGlobal>

// Who may do what with a file: its owner and group, its read, write and execute bits and its
// access ACL, as read at one moment. A file written to replace another is given the old one's, so
// that a save hands nobody rights that the file did not give.
class FileRights
{
public:
    // The rights of the file open at the handle. The handle may be one opened for the file's path
    // alone: the ACL is read without reading the file, as a saver who may write a file but not
    // read it must. Invalid when they cannot be read.
    static FileRights of(int p_Handle);

    bool isValid() const { return m_valid; }
    quint32 owner() const { return m_owner; }
    quint32 group() const { return m_group; }
    // Read, write and execute bits, and the set-user-id, set-group-id and sticky bits.
    quint32 permissions() const { return m_permissions; }
    // The extended access ACL as text with numeric ids; empty where the bits say all.
    QByteArray acl() const { return m_acl; }
    // What this process may do with the file (read 4, write 2, execute 1), as it was read.
    quint32 ownAccess() const { return m_ownAccess; }

    bool operator==(const FileRights& p_Other) const;
    bool operator!=(const FileRights& p_Other) const { return !(*this == p_Other); }

    // Gives the file open at the handle these rights as far as this process may: the owner as
    // root only, the group where the process is a member of it, the bits and the ACL exactly, never
    // a set-user-id, set-group-id or sticky bit. Where the owner cannot be given, the file is the
    // saver's, with no more than the owner had and the saver might do. Where the group cannot be
    // given, its members gain nothing: the group gets no rights, and others no more than the group
    // had. Where the ACL cannot be given, the owner's bits alone. p_pGiven receives what the file
    // holds then, and p_pExact whether that is all of these; 0, or the error that left the file
    // without rights no greater than these.
    int giveTo(int p_Handle, FileRights* p_pGiven, bool* p_pExact) const;

private:
    // The platform's part. The extended access ACL of the file open at the handle as text, empty
    // where there is none or the file system keeps none: 0, or the error.
    static int readAcl(int p_Handle, QByteArray* p_pAcl);
    // Sets the access ACL of the file open at the handle: the text given, or, empty, the one the
    // bits make (which drops any other). 0, or the error; ENOTSUP where the file system keeps none.
    static int writeAcl(int p_Handle, const QByteArray& p_Acl, quint32 p_Permissions);
    // The ACL with no rights for the file's group, and for others none that the group lacked;
    // empty when it cannot be made.
    static QByteArray withoutGroupRights(const QByteArray& p_Acl);
    // The ACL with the owner's rights these (read 4, write 2, execute 1); empty when it cannot be
    // made.
    static QByteArray withOwnerRights(const QByteArray& p_Acl, quint32 p_Rights);
    // What this process may do with the file open at the handle (read 4, write 2, execute 1).
    static quint32 accessTo(int p_Handle);

    bool m_valid = false;
    quint32 m_owner = 0;
    quint32 m_group = 0;
    quint32 m_permissions = 0;
    QByteArray m_acl;
    quint32 m_ownAccess = 0;
};

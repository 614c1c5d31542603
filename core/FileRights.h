#pragma once

#include <QString>

// Who may do what with a file: its owner and group, its read, write and execute bits and its
// access ACL. A file written to replace another is given the old one's, so that a save hands
// nobody rights that the file did not give.
class FileRights
{
public:
    // Gives the file open at the handle what the file at p_From gives: its owner and group as far
    // as this process may set them (the owner as root only, the group where it is a member of
    // it), its read, write and execute bits and its access ACL exactly, and never a set-user-id,
    // set-group-id or sticky bit. Where the old group cannot be given, the group's bits are
    // cleared rather than handed to the group the file has. False, with the reason in the log,
    // when not all of it could be given.
    static bool carryOver(const QString& p_From, int p_Handle, const QString& p_HandlePath);

private:
    // The platform's part: the permission bits and the access ACL of the file open at p_Source
    // given to the file open at p_Handle. 0, or the error.
    static int copyPermissions(int p_Source, const QString& p_SourcePath, int p_Handle, const QString& p_HandlePath);
};

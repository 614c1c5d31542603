#include "core/FileRights.h"

#include <QFile>

#include <cerrno>

#include <acl/libacl.h>

int FileRights::copyPermissions(int p_Source, const QString& p_SourcePath, int p_Handle, const QString& p_HandlePath)
{
    // The access ACL exactly, or the permission bits where the file system has no ACLs.
    return perm_copy_fd(QFile::encodeName(p_SourcePath).constData(), p_Source,
                        QFile::encodeName(p_HandlePath).constData(), p_Handle, nullptr)
            == 0
        ? 0
        : errno;
}

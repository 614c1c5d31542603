/*
 * Checks that a path is a folder where files can be created, which takes search rights besides
 * write rights.
 */
#include "core/MacosProxy.h"

#include <QFileInfo>

bool MacosProxy::isWritableFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable() && info.isExecutable();
}

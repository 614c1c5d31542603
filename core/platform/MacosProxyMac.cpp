#include "core/MacosProxy.h"

#include "core/Log.h"

#include <QByteArray>
#include <QFileInfo>

#include <Security/Authorization.h>
#include <Security/AuthorizationTags.h>

#include <cstdio>
#include <functional>
#include <syslog.h>
#include <unistd.h>
#include <vector>

namespace {

void logFailure(const char* what, OSStatus status)
{
    const QByteArray line = QByteArray(what) + ": " + QByteArray::number(static_cast<int>(status));
    syslog(LOG_ERR, "%s", line.constData());
    WRITE_LOG(1, QString::fromUtf8(line));
}

// Asks for the administrator right (the system prompts the user here) and runs the steps with
// it. The authorization is freed, its rights destroyed, whatever happens.
bool withAdministratorRights(const std::function<bool(AuthorizationRef)>& steps)
{
    AuthorizationRef authorization = nullptr;
    OSStatus status =
        AuthorizationCreate(nullptr, kAuthorizationEmptyEnvironment, kAuthorizationFlagDefaults, &authorization);
    if (status != errAuthorizationSuccess) {
        logFailure("Error Creating Initial Authorization", status);
        return false;
    }

    AuthorizationItem right = {kAuthorizationRightExecute, 0, nullptr, 0};
    AuthorizationRights rights = {1, &right};
    const AuthorizationFlags flags =
        kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights | kAuthorizationFlagPreAuthorize;
    status = AuthorizationCopyRights(authorization, &rights, kAuthorizationEmptyEnvironment, flags, nullptr);

    bool result = false;
    if (status != errAuthorizationSuccess)
        logFailure("Copy Rights Unsuccessful", status);
    else
        result = steps(authorization);
    AuthorizationFree(authorization, kAuthorizationFlagDestroyRights);
    return result;
}

// Runs the tool and waits for it: its communication pipe reaches its end when the tool exits.
// The tool's exit status cannot be read through this interface; callers check the outcome.
bool runTool(AuthorizationRef authorization, const QString& tool, const QStringList& args)
{
    std::vector<QByteArray> encoded;
    encoded.reserve(static_cast<size_t>(args.size()));
    for (const QString& arg : args)
        encoded.push_back(arg.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& arg : encoded)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const QByteArray toolPath = tool.toUtf8();

    FILE* pipe = nullptr;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
    const OSStatus status = AuthorizationExecuteWithPrivileges(authorization, toolPath.constData(),
                                                               kAuthorizationFlagDefaults, argv.data(), &pipe);
#pragma clang diagnostic pop
    if (status != errAuthorizationSuccess) {
        logFailure("Error", status);
        return false;
    }
    if (pipe) {
        char buffer[256];
        while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
        }
        std::fclose(pipe);
    }
    return true;
}

} // namespace

bool MacosProxy::ElevatedPrivilegesCall(const QString& tool, const QStringList& args)
{
    return withAdministratorRights([&](AuthorizationRef authorization) { return runTool(authorization, tool, args); });
}

bool MacosProxy::mkDir(const QString& dir)
{
    const QString path = QFileInfo(dir).absoluteFilePath();
    if (isWritableFolder(path))
        return true;
    if (QFileInfo::exists(path)) {
        WRITE_LOG(1, QStringLiteral("MacosProxy::mkDir: %1 exists and is not a writable folder").arg(path));
        return false;
    }

    // The first missing folder of the path: it and everything created below it go to the user,
    // since the tool creates them as the administrator.
    QString top = path;
    for (QString parent = QFileInfo(top).absolutePath(); parent != top && !QFileInfo::exists(parent);
         parent = QFileInfo(top).absolutePath())
        top = parent;
    const QString owner = QStringLiteral("%1:%2").arg(getuid()).arg(getgid());

    withAdministratorRights([&](AuthorizationRef authorization) {
        return runTool(authorization, QStringLiteral("/bin/mkdir"), {QStringLiteral("-p"), QStringLiteral("-m=u+rwx"), path})
               && runTool(authorization, QStringLiteral("/usr/sbin/chown"), {QStringLiteral("-R"), owner, top});
    });

    const bool usable = isWritableFolder(path);
    if (!usable)
        WRITE_LOG(1, QStringLiteral("MacosProxy::mkDir: %1 is not a writable folder").arg(path));
    return usable;
}

#pragma once

// What every benchmark sets up before it measures: the offscreen platform, quiet debug output,
// the resources, a sandbox folder and the tables that blocks are built from.
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/Specs.h"
#include "core/CSS.h"
#include "core/Resources.h"
#include "core/SandBox.h"
#include "blocks/BlockIO.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdio>
#include <memory>

namespace Bench {

// Before the application object: the offscreen platform unless one is set.
inline void preparePlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Debug and info lines would swamp the figures; warnings still show.
inline void dropDebugOutput(QtMsgType p_Type, const QMessageLogContext&, const QString& p_Message)
{
    if (p_Type != QtDebugMsg && p_Type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(p_Message));
}

// Peak resident memory since the last reset, in MiB.
inline void resetPeakMemory()
{
    QFile l_Clear(QStringLiteral("/proc/self/clear_refs"));
    if (l_Clear.open(QIODevice::WriteOnly))
        l_Clear.write("5");
}

// A memory figure of this process's status ("VmHWM:", "RssAnon:" ...) in MiB; 0 when unknown.
inline double statusMiB(const QByteArray& p_Key)
{
    QFile l_Status(QStringLiteral("/proc/self/status"));
    if (!l_Status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l_Line : l_Status.readAll().split('\n')) {
        if (l_Line.startsWith(p_Key))
            return l_Line.mid(p_Key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

inline double peakMemoryMiB()
{
    return statusMiB("VmHWM:");
}

// After the application object; SandBoxPath points into m_dir while it lives.
class Environment
{
public:
    Environment()
    {
        qInstallMessageHandler(dropDebugOutput);
        initResources();
        SandBoxPath = m_dir.path();
        CSS::initialize();
        m_specs = std::make_unique<Specs>();
        m_blockIO = std::make_unique<BlockIO>(nullptr);
        scratch::BlockMenus::initialize();
        BlockArgLimiter::initialize();
    }

    QTemporaryDir m_dir;

private:
    std::unique_ptr<Specs> m_specs;
    std::unique_ptr<BlockIO> m_blockIO;
};

} // namespace Bench

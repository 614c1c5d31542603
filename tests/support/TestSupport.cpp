#include "TestSupport.h"

#include "app/CSS.h"
#include "app/Resources.h"
#include "app/SandBox.h"

#include <QDir>

namespace QuorinTest {

namespace {
std::unique_ptr<QTemporaryDir> s_runtimeDir;
std::unique_ptr<QTemporaryDir> s_sandboxDir;
} // namespace

void prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    s_runtimeDir = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(s_runtimeDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", s_runtimeDir->path().toLocal8Bit());
}

void initApplication()
{
    initResources();
    s_sandboxDir = std::make_unique<QTemporaryDir>();
    SandBoxPath = s_sandboxDir->path();
    CSS::initialize();
}

SandboxScope::SandboxScope()
    : m_previous(SandBoxPath)
{
    SandBoxPath = m_dir.path();
}

SandboxScope::~SandboxScope()
{
    SandBoxPath = m_previous;
}

QString sourceDir()
{
    return qEnvironmentVariable("QUORIN_SOURCE_DIR", QDir::currentPath());
}

QString fixturesDir()
{
    return qEnvironmentVariable("QUORIN_FIXTURES_DIR", sourceDir() + QStringLiteral("/tests/fixtures"));
}

} // namespace QuorinTest

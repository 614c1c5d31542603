#include "TestSupport.h"

#include "LinkTestSupport.h"
#include "core/CSS.h"
#include "core/Resources.h"
#include "core/SandBox.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>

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
    installLoopbackLinkSettings(s_runtimeDir->path());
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

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_previous);
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_previous;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

QByteArray json(const char* text)
{
    return QByteArray(text).replace('\'', '"');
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

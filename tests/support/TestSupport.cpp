#include "TestSupport.h"

#include "LinkTestSupport.h"
#include "core/CSS.h"
#include "core/Resources.h"
#include "core/SandBox.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <grp.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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

bool becomeNobody()
{
    const gid_t groups[] = {kNoGroup};
    return ::setgroups(1, groups) == 0 && ::setresgid(kNoGroup, kNoGroup, kNoGroup) == 0
        && ::setresuid(kNobody, kNobody, kNobody) == 0;
}

bool asNobody(const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!becomeNobody())
            ::_exit(2);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

UserFoldersScope::UserFoldersScope()
    : m_previous(SandBoxPath)
{
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        m_variables.append({name, qgetenv(name)});
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("state"))));
    writeFile(m_program.filePath(QStringLiteral("config")), "not a folder");
    SandBox::settle(m_program.path());
}

UserFoldersScope::~UserFoldersScope()
{
    for (const auto& variable : qAsConst(m_variables)) {
        if (variable.second.isNull())
            qunsetenv(variable.first.constData());
        else
            qputenv(variable.first.constData(), variable.second);
    }
    SandBox::settle(m_previous);
}

QPair<int, int> inkMargins(QGraphicsItem* item, const QRectF& columns, const std::function<bool(QRgb)>& isInk,
                           qreal devicePixelRatio)
{
    QGraphicsScene own;
    const bool alone = !item->scene();
    if (alone)
        own.addItem(item);
    const QRect bounds = item->boundingRect().toAlignedRect();
    QImage image(bounds.size() * devicePixelRatio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        item->scene()->render(&painter, QRectF(QPointF(0, 0), bounds.size()), item->mapRectToScene(QRectF(bounds)));
    }
    if (alone)
        own.removeItem(item);

    int top = -1;
    int bottom = -1;
    const int left = qMax(0, int((columns.left() - bounds.left()) * devicePixelRatio));
    const int right = qMin(image.width(), int((columns.right() - bounds.left()) * devicePixelRatio));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = left; x < right; ++x) {
            if (isInk(image.pixel(x, y))) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    if (top < 0)
        return {-1, -1};
    return {top, image.height() - 1 - bottom};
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

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), qsizetype(size / 4));
    for (int at = size / 4 * 4; at < size; ++at)
        bytes[at] = char(random.bounded(256));
    return bytes;
}

bool renameOver(const QString& path, const QByteArray& bytes)
{
    const QString fresh = path + QStringLiteral(".other-program");
    return writeFile(fresh, bytes) && std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
}

bool actOnTemporaryFile(const QString& temporary, const QString& action, const QString& other)
{
    const QByteArray name = QFile::encodeName(temporary);
    if (action == QLatin1String("link"))
        return ::unlink(name.constData()) == 0 && ::symlink(QFile::encodeName(other).constData(), name.constData()) == 0;
    if (action == QLatin1String("hard link"))
        return ::unlink(name.constData()) == 0 && ::link(QFile::encodeName(other).constData(), name.constData()) == 0;
    if (action == QLatin1String("folder"))
        return ::unlink(name.constData()) == 0 && ::mkdir(name.constData(), 0700) == 0;
    if (action == QLatin1String("permissions"))
        return ::chmod(name.constData(), 0) == 0;
    if (action == QLatin1String("cut"))
        return ::truncate(name.constData(), 0) == 0;
    if (action != QLatin1String("overwrite") && action != QLatin1String("append"))
        return false;
    struct stat before;
    QFile file(temporary);
    if (::stat(name.constData(), &before) != 0
        || !file.open(action == QLatin1String("append") ? QIODevice::Append : QIODevice::ReadWrite)
        || file.write("damaged") != 7 || !file.flush())
        return false;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return action == QLatin1String("append") || ::futimens(file.handle(), times) == 0;
}

bool makeSpecialFile(const QString& path, const QString& kind)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("pipe"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind != QLatin1String("socket"))
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= int(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return false;
    const bool bound = ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(handle);
    return bound;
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

namespace {

// Sets or clears capabilities in the calling thread's effective set; false when the system
// refuses.
bool setCapabilities(std::initializer_list<int> capabilities, bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int capability : capabilities) {
        const quint32 bit = 1u << (capability % 32);
        quint32& effective = data[capability / 32].effective;
        effective = on ? (effective | bit) : (effective & ~bit);
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// The override of file permission checks.
bool setPermissionOverride(bool on)
{
    return setCapabilities({CAP_DAC_OVERRIDE}, on);
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& path)
    : m_path(path)
    , m_previous(QFile::permissions(path))
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (geteuid() == 0)
        m_privilegeDropped = setPermissionOverride(false);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_privilegeDropped)
        setPermissionOverride(true);
    QFile::setPermissions(m_path, m_previous);
}

RestrictedFile::RestrictedFile(const QString& path, QFileDevice::Permissions permissions)
    : m_path(path)
    , m_previous(QFile::permissions(path))
{
    QFile::setPermissions(path, permissions);
    if (geteuid() == 0)
        m_privilegeDropped = setCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}, false);
}

RestrictedFile::~RestrictedFile()
{
    if (m_privilegeDropped)
        setCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}, true);
    QFile::setPermissions(m_path, m_previous);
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

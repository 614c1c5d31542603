/*
 * Runs a private X server with an optional window manager and compositor as child processes, and
 * lets tests query and drive it through command-line tools and short xcb connections. start()
 * brings the processes up one after another, waiting for a sign of readiness from each, since each
 * later one needs the display of the first. The display's name is kept in m_name, from which
 * environment() directs the programs started afterwards to this server, so the queries need a
 * successful start() first. stop() ends the processes in reverse order and also serves the
 * destructor and a failed start.
 */
#include "XDisplay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <sys/prctl.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

namespace {

QString program(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// SIGTERM comes first, and SIGKILL only after ten seconds. A process that never started returns at
// once, so stop() may follow a start that failed halfway, or another stop().
void end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

bool run(const QString& name, const QStringList& arguments, const QProcessEnvironment& environment,
         QByteArray* output)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(name, arguments);
    // The wait is also false when the program could not be started, in which case end() finds
    // nothing to do. The output stays untouched on this path, but is filled when the program ran
    // and returned an error code.
    if (!process.waitForFinished(60000)) {
        end(process);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// Runs in the child between fork and exec, and the setting outlasts the exec. The kernel sends the
// signal when the thread that started the process ends, even if no destructor runs, so that thread
// must live as long as the display is needed.
void XDisplay::BoundProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

XDisplay::~XDisplay()
{
    stop();
}

QStringList XDisplay::missingPrograms(Desktop desktop)
{
    // xdotool and import are needed even on a bare server, since the window queries and
    // screenshot() run them on any desktop.
    QStringList needed{QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")};
    if (desktop != Bare)
        needed << QStringLiteral("openbox");
    if (desktop == Composited)
        needed << QStringLiteral("xcompmgr");
    QStringList missing;
    for (const QString& name : qAsConst(needed)) {
        if (QStandardPaths::findExecutable(name).isEmpty())
            missing << name;
    }
    return missing;
}

bool XDisplay::start(const QSize& screen, Desktop desktop, QString* error)
{
    // Each failure below returns through here, so a false result leaves none of the processes
    // running.
    const auto fail = [this, error](const QString& reason) {
        if (error)
            *error = reason;
        stop();
        return false;
    };
    const QStringList missing = missingPrograms(desktop);
    if (!missing.isEmpty())
        return fail(QStringLiteral("not installed: %1").arg(missing.join(QStringLiteral(", "))));

    // The server picks the first free display number and writes it to the given descriptor once
    // it takes connections.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    // Descriptor 1 is the standard output; with the channels separate, the server's messages
    // cannot mix into the number and remain available for the error text.
    m_server.start(program("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                     QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    if (!m_server.waitForStarted(10000))
        return fail(QStringLiteral("Xvfb does not start: %1").arg(m_server.errorString()));
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    // The number may arrive in pieces, so only the newline ends it: "1" followed by "2\n" gives
    // display :12, not :1.
    while (!number.endsWith('\n')) {
        if (m_server.state() != QProcess::Running || clock.elapsed() > 30000)
            return fail(QStringLiteral("Xvfb gave no display: %1").arg(QString::fromLocal8Bit(m_server.readAllStandardError())));
        m_server.waitForReadyRead(100);
        number += m_server.readAllStandardOutput();
    }
    m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    if (desktop == Bare)
        return true;
    // A home of its own: openbox reads the system's configuration and writes nothing elsewhere.
    const QString ready = m_home.filePath(QStringLiteral("openbox-ready"));
    // The local variable hides the member function of the same name, hence the explicit this.
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // openbox runs the startup command once it is up, so the file that this creates is the sign
    // the loop below waits for.
    m_windowManager.start(program("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                               QStringLiteral("touch ") + ready});
    if (!m_windowManager.waitForStarted(10000))
        return fail(QStringLiteral("openbox does not start: %1").arg(m_windowManager.errorString()));
    clock.restart();
    while (!QFile::exists(ready)) {
        if (m_windowManager.state() != QProcess::Running || clock.elapsed() > 30000)
            return fail(QStringLiteral("openbox did not come up on %1").arg(m_name));
        QThread::msleep(20);
    }

    if (desktop != Composited)
        return true;
    // Its complaints about windows gone meanwhile are no news.
    m_compositor.setProcessEnvironment(this->environment());
    m_compositor.setStandardOutputFile(QProcess::nullDevice());
    m_compositor.setStandardErrorFile(QProcess::nullDevice());
    m_compositor.start(program("xcompmgr"), QStringList());
    if (!m_compositor.waitForStarted(10000))
        return fail(QStringLiteral("xcompmgr does not start: %1").arg(m_compositor.errorString()));
    clock.restart();
    // A started process does not composite yet; owning the screen's selection shows that it has
    // taken over.
    while (!compositorRuns()) {
        if (m_compositor.state() != QProcess::Running || clock.elapsed() > 30000)
            return fail(QStringLiteral("xcompmgr did not come up on %1").arg(m_name));
        QThread::msleep(20);
    }
    return true;
}

void XDisplay::stop()
{
    // The clients end before the server, so that they stop on their own signal rather than on a
    // lost connection.
    end(m_compositor);
    end(m_windowManager);
    end(m_server);
}

bool XDisplay::compositorRuns() const
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(m_name.toLocal8Bit().constData(), &screen);
    // xcb_connect() returns an object even when it fails, and that one must be released too.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    // By convention a compositing manager owns the selection named after its screen, _NET_WM_CM_S0
    // for screen 0. The 1 passed below asks only for an existing atom, so the query does not
    // create the name; no atom means that nobody can own it.
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()), nullptr);
    bool owned = false;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
    }
    std::free(atom);
    xcb_disconnect(connection);
    return owned;
}

QProcessEnvironment XDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    // Forces the X11 platform and drops the Wayland display, so that a program under test opens
    // here and not on the desktop or offscreen platform that the tests themselves may use.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

bool XDisplay::xdotool(const QStringList& arguments, QByteArray* output) const
{
    return run(program("xdotool"), arguments, environment(), output);
}

qulonglong XDisplay::windowOf(const QString& program) const
{
    const QList<qulonglong> windows = windowsOf(program);
    return windows.isEmpty() ? 0 : windows.first();
}

QList<qulonglong> XDisplay::windowsOf(const QString& program) const
{
    QByteArray output;
    // xdotool takes a regular expression, so the name is escaped and anchored: /opt/my.app gives
    // ^my\.app$, which matches neither "myxapp" nor "my.app2".
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(QFileInfo(program).fileName()) + QLatin1Char('$');
    QList<qulonglong> windows;
    // The caller cannot tell a failed search from one without windows: both give an empty list.
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), pattern}, &output))
        return windows;
    for (const QByteArray& id : output.trimmed().split('\n')) {
        // Empty output still splits into one empty entry, which converts to 0 and is skipped here,
        // as 0 is no window.
        if (const qulonglong window = id.toULongLong())
            windows << window;
    }
    return windows;
}

// Asked of the server itself: xdotool counts the offset of a window manager's frame twice.
QRect XDisplay::geometryOf(qulonglong window) const
{
    xcb_connection_t* connection = xcb_connect(m_name.toLocal8Bit().constData(), nullptr);
    QRect place;
    if (!xcb_connection_has_error(connection)) {
        const auto id = xcb_window_t(window);
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
        // The geometry reply places a window relative to its parent, which may be the manager's
        // frame, so the window's own corner (0, 0) is translated to the root instead. Either reply
        // is null if the window has gone meanwhile, and the null rectangle stays.
        xcb_translate_coordinates_reply_t* origin =
            size ? xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, size->root, 0, 0),
                                                   nullptr)
                 : nullptr;
        if (origin)
            place = QRect(origin->dst_x, origin->dst_y, size->width, size->height);
        std::free(origin);
        std::free(size);
    }
    xcb_disconnect(connection);
    return place;
}

qulonglong XDisplay::focusWindow() const
{
    QByteArray output;
    // Output that is not a number gives 0 as well.
    return xdotool({QStringLiteral("getwindowfocus")}, &output) ? output.trimmed().toULongLong() : 0;
}

QImage XDisplay::screenshot() const
{
    QByteArray png;
    // "png:-" makes import write the picture to its standard output, so no temporary file is
    // needed.
    if (!run(program("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")},
             environment(), &png))
        return QImage();
    // Data that cannot be decoded gives a null image, which the conversion leaves null.
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

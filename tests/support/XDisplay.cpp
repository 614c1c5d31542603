#include "XDisplay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>

namespace {

QString program(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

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
    if (!process.waitForFinished(60000)) {
        end(process);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

void XDisplay::BoundProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

XDisplay::~XDisplay()
{
    stop();
}

QStringList XDisplay::missingPrograms(bool withWindowManager)
{
    QStringList needed{QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")};
    if (withWindowManager)
        needed << QStringLiteral("openbox");
    QStringList missing;
    for (const QString& name : qAsConst(needed)) {
        if (QStandardPaths::findExecutable(name).isEmpty())
            missing << name;
    }
    return missing;
}

bool XDisplay::start(const QSize& screen, bool withWindowManager, QString* error)
{
    const auto fail = [this, error](const QString& reason) {
        if (error)
            *error = reason;
        stop();
        return false;
    };
    const QStringList missing = missingPrograms(withWindowManager);
    if (!missing.isEmpty())
        return fail(QStringLiteral("not installed: %1").arg(missing.join(QStringLiteral(", "))));

    // The server picks the first free display number and writes it to the given descriptor once
    // it takes connections.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start(program("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                     QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    if (!m_server.waitForStarted(10000))
        return fail(QStringLiteral("Xvfb does not start: %1").arg(m_server.errorString()));
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.endsWith('\n')) {
        if (m_server.state() != QProcess::Running || clock.elapsed() > 30000)
            return fail(QStringLiteral("Xvfb gave no display: %1").arg(QString::fromLocal8Bit(m_server.readAllStandardError())));
        m_server.waitForReadyRead(100);
        number += m_server.readAllStandardOutput();
    }
    m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    if (!withWindowManager)
        return true;
    // A home of its own: openbox reads the system's configuration and writes nothing elsewhere.
    const QString ready = m_home.filePath(QStringLiteral("openbox-ready"));
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
    return true;
}

void XDisplay::stop()
{
    end(m_windowManager);
    end(m_server);
}

QProcessEnvironment XDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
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
    QByteArray output;
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(QFileInfo(program).fileName()) + QLatin1Char('$');
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), pattern}, &output))
        return 0;
    const QList<QByteArray> ids = output.trimmed().split('\n');
    return ids.isEmpty() ? 0 : ids.first().toULongLong();
}

qulonglong XDisplay::focusWindow() const
{
    QByteArray output;
    return xdotool({QStringLiteral("getwindowfocus")}, &output) ? output.trimmed().toULongLong() : 0;
}

QImage XDisplay::screenshot() const
{
    QByteArray png;
    if (!run(program("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")},
             environment(), &png))
        return QImage();
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private X server (Xvfb, on a display number that it picks free itself), bare, with the openbox
// window manager, or with openbox and the xcompmgr compositing manager, for tests that drive the
// built application through real windows with xdotool. The server and the managers end with the
// object.
class XDisplay
{
public:
    // What runs on the server besides the programs tested.
    enum Desktop {
        Bare,
        WindowManager,
        // The window manager and a compositing manager, which blends translucent windows.
        Composited
    };

    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // The programs needed that cannot be found, by name; empty when all are there.
    static QStringList missingPrograms(Desktop desktop);

    // Starts the server with one screen of the size, and the managers of the desktop; false with
    // the reason when one of them does not come up.
    bool start(const QSize& screen, Desktop desktop, QString* error = nullptr);
    void stop();

    // ":N" once started.
    QString name() const { return m_name; }
    // The environment of a Qt program on this display.
    QProcessEnvironment environment() const;

    // Runs xdotool with the arguments on this display; its standard output in `output`. False
    // when it fails or takes longer than a minute.
    bool xdotool(const QStringList& arguments, QByteArray* output = nullptr) const;
    // The visible window of the program (its class is the program's file name); 0 when there is
    // none.
    qulonglong windowOf(const QString& program) const;
    // All visible windows of the program.
    QList<qulonglong> windowsOf(const QString& program) const;
    // The window's place on the screen, without a window manager's frame; null when it cannot be
    // read.
    QRect geometryOf(qulonglong window) const;
    // The window that has the keyboard focus; 0 when none does.
    qulonglong focusWindow() const;
    // The whole screen as it shows now; null when it cannot be taken.
    QImage screenshot() const;

private:
    // Whether a compositing manager has taken the screen's selection for it.
    bool compositorRuns() const;

    // A process that ends with the test, also when the test is killed at its time limit.
    class BoundProcess : public QProcess
    {
    protected:
        void setupChildProcess() override;
    };

    BoundProcess m_server;
    BoundProcess m_windowManager;
    BoundProcess m_compositor;
    QString m_name;
    QTemporaryDir m_home;
};

#pragma once

#include <QApplication>
#include <QFileDevice>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <functional>
#include <memory>

class QGraphicsItem;

namespace QuorinTest {

// Prepares the process before the application object exists: offscreen platform unless one is
// set, a private XDG_RUNTIME_DIR, robot links on loopback only (see LinkTestSupport.h).
void prepareEnvironment();

// Registers resources and points SandBoxPath at a fresh temporary folder for the whole run.
void initApplication();

// A temporary sandbox for one test: SandBoxPath points into it while it lives, and back after.
class SandboxScope
{
public:
    SandboxScope();
    ~SandboxScope();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The data goes to the user's own folders while it lives, as on an install the user may not
// write: XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_STATE_HOME name folders in a temporary folder
// (config/, cache/, state/, made when first written), the program's folder is a fresh one with a
// file at the name of its settings folder, and the sandbox is settled there. After, the sandbox
// and the variables are as before.
class UserFoldersScope
{
public:
    UserFoldersScope();
    ~UserFoldersScope();
    QString home() const { return m_home.path(); }
    QString programFolder() const { return m_program.path(); }

private:
    QTemporaryDir m_program;
    QTemporaryDir m_home;
    QString m_previous;
    QList<QPair<QByteArray, QByteArray>> m_variables;
};

// The user and group nobody:nogroup, which the tests that need another user act as (as root).
constexpr unsigned kNobody = 65534;
constexpr unsigned kNoGroup = 65534;
// Makes the calling process nobody:nogroup without other groups, for good; false where it cannot.
bool becomeNobody();
// Whether the work, run in a child process as nobody:nogroup without other groups, returned true.
// The child ends without returning to the test.
bool asNobody(const std::function<bool()>& work);

// The space above and below the ink of a text drawn by a graphics item: the item's area of its
// scene (or the item alone, when it is in none) is rendered, and rows count as ink where a pixel inside `columns` (item coordinates) passes `isInk`.
// {-1, -1} when nothing is inked. Rendered at the device pixel ratio, and counted in its pixels.
QPair<int, int> inkMargins(QGraphicsItem* item, const QRectF& columns, const std::function<bool(QRgb)>& isInk,
                           qreal devicePixelRatio = 1);

// The bytes of a file, empty when it cannot be read.
QByteArray fileContents(const QString& path);
// Writes a file whole, making its folder; false when any step fails.
bool writeFile(const QString& path, const QByteArray& bytes);
// Bytes that do not deflate, the same for the same seed.
QByteArray randomBytes(int size, quint32 seed);
// Saves the bytes as most programs do: into a new file beside the path, renamed over it.
bool renameOver(const QString& path, const QByteArray& bytes);
// Puts something that is no regular file at the path: for "pipe" a named pipe that nobody opens
// (opening it to read waits for a writer), for "socket" a Unix domain socket bound and closed
// again (the socket file stays, and opening it fails with ENXIO as nobody listens). False when any
// step fails.
bool makeSpecialFile(const QString& path, const QString& kind);
// What another program may do to the temporary file of a save at the path `temporary`: "link"
// puts a symbolic link to `other` at its name, "hard link" a hard link to `other`, "folder" an
// empty folder; "overwrite" writes into it bytes of the same size and sets its time of last
// modification back, as a write within the clock tick of the save's last one leaves it; "append"
// adds bytes; "cut" cuts it to nothing; "permissions" takes every permission away. False when any
// step fails.
bool actOnTemporaryFile(const QString& temporary, const QString& action, const QString& other);

// Lowers the process's file-size limit while it lives: a write past it fails as on a full disk,
// also for root, whom permission bits do not stop.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// Makes a folder read-only while it lives: nothing can be created, replaced or removed in it.
// Root passes over permission bits, so for root the calling thread also gives up that privilege
// (its capability to override file permissions) until the scope ends.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    QString m_path;
    QFileDevice::Permissions m_previous;
    bool m_privilegeDropped = false;
};

// Gives a file these permission bits while it lives (none: it can be neither read nor written).
// Root passes over permission bits, so for root the calling thread also gives up reading and
// writing past them (its capabilities to override file permissions and to read any file) until
// the scope ends; other threads keep them.
class RestrictedFile
{
public:
    RestrictedFile(const QString& path, QFileDevice::Permissions permissions);
    ~RestrictedFile();
    RestrictedFile(const RestrictedFile&) = delete;
    RestrictedFile& operator=(const RestrictedFile&) = delete;

private:
    QString m_path;
    QFileDevice::Permissions m_previous;
    bool m_privilegeDropped = false;
};

// JSON text written with single quotes for readability in C++ sources: every ' becomes ".
QByteArray json(const char* text);

// Folder of the test fixtures (tests/fixtures), and of the shared Scratch 2.0 projects.
QString fixturesDir();
QString sourceDir();

// Runs the tests of the class with a QApplication, resources and a temporary sandbox.
template <typename TestClass>
int runTests(int argc, char** argv)
{
    prepareEnvironment();
    QApplication app(argc, argv);
    initApplication();
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace QuorinTest

// main() of a QtTest binary with a QApplication, resources and a temporary sandbox.
#define QUORIN_TEST_MAIN(TestClass) \
    int main(int argc, char** argv) { return QuorinTest::runTests<TestClass>(argc, argv); }

// The same on screens of two device pixels per unit, as QT_SCALE_FACTOR=2 makes them.
#define QUORIN_TEST_MAIN_2X(TestClass)                           \
    int main(int argc, char** argv)                              \
    {                                                            \
        qputenv("QT_SCALE_FACTOR", "2");                         \
        return QuorinTest::runTests<TestClass>(argc, argv);      \
    }

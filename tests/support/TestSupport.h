#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace QuorinTest {

// Prepares the process before the application object exists: offscreen platform unless one is
// set, a private XDG_RUNTIME_DIR.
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

// Folder of the test fixtures (tests/fixtures), and of the shared Scratch 2.0 projects.
QString fixturesDir();
QString sourceDir();

} // namespace QuorinTest

// main() of a QtTest binary with a QApplication, resources and a temporary sandbox.
#define QUORIN_TEST_MAIN(TestClass)                 \
    int main(int argc, char** argv)                 \
    {                                               \
        QuorinTest::prepareEnvironment();           \
        QApplication app(argc, argv);               \
        QuorinTest::initApplication();              \
        TestClass test;                             \
        return QTest::qExec(&test, argc, argv);     \
    }

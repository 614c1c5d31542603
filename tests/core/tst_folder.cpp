/*
 * Checks creating folders and running tools through MacosProxy, each judged by the bool it
 * returns. The folder tests work in a QTemporaryDir removed when the function returns, so every
 * run starts from an empty root. Qt Test runs a slot once per row of its _data twin, so column
 * names and types must match the QFETCH lines.
 */
#include "TestSupport.h"

#include "core/MacosProxy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TestFolder : public QObject
{
    Q_OBJECT
private slots:
    void createsNestedFolders()
    {
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("temp/下载/robot"));
        QVERIFY(MacosProxy::mkDir(path));
        QVERIFY(QFileInfo(path).isDir());
        // Writing a file proves the folder is usable, not merely present.
        QFile file(path + QStringLiteral("/program.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("data") == 4);

        // By now the folder holds program.bin, so this repeats the call on one that isn't empty.
        QVERIFY2(MacosProxy::mkDir(path), "an existing writable folder is fine");
    }

    // A file stands where a folder would have to be: no rights could help.
    void pathThatCannotBeCreatedReportsFalse_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("below a regular file") << QStringLiteral("file/temp");
        QTest::newRow("deeper below a regular file") << QStringLiteral("file/a/b");
        QTest::newRow("the file itself") << QStringLiteral("file");
    }
    void pathThatCannotBeCreatedReportsFalse()
    {
        QFETCH(QString, relative);
        QTemporaryDir root;
        QFile file(root.filePath(QStringLiteral("file")));
        // Opening for writing is what creates the file that blocks the path.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString path = root.filePath(relative);
        QVERIFY(!MacosProxy::mkDir(path));
        QVERIFY(!QFileInfo(path).isDir());
        // Guards against success by replacing the file with a folder.
        QVERIFY(QFileInfo(file.fileName()).isFile());
    }

    void toolCallWaitsForTheExitStatus_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("result");
        QTest::newRow("succeeds") << QStringLiteral("/bin/sh") << QStringList{"-c", "exit 0"} << true;
        // The shell itself starts, so a result based on launching alone would wrongly be true.
        QTest::newRow("fails") << QStringLiteral("/bin/sh") << QStringList{"-c", "exit 3"} << false;
        QTest::newRow("missing tool") << QStringLiteral("/nonexistent/tool") << QStringList() << false;
    }
    void toolCallWaitsForTheExitStatus()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QFETCH(bool, result);
        QCOMPARE(MacosProxy::ElevatedPrivilegesCall(tool, args), result);
    }
};

QUORIN_TEST_MAIN(TestFolder)
#include "tst_folder.moc"

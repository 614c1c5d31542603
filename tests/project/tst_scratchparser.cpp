/*
 * Saves a set of projects with this program and has an external Node.js validator judge the
 * results. The one test function finds node and npm, makes sure the package is installed, writes
 * each stage both as an archive and as plain JSON, then runs the checker script over all those
 * files in one process. It passes only if the script exits with 0 and reports the full number of
 * files. Without node or npm it is skipped.
 */
#include "SampleProject.h"
#include "TestSupport.h"

#include "project/ProjectIO.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"

#include <QDir>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>

// What this program writes passes the Scratch 2.0 schema check of the validator package
// scratch-parser 5.2.1, installed with npm into the build folder once and reused.
namespace {

const QString s_package = QStringLiteral("scratch-parser");
const QString s_version = QStringLiteral("5.2.1");

// Reads every file named on the command line, .sb2 archives as bytes and .json files as text,
// and reports each one that does not validate as a Scratch 2.0 project.
const char* s_checker = R"(
const parser = require(process.argv[2]);
const fs = require('fs');
const files = process.argv.slice(3);
let failures = 0;
function check(i) {
    if (i >= files.length) {
        console.log(files.length + ' files checked, ' + failures + ' failed');
        process.exit(failures ? 1 : 0);
    }
    const file = files[i];
    const input = file.endsWith('.json') ? fs.readFileSync(file, 'utf8') : fs.readFileSync(file);
    let done = false;
    parser(input, false, (error, result) => {
        if (done) return;
        done = true;
        if (error) {
            failures++;
            console.log(file + ': ' + JSON.stringify(error));
        } else if (result[0].projectVersion !== 2) {
            failures++;
            console.log(file + ': not read as a Scratch 2.0 project');
        }
        check(i + 1);
    });
}
check(0);
)";

// Takes the folder above the test binary if that holds CMakeCache.txt, else the binary's own
// folder. A binary in build/tests thus gives build.
QString buildDir()
{
    QDir l_Dir(QCoreApplication::applicationDirPath());
    return l_Dir.cdUp() && l_Dir.exists(QStringLiteral("CMakeCache.txt")) ? l_Dir.path()
                                                                           : QCoreApplication::applicationDirPath();
}

// A missing or unparsable manifest yields an empty version string or an early false, so a broken
// install counts as none. Another version does not count either.
bool isInstalled(const QString& p_Prefix)
{
    QFile l_Manifest(p_Prefix + QStringLiteral("/node_modules/scratch-parser/package.json"));
    if (!l_Manifest.open(QIODevice::ReadOnly))
        return false;
    return QJsonDocument::fromJson(l_Manifest.readAll()).object().value(QStringLiteral("version")).toString()
        == s_version;
}

// Installs the package into <build>/npm unless it is there. Test binaries run in parallel: a
// lock file serialises them, and the install goes to a folder of its own that is renamed
// into place whole.
bool ensureInstalled(const QString& p_Npm, const QString& p_Prefix, QString& p_Error)
{
    // The lock lies beside the prefix folder, not in it, because that folder is removed and
    // replaced while the lock is held.
    QLockFile l_Lock(p_Prefix + QStringLiteral(".lock"));
    // By default a lock older than 30 seconds may be taken for stale, and an install can run for
    // minutes. Zero turns the age test off.
    l_Lock.setStaleLockTime(0);
    // Ten minutes outlast the five that a holder gives npm, so a waiting process does not give up
    // during a single slow install.
    if (!l_Lock.tryLock(10 * 60 * 1000)) {
        p_Error = QStringLiteral("cannot lock %1.lock").arg(p_Prefix);
        return false;
    }
    // Checked under the lock: a process that waited here finds the package its predecessor
    // installed and returns at once.
    if (isInstalled(p_Prefix))
        return true;

    // The process id keeps the staging folder unique among running tests. Leftovers of an earlier
    // process with the same id are cleared first.
    const QString l_Staging = QStringLiteral("%1.tmp-%2").arg(p_Prefix).arg(QCoreApplication::applicationPid());
    QDir(l_Staging).removeRecursively();
    QProcess l_Npm;
    l_Npm.setProcessChannelMode(QProcess::MergedChannels);
    l_Npm.start(p_Npm, {QStringLiteral("install"), QStringLiteral("--prefix"), l_Staging, QStringLiteral("--no-audit"),
                        QStringLiteral("--no-fund"), s_package + QLatin1Char('@') + s_version});
    // waitForFinished is also false when npm cannot be started. The manifest check catches an exit
    // code of 0 that left no package of the wanted version.
    if (!l_Npm.waitForFinished(5 * 60 * 1000) || l_Npm.exitStatus() != QProcess::NormalExit || l_Npm.exitCode() != 0
        || !isInstalled(l_Staging)) {
        l_Npm.kill();
        p_Error = QStringLiteral("npm install failed: ") + QString::fromUtf8(l_Npm.readAll());
        QDir(l_Staging).removeRecursively();
        return false;
    }
    // The rename fails if the target exists, so an older or partial install has to go first.
    QDir(p_Prefix).removeRecursively();
    if (!QDir().rename(l_Staging, p_Prefix)) {
        p_Error = QStringLiteral("cannot move %1 to %2").arg(l_Staging, p_Prefix);
        return false;
    }
    return true;
}

bool save(ScratchStage* p_pStage, const QString& p_Path)
{
    ProjectIO l_Writer(nullptr, nullptr);
    return l_Writer.encodeProjectAsZipFile(p_pStage, p_Path);
}

// The caller owns the stage. The result is null if the file could not be decoded, which callers
// must test.
std::unique_ptr<ScratchStage> open(const QString& p_Path)
{
    ProjectIO l_Reader(nullptr, nullptr);
    return std::unique_ptr<ScratchStage>(l_Reader.decodeProjectFromZipFile(p_Path));
}

} // namespace

class TestScratchParser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    void writtenProjectsPassTheSchema()
    {
        const QString l_Node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString l_Npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
        if (l_Node.isEmpty() || l_Npm.isEmpty())
            QSKIP("npm or node is not installed: the Scratch 2.0 schema check of scratch-parser cannot run");

        const QString l_Prefix = buildDir() + QStringLiteral("/npm");
        QString l_Error;
        QVERIFY2(ensureInstalled(l_Npm, l_Prefix, l_Error), qPrintable(l_Error));

        // The files to check: projects built here, the built-in empty project, a bare stage,
        // and every Scratch 2.0 file of other tools as this program saves it.
        QuorinTest::SandboxScope l_Dir;
        QStringList l_Files;
        // Adds two files per stage, the archive and its JSON text, and lists them only once both
        // are written. The text file is closed when the lambda returns, so its bytes are on disk
        // before node reads them.
        auto l_Write = [&](ScratchStage* p_pStage, const QString& p_Name) {
            const QString l_Path = l_Dir.filePath(p_Name + QStringLiteral(".sb2"));
            if (!save(p_pStage, l_Path))
                return false;
            QJsonObject l_Json;
            p_pStage->writeJSON(l_Json);
            QFile l_Text(l_Dir.filePath(p_Name + QStringLiteral(".json")));
            if (!l_Text.open(QIODevice::WriteOnly) || l_Text.write(QJsonDocument(l_Json).toJson()) <= 0)
                return false;
            l_Files << l_Path << l_Text.fileName();
            return true;
        };

        std::unique_ptr<ScratchStage> l_pSample(QuorinTest::makeSampleStage());
        QVERIFY(l_Write(l_pSample.get(), QStringLiteral("sample")));
        std::unique_ptr<ScratchStage> l_pEmpty = open(QStringLiteral(":/res/empty_project.sb2"));
        QVERIFY(l_pEmpty);
        QVERIFY(l_Write(l_pEmpty.get(), QStringLiteral("empty")));
        ScratchStage l_Bare;
        QVERIFY(l_Write(&l_Bare, QStringLiteral("bare")));

        const QDir l_Fixtures(QuorinTest::fixturesDir() + QStringLiteral("/sb2"));
        for (const QString& l_Name : l_Fixtures.entryList({QStringLiteral("*.sb2")}, QDir::Files, QDir::Name)) {
            std::unique_ptr<ScratchStage> l_pStage = open(l_Fixtures.filePath(l_Name));
            // A fixture that does not open is passed over here; the count below limits how many
            // may be.
            if (l_pStage)
                QVERIFY(l_Write(l_pStage.get(), QFileInfo(l_Name).completeBaseName()));
        }
        // The three stages built above give 6 files, so at least 18 fixtures must have been saved:
        // 6 + 2 * 18 = 42.
        QVERIFY(l_Files.size() > 40);

        QFile l_Script(l_Dir.filePath(QStringLiteral("check.js")));
        QVERIFY(l_Script.open(QIODevice::WriteOnly));
        l_Script.write(s_checker);
        // Closing flushes the script, which node would otherwise find empty or cut short.
        l_Script.close();

        QProcess l_Check;
        l_Check.setProcessChannelMode(QProcess::MergedChannels);
        // The script sees the package folder as argv[2] and the files from argv[3] on. The package
        // is named by its full path because the script lies in the sandbox, where require would
        // not find it by name.
        l_Check.start(l_Node, QStringList{l_Script.fileName(), l_Prefix + QStringLiteral("/node_modules/") + s_package}
                                  + l_Files);
        QVERIFY(l_Check.waitForFinished(120000));
        const QString l_Output = QString::fromUtf8(l_Check.readAll());
        QVERIFY2(l_Check.exitStatus() == QProcess::NormalExit && l_Check.exitCode() == 0, qPrintable(l_Output));
        // Node also exits with 0 when nothing is left to wait for, as when a parser callback never
        // comes. The summary line proves that the loop reached the last file.
        QVERIFY2(l_Output.contains(QStringLiteral("%1 files checked, 0 failed").arg(l_Files.size())),
                 qPrintable(l_Output));
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

QUORIN_TEST_MAIN(TestScratchParser)
#include "tst_scratchparser.moc"

#include "TestSupport.h"
#include "MessageCapture.h"

#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/SandBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Logging rules set through the API while it lives (rules from QT_LOGGING_RULES still win).
class RulesScope
{
public:
    explicit RulesScope(const QString& rules) { QLoggingCategory::setFilterRules(rules); }
    ~RulesScope() { QLoggingCategory::setFilterRules(QString()); }
};

} // namespace

class TestLog : public QObject
{
    Q_OBJECT
private slots:
    void levelWords_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("word");
        QTest::newRow("debug") << 0 << QStringLiteral("Debug：");
        QTest::newRow("warning") << 1 << QStringLiteral("Warning：");
        QTest::newRow("critical") << 2 << QStringLiteral("Critical：");
        QTest::newRow("fatal") << 3 << QStringLiteral("Fatal：");
        QTest::newRow("info -1") << -1 << QStringLiteral("Info：");
        QTest::newRow("info 4") << 4 << QStringLiteral("Info：");
    }
    void levelWords()
    {
        QFETCH(int, level);
        QFETCH(QString, word);
        QCOMPARE(Log::levelWord(level), word);
        // The colon is the full-width one, three bytes in UTF-8.
        QVERIFY(Log::levelWord(level).toUtf8().endsWith("\xEF\xBC\x9A"));
    }

    void recordFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        const QString main = QStringLiteral("main.cpp");
        QTest::newRow("plain") << main << QStringLiteral(" main begin ")
                               << QStringLiteral("Info： File: main.cpp  line: 19  time: 2024-03-05 09:07:03  \r\n"
                                                 " message:  main begin  \r\n");
        QTest::newRow("empty") << main << QString()
                               << QStringLiteral("Info： File: main.cpp  line: 19  time: 2024-03-05 09:07:03  \r\n"
                                                 " message:  \r\n");
        // Whatever a caller passes, a record is two lines: a name cannot end it and start another.
        QTest::newRow("placeholder kept, break escaped")
            << main << QStringLiteral("a %1\nb")
            << QStringLiteral("Info： File: main.cpp  line: 19  time: 2024-03-05 09:07:03  \r\n"
                              " message: a %1\\u000ab \r\n");
        QTest::newRow("a forged record in the message")
            << main << QStringLiteral("open /tmp/a\r\nWarning： File: x.cpp  line: 1  \r\n message: FORGED\u202e")
            << QStringLiteral("Info： File: main.cpp  line: 19  time: 2024-03-05 09:07:03  \r\n"
                              " message: open /tmp/a\\u000d\\u000aWarning： File: x.cpp  line: 1  \\u000d\\u000a"
                              " message: FORGED\\u202e \r\n");
        QTest::newRow("a break in the file text")
            << QStringLiteral("main.cpp\u2028x") << QStringLiteral("m")
            << QStringLiteral("Info： File: main.cpp\\u2028x  line: 19  time: 2024-03-05 09:07:03  \r\n"
                              " message: m \r\n");
    }
    void recordFormat()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        const QDateTime time(QDate(2024, 3, 5), QTime(9, 7, 3));
        QCOMPARE(Log::formatRecord(-1, file, QStringLiteral("19"), message, time), expected);
    }

    void hourlyFileName_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("name");
        QTest::newRow("no leading zeros") << QDateTime(QDate(2024, 3, 5), QTime(9, 30)) << QStringLiteral("2024359.txt");
        QTest::newRow("two digits") << QDateTime(QDate(2024, 11, 25), QTime(14, 0)) << QStringLiteral("2024112514.txt");
        QTest::newRow("15 Jan 3h") << QDateTime(QDate(2024, 1, 15), QTime(3, 0)) << QStringLiteral("20241153.txt");
        QTest::newRow("5 Nov 3h") << QDateTime(QDate(2024, 11, 5), QTime(3, 59)) << QStringLiteral("20241153.txt");
        QTest::newRow("midnight") << QDateTime(QDate(2025, 12, 31), QTime(0, 0)) << QStringLiteral("202512310.txt");
    }
    void hourlyFileName()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, name);
        QCOMPARE(Log::fileNameFor(time), name);
    }

    void recordsAppendedToHourlyFile()
    {
        QuorinTest::SandboxScope sandbox;
        // The application folder and its log folder are created on the first record.
        SandBoxPath = sandbox.filePath(QStringLiteral("app/dir"));
        _WRITE_LOG_FILE_(1, QStringLiteral("a.cpp"), QStringLiteral("7"), QStringLiteral("first"));
        _WRITE_LOG_FILE_(-1, QStringLiteral("b.cpp"), QStringLiteral("8"), QStringLiteral("second"));

        const QStringList files = QDir(SandBoxPath + QStringLiteral("/log")).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().endsWith(QLatin1String(".txt")));
        QFile file(SandBoxPath + QStringLiteral("/log/") + files.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const QStringList records = text.split(QStringLiteral(" \r\n\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(records.size(), 2);
        QVERIFY(records[0].startsWith(QStringLiteral("Warning： File: a.cpp  line: 7  time: ")));
        QVERIFY(records[0].endsWith(QStringLiteral("  \r\n message: first")));
        QVERIFY(records[1].startsWith(QStringLiteral("Info： File: b.cpp  line: 8  time: ")));
        QVERIFY(text.endsWith(QStringLiteral(" message: second \r\n\r\n")));
    }

    // The log names every file the user saves: its folder and its files are the user's alone,
    // whatever the file creation mask; an open folder of an earlier version is closed.
    void logIsTheUsersAlone_data()
    {
        QTest::addColumn<bool>("folderThere");
        QTest::newRow("folder made") << false;
        QTest::newRow("open folder there") << true;
    }
    void logIsTheUsersAlone()
    {
        QFETCH(bool, folderThere);
        QuorinTest::SandboxScope sandbox;
        const QString folder = sandbox.filePath(QStringLiteral("log"));
        if (folderThere) {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
        }
        const mode_t previousMask = ::umask(0);
        _WRITE_LOG_FILE_(-1, QStringLiteral("a.cpp"), QStringLiteral("1"), QStringLiteral("saved /home/t/lesson.sb2"));
        ::umask(previousMask);
        const auto modeOf = [](const QString& path) {
            struct stat status;
            return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
        };
        QCOMPARE(modeOf(folder), 0700);
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(modeOf(folder + QLatin1Char('/') + files.first()), 0600);
    }

    // Another user has put a folder of theirs, or a link of theirs to one, in the place of the log
    // folder, with a file of the hour that anybody may write; or has left such a file in the user's
    // own log folder while it was open to all, or made a file of the user's there that anybody may
    // write; or a link (theirs, or the user's own) stands at the
    // name of the hour's file, leading to a file of theirs or of the user's elsewhere; or the
    // program's folder is one every user may change (data forced beside it). No record goes into
    // their file or where a link leads, the record reaches the debug output, which names the
    // folder or the file; the user's own folder is closed to others.
    void anotherUsersLogGetsNoRecord_data()
    {
        QTest::addColumn<QString>("put"); // at log/
        QTest::addColumn<QString>("named"); // what the debug output names, under the sandbox
        QTest::newRow("their folder") << "their folder" << "log";
        QTest::newRow("their link to their folder") << "their link" << "log";
        QTest::newRow("their file in the user's open folder") << "their file" << "log/";
        QTest::newRow("the user's file that anybody may write") << "own open file" << "log/";
        QTest::newRow("their link at the hour's file") << "their file link" << "log/";
        QTest::newRow("the user's own link at the hour's file") << "own file link" << "log/";
        QTest::newRow("their folder in a program folder open to all") << "their folder, open program folder" << "";
    }
    void anotherUsersLogGetsNoRecord()
    {
        QFETCH(QString, put);
        QFETCH(QString, named);
        if (::geteuid() != 0)
            QSKIP("giving files to another user needs root");
        QuorinTest::SandboxScope sandbox;
        QTemporaryDir theirs;
        QVERIFY(::chmod(QFile::encodeName(sandbox.path()).constData(), put.endsWith(QLatin1String("open program folder")) ? 0777 : 0755) == 0);
        const bool fileLink = put.endsWith(QLatin1String("file link"));
        const QString log = sandbox.filePath(QStringLiteral("log"));
        const QString theirFolder = put == QLatin1String("their link") || fileLink ? theirs.path() : log;
        QVERIFY(QDir().mkpath(theirFolder));
        QVERIFY(::chmod(QFile::encodeName(theirFolder).constData(), 0777) == 0);
        const bool ownFile = put == QLatin1String("own open file");
        if (put != QLatin1String("their file") && !ownFile && !fileLink)
            QVERIFY(::chown(QFile::encodeName(theirFolder).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        if (put == QLatin1String("their link")) {
            QVERIFY(::symlink(QFile::encodeName(theirFolder).constData(), QFile::encodeName(log).constData()) == 0);
            QVERIFY(::lchown(QFile::encodeName(log).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        }
        if (fileLink)
            QVERIFY(QDir().mkdir(log) && ::chmod(QFile::encodeName(log).constData(), 0700) == 0);
        // The files of this hour and the next, whichever the record comes in.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList theirFiles;
        for (const QDateTime& hour : {now, now.addSecs(3600)}) {
            theirFiles << theirFolder + QLatin1Char('/') + Log::fileNameFor(hour);
            QVERIFY(QuorinTest::writeFile(theirFiles.last(), QByteArray()));
            // Where the user's own link leads, a file of the user's own.
            if (put != QLatin1String("own file link") && !ownFile)
                QVERIFY(::chown(QFile::encodeName(theirFiles.last()).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
            QVERIFY(::chmod(QFile::encodeName(theirFiles.last()).constData(), 0666) == 0);
            if (!fileLink)
                continue;
            const QByteArray link = QFile::encodeName(log + QLatin1Char('/') + Log::fileNameFor(hour));
            QVERIFY(::symlink(QFile::encodeName(theirFiles.last()).constData(), link.constData()) == 0);
            if (put == QLatin1String("their file link"))
                QVERIFY(::lchown(link.constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        }

        MessageCapture capture;
        _WRITE_LOG_FILE_(1, QStringLiteral("a.cpp"), QStringLiteral("1"), QStringLiteral("saved /home/t/lesson.sb2"));
        for (const QString& file : theirFiles)
            QCOMPARE(QuorinTest::fileContents(file), QByteArray());
        QVERIFY(capture.contains(QStringLiteral("saved /home/t/lesson.sb2")));
        const QStringList told = capture.messages().filter(QStringLiteral("records reach the debug output only"));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(named.isEmpty() ? sandbox.path() + QStringLiteral(": may be changed by other users")
                                                       : sandbox.filePath(named)),
                 qPrintable(told.first()));
        if (put == QLatin1String("their file") || ownFile) {
            struct stat status;
            QVERIFY(::stat(QFile::encodeName(log).constData(), &status) == 0);
            QCOMPARE(int(status.st_mode & 07777), 0700);
        }
    }

    void recordBeforeSandboxGoesToDebugOutputOnly()
    {
        const QString previous = SandBoxPath;
        SandBoxPath.clear();
        const bool rootLogExisted = QDir(QStringLiteral("/log")).exists();
        MessageCapture capture;
        {
            RulesScope rules(QStringLiteral("quorin.core.debug=true"));
            _WRITE_LOG_FILE_(-1, QStringLiteral("main.cpp"), QStringLiteral("1"), QStringLiteral(" main begin "));
        }
        SandBoxPath = previous;
        QVERIFY(capture.contains(QStringLiteral(" main begin ")));
        QCOMPARE(QDir(QStringLiteral("/log")).exists(), rootLogExisted);
    }

    void unwritableLogFolderIsNotFatal()
    {
        QuorinTest::SandboxScope sandbox;
        // A regular file where the log folder should be: the record reaches the debug output only.
        QFile blocker(sandbox.filePath(QStringLiteral("log")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MessageCapture capture;
        RulesScope rules(QStringLiteral("quorin.core.debug=true"));
        _WRITE_LOG_FILE_(0, QStringLiteral("x.cpp"), QStringLiteral("2"), QStringLiteral("still printed"));
        QVERIFY(capture.contains(QStringLiteral("still printed")));
    }

    // A named pipe in the place of the hour's file takes no record, and the record does not wait
    // for a reader at its other end: it reaches the debug output.
    void namedPipeInTheFilesPlaceIsPassedBy()
    {
        QuorinTest::SandboxScope sandbox;
        SandBoxPath = sandbox.path();
        QVERIFY(QDir().mkpath(sandbox.filePath(QStringLiteral("log"))));
        const QString pipe = sandbox.filePath(QStringLiteral("log/") + Log::fileNameFor(QDateTime::currentDateTime()));
        QVERIFY(QuorinTest::makeSpecialFile(pipe, QStringLiteral("pipe")));
        MessageCapture capture;
        _WRITE_LOG_FILE_(1, QStringLiteral("x.cpp"), QStringLiteral("3"), QStringLiteral("not waiting"));
        QVERIFY(capture.contains(QStringLiteral("not waiting")));
    }

    // Debug output goes by layer. By default only warnings and critical messages are on, for the
    // layers and the traces alike; a rule turns one layer's debug lines on, not its trace's.
    void categoriesByLayer()
    {
        if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set");
        const QList<const QLoggingCategory*> layers = {
            &lcCore(), &lcScene(), &lcWidgets(), &lcBlocks(), &lcProject(), &lcEditor(),
            &lcLink(), &lcRuntime(), &lcUi(), &lcUpdate(), &lcApp(),
        };
        const QList<const QLoggingCategory*> traces = {&lcCoreTrace(),  &lcSceneTrace(),   &lcBlocksTrace(), &lcEditorTrace(),
                                                       &lcLinkTrace(),  &lcRuntimeTrace(), &lcUiTrace()};
        QSet<QByteArray> names;
        for (const QLoggingCategory* category : layers) {
            QVERIFY2(QByteArray(category->categoryName()).startsWith("quorin."), category->categoryName());
            names.insert(category->categoryName());
        }
        QCOMPARE(names.size(), layers.size());
        for (const QLoggingCategory* trace : traces)
            QVERIFY2(QByteArray(trace->categoryName()).endsWith(".trace"), trace->categoryName());
        for (const QLoggingCategory* category : layers + traces) {
            QVERIFY2(!category->isDebugEnabled(), category->categoryName());
            QVERIFY2(!category->isInfoEnabled(), category->categoryName());
            QVERIFY2(category->isWarningEnabled(), category->categoryName());
            QVERIFY2(category->isCriticalEnabled(), category->categoryName());
        }

        RulesScope rules(QStringLiteral("quorin.link=true"));
        QVERIFY(lcLink().isDebugEnabled());
        QVERIFY(lcLink().isInfoEnabled());
        QVERIFY(!lcLinkTrace().isDebugEnabled());
        QVERIFY(!lcRuntime().isDebugEnabled());
    }

    // The terminal shows a record as text on two lines, not as a quoted string with escapes; the
    // file keeps its carriage returns.
    void debugOutputShowsLineEnds()
    {
        if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set");
        QuorinTest::SandboxScope sandbox;
        MessageCapture capture;
        RulesScope rules(QStringLiteral("quorin.core.debug=true"));
        _WRITE_LOG_FILE_(-1, QStringLiteral("main.cpp"), QStringLiteral("25"), QStringLiteral(" main begin "));
        QCOMPARE(capture.messages().size(), 1);
        const QStringList lines = capture.messages().first().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Info： File: main.cpp  line: 25  time: ")), qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral(" message:  main begin  "));
        QVERIFY(!capture.messages().first().contains(QLatin1Char('\r')));
        QCOMPARE(Log::echoText(QStringLiteral("a  \r\n message: b\r\nc \r\n")), QStringLiteral("a  \n message: b\nc "));
    }

    // A record echoed under a trace category reaches the file whatever the rules, the terminal
    // only when the trace is switched on.
    void traceRecordsKeepTheTerminalQuiet()
    {
        if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set");
        QuorinTest::SandboxScope sandbox;
        MessageCapture capture;
        WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("every move"));
        {
            RulesScope rules(QStringLiteral("quorin.editor.debug=true"));
            WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("editor move"));
        }
        {
            RulesScope rules(QStringLiteral("quorin.editor.trace.debug=true"));
            WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("traced move"));
        }

        QCOMPARE(capture.messages().size(), 1);
        QVERIFY(capture.messages().first().endsWith(QStringLiteral(" message: traced move ")));
        const QStringList files = QDir(sandbox.filePath(QStringLiteral("log"))).entryList(QDir::Files);
        QString text;
        for (const QString& name : files)
            text += QString::fromUtf8(QuorinTest::fileContents(sandbox.filePath(QStringLiteral("log/") + name)));
        QVERIFY(text.contains(QStringLiteral("Debug： File: tst_log.cpp  line: ")));
        QVERIFY(text.contains(QStringLiteral("message: every move \r\n")));
        QVERIFY(text.contains(QStringLiteral("message: editor move \r\n")));
        QVERIFY(text.contains(QStringLiteral("message: traced move \r\n")));
    }

    // By default the terminal shows the records of warnings and worse, as warnings and critical
    // messages, and no other; a rule turns one layer's debug lines on. The file keeps every record.
    void rulesChooseWhatTheTerminalShows()
    {
        if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set");
        QuorinTest::SandboxScope sandbox;
        MessageCapture capture;
        for (int level : {-1, 0, 1, 2, 3, 4})
            _WRITE_LOG_FILE_(level, QStringLiteral("x.cpp"), QString::number(level), QStringLiteral("level %1").arg(level));
        qCDebug(lcProject) << "project line";
        qCWarning(lcProject) << "project warning";
        const QStringList byDefault = capture.messages();
        capture.clear();
        {
            RulesScope rules(QStringLiteral("quorin.project.debug=true"));
            _WRITE_LOG_FILE_(0, QStringLiteral("x.cpp"), QStringLiteral("5"), QStringLiteral("core line"));
            qCDebug(lcProject) << "project line";
        }
        const QStringList projectOn = capture.messages();

        QCOMPARE(byDefault.size(), 4);
        QVERIFY(byDefault[0].startsWith(QStringLiteral("Warning： File: x.cpp  line: 1  ")));
        QVERIFY(byDefault[1].startsWith(QStringLiteral("Critical： File: x.cpp  line: 2  ")));
        QVERIFY(byDefault[2].startsWith(QStringLiteral("Fatal： File: x.cpp  line: 3  ")));
        QCOMPARE(byDefault[3], QStringLiteral("project warning"));
        QCOMPARE(projectOn, QStringList{QStringLiteral("project line")});
        QCOMPARE(Log::echoType(-1), QtDebugMsg);
        QCOMPARE(Log::echoType(0), QtDebugMsg);
        QCOMPARE(Log::echoType(1), QtWarningMsg);
        QCOMPARE(Log::echoType(2), QtCriticalMsg);
        QCOMPARE(Log::echoType(3), QtCriticalMsg);
        QCOMPARE(Log::echoType(4), QtDebugMsg);

        QString text;
        const QStringList files = QDir(sandbox.filePath(QStringLiteral("log"))).entryList(QDir::Files);
        for (const QString& name : files)
            text += QString::fromUtf8(QuorinTest::fileContents(sandbox.filePath(QStringLiteral("log/") + name)));
        for (int level : {-1, 0, 1, 2, 3, 4})
            QVERIFY(text.contains(QStringLiteral("message: level %1 \r\n").arg(level)));
        QVERIFY(text.contains(QStringLiteral("message: core line")));
    }

    void byteArrayDump_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("data");
        QTest::newRow("edges") << QByteArray::fromHex("000f10ff") << QStringLiteral("\"0X00 0X0F 0X10 0XFF\"");
        QTest::newRow("ten") << QByteArray(1, '\n') << QStringLiteral("\"0X0A\"");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("\"\"");
    }
    void byteArrayDump()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, data);
        QString out;
        QDebug(&out) << "frame" << &bytes << "end";
        QString address;
        QDebug(&address).nospace() << static_cast<const void*>(&bytes);
        QCOMPARE(out, QStringLiteral("frame QByteArray(%1, size=%2, data=%3) end ")
                          .arg(address)
                          .arg(bytes.size())
                          .arg(data));
    }

    void nullByteArrayDump()
    {
        QString out;
        const QByteArray* none = nullptr;
        QDebug(&out).nospace() << none;
        QCOMPARE(out, QStringLiteral("QByteArray(0x0)"));
    }
};

QUORIN_TEST_MAIN(TestLog)
#include "tst_log.moc"

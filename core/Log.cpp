#include "core/Log.h"

#include "core/LogCategories.h"
#include "core/OwnFolder.h"
#include "core/RegularFile.h"
#include "core/SandBox.h"
#include "core/VisibleText.h"

#include <QFile>
#include <QMutex>
#include <QTextStream>

#include <utility>

namespace Log {

QString hexText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() * 5);
    for (int i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QStringLiteral("0X%1").arg(static_cast<quint8>(bytes.at(i)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

QString levelWord(int level)
{
    switch (level) {
    case 0: return QStringLiteral("Debug：");
    case 1: return QStringLiteral("Warning：");
    case 2: return QStringLiteral("Critical：");
    case 3: return QStringLiteral("Fatal：");
    default: return QStringLiteral("Info：");
    }
}

QString formatRecord(int level, const QString& file, const QString& line, const QString& message,
                     const QDateTime& time)
{
    // Filled piece by piece so that a "%1" inside the caller's texts stays as it is. The texts may
    // hold names from outside: escaped, their line breaks cannot end the record and start one
    // that looks like the program's own.
    return levelWord(level) + QStringLiteral(" File: ") + VisibleText::escapeControls(file)
           + QStringLiteral("  line: ") + VisibleText::escapeControls(line) + QStringLiteral("  time: ")
           + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("  \r\n message: ")
           + VisibleText::escapeControls(message) + QStringLiteral(" \r\n");
}

QtMsgType echoType(int level)
{
    switch (level) {
    case 1: return QtWarningMsg;
    case 2:
    case 3: return QtCriticalMsg;
    default: return QtDebugMsg;
    }
}

QString fileNameFor(const QDateTime& time)
{
    const QDate date = time.date();
    return QStringLiteral("%1%2%3%4.txt")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(time.time().hour());
}

QString echoText(const QString& record)
{
    QString text = record;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace Log

namespace {

// The log names every file the user saves: its folder is the user's alone. It is made so the first
// time a record goes there (or again after an open failed), and one of an earlier version that
// others may read is closed to them. False when it cannot be made, which the debug output says
// once for each folder.
bool prepareLogFolder(const QString& p_Folder, bool p_Again)
{
    static QBasicMutex s_Mutex;
    static QString s_Prepared;
    static QString s_Told;
    QMutexLocker l_Lock(&s_Mutex);
    if (p_Folder == s_Prepared && !p_Again)
        return true;
    s_Prepared.clear();
    OwnFolder::Failure l_Failure;
    if (!OwnFolder::make(p_Folder, &l_Failure)) {
        if (s_Told != p_Folder) {
            s_Told = p_Folder;
            qCWarning(lcCore).noquote()
                << QStringLiteral("the log folder %1 cannot be made or written (%2: %3): records reach the debug output only")
                       .arg(VisibleText::escapeControls(p_Folder), VisibleText::escapeControls(l_Failure.folder),
                            l_Failure.reason);
        }
        return false;
    }
    OwnFolder::closeToOthers(p_Folder);
    s_Prepared = p_Folder;
    return true;
}

} // namespace

void _WRITE_LOG_FILE_(int level, QString file, QString line, QString message)
{
    _WRITE_LOG_FILE_(lcCore(), level, std::move(file), std::move(line), std::move(message));
}

void _WRITE_LOG_FILE_(const QLoggingCategory& echo, int level, QString file, QString line, QString message)
{
    const QString record = Log::formatRecord(level, file, line, message, QDateTime::currentDateTime());
    // The echo follows the logging rules at the record's own level: warnings and worse reach the
    // terminal by default, the others only when the rules turn their category's debug lines on.
    const QtMsgType type = Log::echoType(level);
    if (echo.isEnabled(type)) {
        QMessageLogger logger(nullptr, 0, nullptr, echo.categoryName());
        QDebug stream = type == QtCriticalMsg ? logger.critical() : type == QtWarningMsg ? logger.warning() : logger.debug();
        stream.noquote() << Log::echoText(record);
    }

    // Before start-up has set the sandbox there is no place for the file: debug output only.
    if (SandBoxPath.isEmpty())
        return;

    const QString folder = SandBox::path(SandBox::Folder::Log);
    QFile logFile(folder + QLatin1Char('/') + Log::fileNameFor(QDateTime::currentDateTime()));
    RegularFile::Result opened = RegularFile::Result::Failed;
    for (int attempt = 0; attempt < 2 && opened == RegularFile::Result::Failed; ++attempt) {
        if (!prepareLogFolder(folder, attempt > 0))
            return;
        opened = RegularFile::open(logFile, QIODevice::WriteOnly | QIODevice::Append, nullptr, 0600);
    }
    // Something other than a file in the log's place (a named pipe) takes no record.
    if (opened != RegularFile::Result::Opened)
        return;
    QTextStream stream(&logFile);
    stream.setCodec("UTF-8");
    stream << record << "\r\n";
    stream.flush();
    logFile.close();
}

QDebug operator<<(QDebug debug, const QByteArray* bytes)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    if (!bytes) {
        debug << "QByteArray(0x0)";
        return debug;
    }
    const QString text = Log::hexText(*bytes);
    debug << "QByteArray(" << static_cast<const void*>(bytes) << ", size=" << bytes->size() << ", data=" << text
          << ")";
    return debug;
}

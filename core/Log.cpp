#include "core/Log.h"

#include "core/LogCategories.h"
#include "core/RegularFile.h"
#include "core/SandBox.h"
#include "core/VisibleText.h"

#include <QFile>
#include <QMutex>
#include <QTextStream>

#include <utility>

#include <sys/stat.h>
#include <unistd.h>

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

// Tells the debug output why records reach no file, once for each reason in a row.
void tellOnce(const QString& p_Problem)
{
    static QBasicMutex s_Mutex;
    static QString s_Told;
    {
        QMutexLocker l_Lock(&s_Mutex);
        if (s_Told == p_Problem)
            return;
        s_Told = p_Problem;
    }
    qCWarning(lcCore).noquote() << QStringLiteral("%1: records reach the debug output only").arg(p_Problem);
}

// Appends the record to the hour's file. The log names every file the user saves: it goes only
// into a file of the user's own that no other user may write, in a log folder of the user's own (SandBox), which every record
// reaches anew; a folder made earlier that others may read is closed to them.
void appendToFile(const QString& p_Record)
{
    const SandBox::Opened l_Folder = SandBox::open(SandBox::Folder::Log);
    if (!l_Folder.ok()) {
        tellOnce(QStringLiteral("the log folder %1 cannot be used (%2: %3)")
                     .arg(VisibleText::escapeControls(SandBox::path(SandBox::Folder::Log)),
                          VisibleText::escapeControls(l_Folder.failedFolder()), l_Folder.reason()));
        return;
    }
    const QString l_Name = Log::fileNameFor(QDateTime::currentDateTime());
    const QString l_Path = l_Folder.path() + QLatin1Char('/') + l_Name;
    QFile l_File(l_Path);
    QString l_Why;
    // Something other than a file in the log's place (a named pipe) takes no record, nor a file
    // that another user may write.
    if (RegularFile::openOwn(l_File, l_Folder.handle(), QFile::encodeName(l_Name), QIODevice::WriteOnly | QIODevice::Append,
                             &l_Why, nullptr, 0600)
        == RegularFile::Result::Opened) {
        struct stat l_Status;
        if (::fstat(l_File.handle(), &l_Status) != 0)
            l_Why = qt_error_string(errno);
        else if (l_Status.st_uid != ::geteuid())
            l_Why = QStringLiteral("it is a file of user %1").arg(l_Status.st_uid);
        if (l_Why.isEmpty()) {
            QTextStream l_Stream(&l_File);
            l_Stream.setCodec("UTF-8");
            l_Stream << p_Record << "\r\n";
            l_Stream.flush();
            return;
        }
    }
    tellOnce(QStringLiteral("the log file %1 takes no record (%2)").arg(VisibleText::escapeControls(l_Path), l_Why));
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
    // A record made on the way to the file (the walk refusing another user's link) reaches the
    // debug output alone.
    static thread_local bool s_appending = false;
    if (s_appending)
        return;
    s_appending = true;
    appendToFile(record);
    s_appending = false;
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

#pragma once

#include <QDateTime>
#include <QDebug>
#include <QLoggingCategory>
#include <QString>

// The one log facility: formats a record, prints it to the debug output under quorin.core and
// appends it to the hourly file <y><M><d><h>.txt of the log folder (SandBox), the file and the
// folder the user's alone. Levels: 0 debug, 1 warning,
// 2 critical, 3 fatal, anything else info. The file takes every record; the debug output follows
// the logging rules: warning records as warnings, critical and fatal ones as critical messages
// (shown by default), the others as debug lines (shown when the rules turn them on).
void _WRITE_LOG_FILE_(int level, QString file, QString line, QString message);
// The same record, shown in the debug output under `echo` instead of quorin.core: per-event
// records of hot paths pass a trace category, whose debug lines stay off when only the layer's
// are turned on, while the file keeps every record.
void _WRITE_LOG_FILE_(const QLoggingCategory& echo, int level, QString file, QString line, QString message);

// Hex dump of a frame on one line: QByteArray(0x..., size=N, data="0X01 0XFF").
QDebug operator<<(QDebug debug, const QByteArray* bytes);

namespace Log {
// The bytes as "0XAA 0X55 0X0A": two upper-case hex digits each, one blank between, none after.
QString hexText(const QByteArray& bytes);
QString levelWord(int level);
// The kind of debug message a record of the level is echoed as.
QtMsgType echoType(int level);
// The file, line and message texts with their controls and direction controls escaped
// (VisibleText::escapeControls): a record is always two lines, whatever a caller passes.
QString formatRecord(int level, const QString& file, const QString& line, const QString& message,
                     const QDateTime& time);
QString fileNameFor(const QDateTime& time);
// The record as the debug output shows it: its line ends as real line ends, none at the end.
QString echoText(const QString& record);

constexpr const char* baseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}
} // namespace Log

// Writes a record with the calling source file's name and line.
#define WRITE_LOG(level, message) \
    _WRITE_LOG_FILE_((level), QString::fromUtf8(Log::baseName(__FILE__)), QString::number(__LINE__), (message))
// The same, echoed to the debug output under `category` (a function such as lcEditorTrace).
#define WRITE_LOG_AS(category, level, message)                                                         \
    _WRITE_LOG_FILE_(category(), (level), QString::fromUtf8(Log::baseName(__FILE__)), QString::number(__LINE__), \
                     (message))

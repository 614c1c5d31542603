/*
 * Filters two fixed warnings out of Qt's log and hands the other messages to the handler installed
 * before.
 */
#include "OffscreenWindowWarnings.h"

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler s_next = nullptr;

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg
        && (message == QLatin1String("This plugin does not support setting window opacity")
            || message == QLatin1String("This plugin does not support raise()")))
        return;
    if (s_next)
        s_next(type, context, message);
}

} // namespace

namespace QuorinTest {

void dropOffscreenWindowWarnings()
{
    QtMessageHandler previous = qInstallMessageHandler(filter);
    // On a second call the previous handler is filter itself; keeping it would make filter call
    // itself endlessly.
    if (previous != filter)
        s_next = previous;
}

} // namespace QuorinTest

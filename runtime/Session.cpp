/*
 * Counts in 64 bits, without a lock, for one shared instance.
 */
#include "runtime/Session.h"

Session g_session;

Session::Session(QObject* parent)
    : QObject(parent)
{
}

qint64 Session::next()
{
    return ++m_counter;
}

void Session::clear()
{
    m_counter = 0;
}

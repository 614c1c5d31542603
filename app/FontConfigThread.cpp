/*
 * Runs a callback on its own thread, with the C locale set for that thread alone.
 */
#include "app/FontConfigThread.h"

#include <clocale>
#include <locale.h>
#include <utility>

FontConfigThread::FontConfigThread(std::function<void()> read)
    : m_thread([read = std::move(read)] {
        const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (cLocale)
            uselocale(cLocale);
        read();
        // The thread has to leave the locale before it is freed.
        if (cLocale) {
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(cLocale);
        }
    })
{
}

FontConfigThread::~FontConfigThread()
{
    wait();
}

void FontConfigThread::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

#pragma once

#include <functional>
#include <thread>

// Runs the reading of the system's font configuration on a thread while start-up goes on (the
// application object connects to the display meanwhile). The thread reads with a locale of its
// own, the C locale that the configuration files are written in: the application object sets
// the process's locale while the thread runs, and setlocale() is not safe beside a thread that
// parses numbers.
class FontConfigThread
{
public:
    explicit FontConfigThread(std::function<void()> read);
    ~FontConfigThread();

    FontConfigThread(const FontConfigThread&) = delete;
    FontConfigThread& operator=(const FontConfigThread&) = delete;

    // Returns once the reading is done; before the first font is used.
    void wait();

private:
    std::thread m_thread;
};

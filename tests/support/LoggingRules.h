#pragma once

#include <QString>

// Logging rules set through the API while it lives (rules from QT_LOGGING_RULES still win): a
// test that reads a layer's debug lines turns them on, as they are off by default.
class LoggingRules
{
public:
    explicit LoggingRules(const QString& rules);
    ~LoggingRules();
    LoggingRules(const LoggingRules&) = delete;
    LoggingRules& operator=(const LoggingRules&) = delete;
};

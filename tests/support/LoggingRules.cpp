/*
 * Sets the given filter rules, then clears them instead of restoring earlier ones.
 */
#include "LoggingRules.h"

#include <QLoggingCategory>

LoggingRules::LoggingRules(const QString& rules)
{
    QLoggingCategory::setFilterRules(rules);
}

LoggingRules::~LoggingRules()
{
    QLoggingCategory::setFilterRules(QString());
}

/*
 * Checks the JSON type of a value before converting it, so a string such as "12" is not parsed as
 * a number but gives the default.
 */
#include "core/JsonRead.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

int JsonRead::integer(const QJsonValue& p_Value, int p_Default)
{
    if (!p_Value.isDouble())
        return p_Default;
    const double l_Value = p_Value.toDouble();
    // The range is checked before the cast, since casting a double beyond int's range is
    // undefined. 3.5 and 1e10 both give the default.
    if (std::trunc(l_Value) != l_Value || l_Value < std::numeric_limits<int>::min()
        || l_Value > std::numeric_limits<int>::max())
        return p_Default;
    return static_cast<int>(l_Value);
}

int JsonRead::rounded(const QJsonValue& p_Value, int p_Default)
{
    if (!p_Value.isDouble())
        return p_Default;
    // Halves go up for negatives too: 2.5 becomes 3, -2.5 becomes -2.
    const double l_Value = std::floor(p_Value.toDouble() + 0.5);
    if (l_Value < std::numeric_limits<int>::min() || l_Value > std::numeric_limits<int>::max())
        return p_Default;
    return static_cast<int>(l_Value);
}

double JsonRead::number(const QJsonValue& p_Value, double p_Default)
{
    return p_Value.isDouble() ? p_Value.toDouble() : p_Default;
}

double JsonRead::coordinate(const QJsonValue& p_Value, double p_Default)
{
    const double l_Value = number(p_Value, p_Default);
    // NaN has no order, so qBound could not bring it into range. The default is bounded as well.
    if (std::isnan(l_Value))
        return 0;
    return qBound(-CanvasReach, l_Value, CanvasReach);
}

bool JsonRead::boolean(const QJsonValue& p_Value)
{
    return p_Value.isBool() && p_Value.toBool();
}

QString JsonRead::string(const QJsonValue& p_Value)
{
    return p_Value.isString() ? p_Value.toString() : QString();
}

#pragma once

#include <QJsonValue>
#include <QString>

// The reading rules of project.json values: a value of the wrong JSON type reads as the default.
class JsonRead
{
public:
    // A JSON number with a whole value that fits a 32-bit signed integer.
    static int integer(const QJsonValue& p_Value, int p_Default = 0);
    // Any JSON number, fractional ones included.
    static double number(const QJsonValue& p_Value, double p_Default = 0);
    // A position or size on a script canvas: a JSON number brought within +-CanvasReach, where
    // painting and the scene's arithmetic stay in range.
    static double coordinate(const QJsonValue& p_Value, double p_Default = 0);
    static constexpr double CanvasReach = 100000;
    // A JSON number rounded to the nearest whole number (halves up) that fits a 32-bit signed
    // integer.
    static int rounded(const QJsonValue& p_Value, int p_Default = 0);
    static bool boolean(const QJsonValue& p_Value);
    static QString string(const QJsonValue& p_Value);
};

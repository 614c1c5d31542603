#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVector>

// Reads JSON text as Qt's reader does, but keeps U+FEFF: Qt's reader drops a raw U+FEFF from the
// start of a string or key without escapes. Raw U+FEFF inside strings is handed to it escaped;
// outside strings the text is left alone, so that a byte order mark opening the text is skipped
// and one anywhere else is an error, as before. The only reader of JSON text in the program.
class JsonTextReader
{
public:
    // The object or array the text holds; an undefined value when it holds none, p_pError then
    // saying why, its offset counted in p_Text.
    static QJsonValue read(const QByteArray& p_Text, QJsonParseError* p_pError = nullptr);
    // The object the text holds; an empty one when it holds an array or no JSON.
    static QJsonObject object(const QByteArray& p_Text, QJsonParseError* p_pError = nullptr);
    // The array the text holds; an empty one when it holds an object or no JSON.
    static QJsonArray array(const QByteArray& p_Text, QJsonParseError* p_pError = nullptr);

    // The text with every raw U+FEFF inside a string written as \ufeff; p_Text itself, not
    // copied, when no string holds one. p_pEscapedAt, when given, receives where in p_Text the
    // escaped ones stood.
    static QByteArray escaped(const QByteArray& p_Text, QVector<int>* p_pEscapedAt = nullptr);
};

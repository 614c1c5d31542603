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
//
// Qt keeps a key without escapes as UTF-8 and one with escapes as UTF-16, and sorts an object's
// keys by comparing the two forms by code points but two UTF-16 keys by code units: where a key
// holds a character above U+FFFF (or a lone surrogate) the orders disagree, and Qt's sort then
// leaves a key twice and the members in an order that depends on the text's. Where the text could
// hold such a key, every key with a character beyond ASCII is handed to Qt with one escape, so
// that all of them are compared by code units, as the keys of objects built in the program are.
//
// A backslash before a byte beyond ASCII, in a string or a key, is refused as an illegal escape
// (Qt's reader would make up two UTF-16 units for it, a lone surrogate among them), at the offset
// of that byte, as Qt's reader refuses other escapes at the byte where they go wrong.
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

    // A stretch of the text that escaped() writes otherwise: p_Size bytes at p_At of the text
    // given stand as p_EscapedSize bytes in the text handed to Qt.
    struct Rewrite
    {
        int at = 0;
        int size = 0;
        int escapedSize = 0;
    };
    // The text as handed to Qt's reader: every raw U+FEFF inside a string written as \ufeff and,
    // where needed (see above), the first character beyond ASCII of each key without escapes as
    // its \u escape; and the first byte beyond ASCII after a backslash in a string as an escape
    // that Qt's reader refuses, nothing after it rewritten. p_Text itself, not copied, when nothing
    // is rewritten. p_pRewrites, when given, receives what was rewritten, in text order.
    static QByteArray escaped(const QByteArray& p_Text, QVector<Rewrite>* p_pRewrites = nullptr);
};

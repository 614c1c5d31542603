#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

// The indented JSON text of project files: byte for byte what QJsonDocument::toJson() writes
// (four spaces per level, one member per line, keys in the object's order, the same number and
// string forms), written in one pass into one growing buffer. Qt's writer builds a new indent
// string for every nested array and object and a new buffer for every string, which dominated
// saving the deeply nested block arrays of large projects.
class JsonText
{
public:
    // Receives the text piece by piece; false stops the writing.
    using Sink = std::function<bool(const char* p_Data, int p_Size)>;

    static QByteArray indented(const QJsonObject& p_Object);
    static QByteArray indented(const QJsonArray& p_Array);
    // The same text handed on in pieces of about PieceBytes as it is written, so that the whole
    // text (many megabytes for a large project) never has to be held. False when the sink refused
    // a piece.
    static bool indented(const QJsonObject& p_Object, const Sink& p_Sink);

    static constexpr int PieceBytes = 64 * 1024;
};

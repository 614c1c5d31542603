#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <functional>

// The indented JSON text of project files: byte for byte what QJsonDocument::toJson() writes
// (four spaces per level, one member per line, keys in the object's order, the same number and
// string forms). Unlike QJsonDocument it can hand the text on in pieces while writing it: the
// deeply nested block arrays of a large project indent to many megabytes, which a save then
// never holds (nor faults into memory) at once.
class JsonText
{
public:
    // Receives the text piece by piece; false stops the writing.
    using Sink = std::function<bool(const char* p_Data, int p_Size)>;

    static QByteArray indented(const QJsonObject& p_Object);
    // The same text handed on in pieces of about PieceBytes as it is written, so that the whole
    // text (many megabytes for a large project) never has to be held. False when the sink refused
    // a piece.
    static bool indented(const QJsonObject& p_Object, const Sink& p_Sink);

    static constexpr int PieceBytes = 64 * 1024;
};

#pragma once

#include "project/JsonTextWriter.h"

#include <QByteArray>
#include <QJsonObject>

// The indented JSON text of project files: byte for byte what QJsonDocument::toJson() writes.
// Unlike QJsonDocument it can hand the text on in pieces while writing it: the deeply nested block
// arrays of a large project indent to many megabytes, which a save then never holds (nor faults
// into memory) at once.
class JsonText
{
public:
    using Sink = JsonTextWriter::Sink;
    static constexpr int PieceBytes = JsonTextWriter::PieceBytes;

    static QByteArray indented(const QJsonObject& p_Object);
    // The same text handed on in pieces of about PieceBytes as it is written. False when the sink
    // refused a piece.
    static bool indented(const QJsonObject& p_Object, const Sink& p_Sink);
};

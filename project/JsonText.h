#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

// The indented JSON text of project files: byte for byte what QJsonDocument::toJson() writes
// (four spaces per level, one member per line, keys in the object's order, the same number and
// string forms), written in one pass into one growing buffer. Qt's writer builds a new indent
// string for every nested array and object and a new buffer for every string, which dominated
// saving the deeply nested block arrays of large projects.
class JsonText
{
public:
    static QByteArray indented(const QJsonObject& p_Object);
    static QByteArray indented(const QJsonArray& p_Array);
};

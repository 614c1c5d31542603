#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

// Writes JSON text byte for byte as QJsonDocument::toJson() does, indented (four spaces per level,
// one member per line) or compact, with the same number and string forms, but for U+FEFF (see
// string()). The only writer of JSON text in the program. An object's members are written in the
// order of their keys' UTF-16 code units, the order Qt keeps in objects built in the program; an
// object that Qt's reader sorted otherwise (see JsonTextReader) is written in that order too, so
// that an unchanged object is written the same way every time.
// Given a sink, it hands the text on in pieces as it grows: the deeply nested block arrays of a
// large project indent to many megabytes, which a save then never holds (nor faults into memory)
// at once.
//
// Besides whole values it takes arrays element by element (beginArray, element, endArray), and it
// can stand a value written by a function of its own in for a placeholder string of a record:
// large parts of a project (block stacks) then go straight to text instead of through QJsonValue.
class JsonTextWriter
{
public:
    // Receives the text piece by piece; false stops the writing.
    using Sink = std::function<bool(const char* p_Data, int p_Size)>;
    // Writes one value whose opening bracket stands at p_Level.
    using Splice = std::function<void(JsonTextWriter& p_Writer, int p_Level)>;

    enum class Layout { Indented, Compact };

    static constexpr int PieceBytes = 64 * 1024;

    // The whole indented text of an object or array, ending in a line break.
    static QByteArray indented(const QJsonObject& p_Object);
    static QByteArray indented(const QJsonArray& p_Array);
    // The same text of an object handed on as it is written, in pieces of whole multiples of
    // PieceBytes (the last one shorter). False when the sink refused a piece.
    static bool indented(const QJsonObject& p_Object, const Sink& p_Sink);
    // The compact text of an object or array: no spaces, no line breaks.
    static QByteArray compact(const QJsonObject& p_Object);
    static QByteArray compact(const QJsonArray& p_Array);

    // Without a sink the whole text stays in text(). A compact text ignores the levels given.
    explicit JsonTextWriter(const Sink* p_pSink = nullptr, Layout p_Layout = Layout::Indented);

    void value(const QJsonValue& p_Value, int p_Level);
    void array(const QJsonArray& p_Array, int p_Level);
    void object(const QJsonObject& p_Object, int p_Level);
    // A string value, quoted and escaped; never taken for a placeholder.
    void string(const QString& p_String);

    // An array written element by element: each element is written at p_Level + 1 after
    // element(); p_Count counts the elements written so far.
    void beginArray();
    void element(int p_Level, int& p_Count);
    void endArray(int p_Level, int p_Count);

    // A placeholder string for a record: wherever the writer meets it as a value, it calls the
    // splice instead. Placeholders are unique to this writer.
    QString placeholder(Splice p_Splice);

    // Writes the final line break (none when compact) and hands on what is left; false when the
    // sink refused a piece.
    bool finish();
    // The text written; complete after finish().
    const QByteArray& text() const { return m_text; }

private:
    void pass();
    void flush();
    // Hands the first p_Bytes written on to the sink; the rest moves to the front.
    void handOn(int p_Bytes);
    // The text is written into m_text's bytes ahead of its size: m_used bytes of it are written.
    // room() makes space for p_Bytes more and returns where they go.
    char* room(int p_Bytes)
    {
        if (m_text.size() - m_used < p_Bytes)
            grow(p_Bytes);
        return m_text.data() + m_used;
    }
    void grow(int p_Bytes);
    void put(char p_Byte) { *room(1) = p_Byte; ++m_used; }
    void put(const char* p_Bytes, int p_Size);
    template<int N>
    void put(const char (&p_Literal)[N])
    {
        put(p_Literal, N - 1);
    }
    // The whole text of one object or array.
    static QByteArray whole(const QJsonValue& p_Value, Layout p_Layout);
    void indent(int p_Level);
    // Whether the object keeps its members in the order they are written in.
    static bool keysInOrder(const QJsonObject& p_Object);
    // One member of an object whose opening brace stands at p_Level, after the separator unless
    // it is the first.
    void member(const QString& p_Key, const QJsonValue& p_Value, bool p_First, int p_Level);
    // The comma between members or elements, with its line break unless compact.
    void separator();
    void number(double p_Number);
    // Writes the unit as a \u escape at p_pOut; returns the end of what it wrote.
    static char* escapedUnit(char* p_pOut, char16_t p_Unit);
    bool splice(const QString& p_String, int p_Level);

    QByteArray m_text;
    int m_used = 0;
    const Sink* m_pSink = nullptr;
    bool m_compact = false;
    bool m_sinkFailed = false;
    QString m_placeholderPrefix;
    QHash<QString, Splice> m_splices;
};

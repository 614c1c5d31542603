/*
 * Turns QJsonValue trees into text by recursion: value() picks the form by type, and array() and
 * object() call it again one level deeper. The bytes gather in m_text, whose size runs ahead of
 * the m_used bytes really written. With a sink, pass() hands whole pieces on between members and
 * elements, so the buffer stays small; without one, the text grows until the end. finish() has to
 * come last, as it hands on or trims what is left and reports whether the sink refused anything.
 */
#include "core/JsonTextWriter.h"

#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Takes 0 to 15; callers mask or shift down to four bits first.
char hexDigit(uint p_Value) { return char(p_Value < 10 ? '0' + p_Value : 'a' + p_Value - 10); }

} // namespace

// The sink is kept by pointer, not copied, so it must outlive the writer.
JsonTextWriter::JsonTextWriter(const Sink* p_pSink, Layout p_Layout)
    : m_pSink(p_pSink)
    , m_compact(p_Layout == Layout::Compact)
{
    // Two pieces leave room for an element that runs past the end of the first before pass() is
    // reached. The buffer is resized, not reserved, because the bytes are written inside its size.
    if (m_pSink)
        m_text.resize(2 * PieceBytes);
}

void JsonTextWriter::grow(int p_Bytes)
{
    // At least doubling keeps the number of reallocations low over a long text. An empty buffer
    // asked for 1 byte gets 256, asked for 1000 it gets 1000. Pointers from an earlier room() are
    // stale after this.
    m_text.resize(std::max(m_used + p_Bytes, 2 * m_text.size() + 256));
}

void JsonTextWriter::put(const char* p_Bytes, int p_Size)
{
    std::memcpy(room(p_Size), p_Bytes, size_t(p_Size));
    m_used += p_Size;
}

void JsonTextWriter::indent(int p_Level)
{
    if (m_compact)
        return;
    const int l_Spaces = 4 * p_Level;
    std::memset(room(l_Spaces), ' ', size_t(l_Spaces));
    m_used += l_Spaces;
}

QByteArray JsonTextWriter::whole(const QJsonValue& p_Value, Layout p_Layout)
{
    JsonTextWriter l_Writer(nullptr, p_Layout);
    l_Writer.value(p_Value, 0);
    // text() is readable after this call; before it, the array still ends in unwritten spare
    // bytes.
    l_Writer.finish();
    return l_Writer.text();
}

QByteArray JsonTextWriter::indented(const QJsonObject& p_Object) { return whole(p_Object, Layout::Indented); }

QByteArray JsonTextWriter::indented(const QJsonArray& p_Array) { return whole(p_Array, Layout::Indented); }

QByteArray JsonTextWriter::compact(const QJsonObject& p_Object) { return whole(p_Object, Layout::Compact); }

QByteArray JsonTextWriter::compact(const QJsonArray& p_Array) { return whole(p_Array, Layout::Compact); }

bool JsonTextWriter::indented(const QJsonObject& p_Object, const Sink& p_Sink)
{
    JsonTextWriter l_Writer(&p_Sink);
    l_Writer.object(p_Object, 0);
    return l_Writer.finish();
}

void JsonTextWriter::value(const QJsonValue& p_Value, int p_Level)
{
    switch (p_Value.type()) {
    case QJsonValue::Bool:
        if (p_Value.toBool())
            put("true");
        else
            put("false");
        break;
    case QJsonValue::Double:
        number(p_Value.toDouble());
        break;
    case QJsonValue::String: {
        const QString l_String = p_Value.toString();
        // Placeholders are looked for among values alone. Keys go straight to string(), so a
        // placeholder used as a key would be written out literally.
        if (!splice(l_String, p_Level))
            string(l_String);
        break;
    }
    case QJsonValue::Array:
        array(p_Value.toArray(), p_Level);
        break;
    case QJsonValue::Object:
        object(p_Value.toObject(), p_Level);
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        put("null");
        break;
    }
}

// Opening and closing brackets at p_Level, the elements one level deeper.
void JsonTextWriter::array(const QJsonArray& p_Array, int p_Level)
{
    beginArray();
    int l_Count = 0;
    for (const QJsonValue& l_Element : p_Array) {
        element(p_Level, l_Count);
        value(l_Element, p_Level + 1);
    }
    endArray(p_Level, l_Count);
}

void JsonTextWriter::object(const QJsonObject& p_Object, int p_Level)
{
    if (m_compact)
        put('{');
    else
        put("{\n");
    // Members already in order are written straight from the object; the copy and sort below are
    // for the exception. QString's operator< compares code units, the order wanted here.
    if (keysInOrder(p_Object)) {
        for (auto l_It = p_Object.begin(); l_It != p_Object.end(); ++l_It)
            member(l_It.key(), l_It.value(), l_It == p_Object.begin(), p_Level);
    } else {
        std::vector<std::pair<QString, QJsonValue>> l_Members;
        l_Members.reserve(size_t(p_Object.size()));
        for (auto l_It = p_Object.begin(); l_It != p_Object.end(); ++l_It)
            l_Members.emplace_back(l_It.key(), l_It.value());
        // Stable, so that members with equal keys stay in the order the object gave them.
        std::stable_sort(l_Members.begin(), l_Members.end(),
                         [](const auto& p_A, const auto& p_B) { return p_A.first < p_B.first; });
        for (size_t l_Index = 0; l_Index < l_Members.size(); ++l_Index)
            member(l_Members[l_Index].first, l_Members[l_Index].second, l_Index == 0, p_Level);
    }
    // An empty object gets no second line break: at level 1 it is "{", a line break, four spaces
    // and "}".
    if (!p_Object.isEmpty() && !m_compact)
        put('\n');
    indent(p_Level);
    put('}');
}

bool JsonTextWriter::keysInOrder(const QJsonObject& p_Object)
{
    auto l_It = p_Object.begin();
    if (l_It == p_Object.end())
        return true;
    QString l_Previous = l_It.key();
    for (++l_It; l_It != p_Object.end(); ++l_It) {
        QString l_Key = l_It.key();
        // Equal neighbours count as out of order too, which sends an object with a repeated key
        // through the sort.
        if (!(l_Previous < l_Key))
            return false;
        l_Previous = std::move(l_Key);
    }
    return true;
}

void JsonTextWriter::member(const QString& p_Key, const QJsonValue& p_Value, bool p_First, int p_Level)
{
    if (!p_First)
        separator();
    indent(p_Level + 1);
    string(p_Key);
    if (m_compact)
        put(':');
    else
        put(": ");
    value(p_Value, p_Level + 1);
    // The member is complete here and no pointer into the buffer is held, so its bytes may be
    // moved. Arrays and objects inside the value have already passed on pieces of their own.
    pass();
}

void JsonTextWriter::beginArray()
{
    if (m_compact)
        put('[');
    else
        put("[\n");
}

void JsonTextWriter::element(int p_Level, int& p_Count)
{
    // The caller starts p_Count at 0 and gives the same variable to endArray(). The first element
    // gets no comma; a later one first lets the text of its predecessor go.
    if (p_Count++ > 0) {
        pass();
        separator();
    }
    indent(p_Level + 1);
}

void JsonTextWriter::endArray(int p_Level, int p_Count)
{
    if (p_Count > 0 && !m_compact)
        put('\n');
    indent(p_Level);
    put(']');
}

void JsonTextWriter::separator()
{
    if (m_compact)
        put(',');
    else
        put(",\n");
}

QString JsonTextWriter::placeholder(Splice p_Splice)
{
    // A code unit no record text starts with, and a random part no record can guess.
    if (m_placeholderPrefix.isEmpty()) {
        const quint64 l_Random = QRandomGenerator::global()->generate64();
        m_placeholderPrefix = QChar(0) + QString::number(l_Random, 36) + QChar(':');
    }
    // Entries stay in m_splices after use, so its size yields a new number each time: 0, 1, 2
    // after the one prefix. The same placeholder may also be met more than once.
    const QString l_Placeholder = m_placeholderPrefix + QString::number(m_splices.size());
    m_splices.insert(l_Placeholder, std::move(p_Splice));
    return l_Placeholder;
}

bool JsonTextWriter::splice(const QString& p_String, int p_Level)
{
    // The leading null character is a cheap test that spares ordinary strings the hash lookup. A
    // string that starts with one but is not a known placeholder is still written as a string.
    if (m_splices.isEmpty() || p_String.isEmpty() || !p_String.at(0).isNull())
        return false;
    const auto l_It = m_splices.constFind(p_String);
    if (l_It == m_splices.constEnd())
        return false;
    // Any comma, indent and key are already written, so the splice must add exactly one value, its
    // closing bracket at p_Level.
    l_It.value()(*this, p_Level);
    return true;
}

bool JsonTextWriter::finish()
{
    if (!m_compact)
        put('\n');
    if (m_pSink)
        flush();
    else
        m_text.resize(m_used);
    return !m_sinkFailed;
}

// Hands the whole pieces written so far on, keeping the rest; called between elements. Whole
// pieces go into the archive without being gathered again.
void JsonTextWriter::pass()
{
    // The division rounds down to whole pieces: of 150000 bytes, 131072 go on and 18928 stay.
    if (m_pSink && m_used >= PieceBytes)
        handOn(m_used / PieceBytes * PieceBytes);
}

void JsonTextWriter::flush()
{
    handOn(m_used);
}

void JsonTextWriter::handOn(int p_Bytes)
{
    // Once the sink has refused a piece it is not called again. The bytes are still dropped from
    // the buffer, so the rest of the writing runs on without piling up, and finish() returns
    // false.
    if (!m_sinkFailed && p_Bytes > 0 && !(*m_pSink)(m_text.constData(), p_Bytes))
        m_sinkFailed = true;
    m_used -= p_Bytes;
    // The kept bytes may overlap their new place, hence memmove and not memcpy.
    if (m_used > 0)
        std::memmove(m_text.data(), m_text.constData() + p_Bytes, size_t(m_used));
}

void JsonTextWriter::number(double p_Number)
{
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(p_Number)) {
        put("null");
        return;
    }
    // Whole numbers below 2^64 never take the exponent form; beyond that both forms agree
    // wherever they could differ.
    const double l_Abs = std::abs(p_Number);
    // 1e19 is whole and below the limit, so it is written as a 1 with nineteen zeros; 0.5 takes
    // the 'g' form.
    const bool l_Whole = l_Abs < 18446744073709551616.0 && std::floor(l_Abs) == l_Abs;
    const QByteArray l_Text = QByteArray::number(p_Number, l_Whole ? 'f' : 'g', QLocale::FloatingPointShortest);
    put(l_Text.constData(), l_Text.size());
}

char* JsonTextWriter::escapedUnit(char* p_pOut, char16_t p_Unit)
{
    *p_pOut++ = '\\';
    *p_pOut++ = 'u';
    *p_pOut++ = hexDigit(p_Unit >> 12);
    *p_pOut++ = hexDigit((p_Unit >> 8) & 0xF);
    *p_pOut++ = hexDigit((p_Unit >> 4) & 0xF);
    *p_pOut++ = hexDigit(p_Unit & 0xF);
    return p_pOut;
}

// Control characters, quote and backslash escaped; everything else as UTF-8, except lone
// surrogates, which have no UTF-8 form, and U+FEFF, which Qt's reader drops from the start of a
// raw string: both are written as \u escapes.
void JsonTextWriter::string(const QString& p_String)
{
    // No code unit takes more than six bytes (an escape); written in place.
    const int l_Size = p_String.size();
    // Room is made once for the worst case, because another room() in the loop could move the
    // buffer and leave l_pOut dangling. For "a" and a line break that is 14 bytes, of which 5 are
    // used, and m_used advances by those 5.
    char* const l_pStart = room(6 * l_Size + 2);
    char* l_pOut = l_pStart;
    *l_pOut++ = '"';
    const char16_t* l_Unit = reinterpret_cast<const char16_t*>(p_String.utf16());
    const char16_t* const l_End = l_Unit + l_Size;
    while (l_Unit != l_End) {
        const char16_t l_Code = *l_Unit++;
        if (l_Code < 0x80) {
            if (l_Code >= 0x20 && l_Code != '"' && l_Code != '\\') {
                *l_pOut++ = char(l_Code);
                continue;
            }
            char l_Short = 0;
            switch (l_Code) {
            case '"': l_Short = '"'; break;
            case '\\': l_Short = '\\'; break;
            case '\b': l_Short = 'b'; break;
            case '\f': l_Short = 'f'; break;
            case '\n': l_Short = 'n'; break;
            case '\r': l_Short = 'r'; break;
            case '\t': l_Short = 't'; break;
            default: break;
            }
            if (l_Short) {
                *l_pOut++ = '\\';
                *l_pOut++ = l_Short;
            } else {
                // Control characters without a short form end up here.
                l_pOut = escapedUnit(l_pOut, l_Code);
            }
        } else if (l_Code < 0x800) {
            *l_pOut++ = char(0xC0 | (l_Code >> 6));
            *l_pOut++ = char(0x80 | (l_Code & 0x3F));
        } else if (QChar::isSurrogate(l_Code)) {
            // A pair takes both units and gives four bytes: D83D DE00 is U+1F600, written F0 9F 98
            // 80. A high surrogate without its partner consumes just itself, so the unit after it
            // is handled in the next round.
            if (QChar::isHighSurrogate(l_Code) && l_Unit != l_End && QChar::isLowSurrogate(*l_Unit)) {
                const char32_t l_Point = QChar::surrogateToUcs4(l_Code, *l_Unit++);
                *l_pOut++ = char(0xF0 | (l_Point >> 18));
                *l_pOut++ = char(0x80 | ((l_Point >> 12) & 0x3F));
                *l_pOut++ = char(0x80 | ((l_Point >> 6) & 0x3F));
                *l_pOut++ = char(0x80 | (l_Point & 0x3F));
            } else {
                l_pOut = escapedUnit(l_pOut, l_Code);
            }
        } else if (l_Code == 0xFEFF) {
            l_pOut = escapedUnit(l_pOut, l_Code);
        } else {
            *l_pOut++ = char(0xE0 | (l_Code >> 12));
            *l_pOut++ = char(0x80 | ((l_Code >> 6) & 0x3F));
            *l_pOut++ = char(0x80 | (l_Code & 0x3F));
        }
    }
    *l_pOut++ = '"';
    m_used += int(l_pOut - l_pStart);
}

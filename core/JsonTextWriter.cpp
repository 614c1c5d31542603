#include "core/JsonTextWriter.h"

#include <QLocale>
#include <QRandomGenerator>

#include <cmath>

namespace {

char hexDigit(uint p_Value) { return char(p_Value < 10 ? '0' + p_Value : 'a' + p_Value - 10); }

} // namespace

JsonTextWriter::JsonTextWriter(const Sink* p_pSink)
    : m_pSink(p_pSink)
{
    if (m_pSink)
        m_text.reserve(2 * PieceBytes);
}

QByteArray JsonTextWriter::indented(const QJsonObject& p_Object)
{
    JsonTextWriter l_Writer;
    l_Writer.object(p_Object, 0);
    l_Writer.finish();
    return l_Writer.text();
}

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
        m_text += p_Value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        number(p_Value.toDouble());
        break;
    case QJsonValue::String: {
        const QString l_String = p_Value.toString();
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
        m_text += "null";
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
    m_text += "{\n";
    for (auto l_It = p_Object.begin(); l_It != p_Object.end(); ++l_It) {
        if (l_It != p_Object.begin())
            m_text += ",\n";
        indent(p_Level + 1);
        string(l_It.key());
        m_text += ": ";
        value(l_It.value(), p_Level + 1);
        pass();
    }
    if (!p_Object.isEmpty())
        m_text += '\n';
    indent(p_Level);
    m_text += '}';
}

void JsonTextWriter::beginArray()
{
    m_text += "[\n";
}

void JsonTextWriter::element(int p_Level, int& p_Count)
{
    if (p_Count++ > 0) {
        pass();
        m_text += ",\n";
    }
    indent(p_Level + 1);
}

void JsonTextWriter::endArray(int p_Level, int p_Count)
{
    if (p_Count > 0)
        m_text += '\n';
    indent(p_Level);
    m_text += ']';
}

QString JsonTextWriter::placeholder(Splice p_Splice)
{
    // A code unit no record text starts with, and a random part no record can guess.
    if (m_placeholderPrefix.isEmpty()) {
        const quint64 l_Random = QRandomGenerator::global()->generate64();
        m_placeholderPrefix = QChar(0) + QString::number(l_Random, 36) + QChar(':');
    }
    const QString l_Placeholder = m_placeholderPrefix + QString::number(m_splices.size());
    m_splices.insert(l_Placeholder, std::move(p_Splice));
    return l_Placeholder;
}

bool JsonTextWriter::splice(const QString& p_String, int p_Level)
{
    if (m_splices.isEmpty() || p_String.isEmpty() || !p_String.at(0).isNull())
        return false;
    const auto l_It = m_splices.constFind(p_String);
    if (l_It == m_splices.constEnd())
        return false;
    l_It.value()(*this, p_Level);
    return true;
}

bool JsonTextWriter::finish()
{
    m_text += '\n';
    if (m_pSink)
        flush();
    return !m_sinkFailed;
}

// Hands the text written so far on once it fills a piece; called between elements.
void JsonTextWriter::pass()
{
    if (m_pSink && m_text.size() >= PieceBytes)
        flush();
}

void JsonTextWriter::flush()
{
    if (!m_sinkFailed && !m_text.isEmpty() && !(*m_pSink)(m_text.constData(), m_text.size()))
        m_sinkFailed = true;
    m_text.resize(0);
}

void JsonTextWriter::number(double p_Number)
{
    if (!std::isfinite(p_Number)) {
        m_text += "null";
        return;
    }
    // Whole numbers below 2^64 never take the exponent form; beyond that both forms agree
    // wherever they could differ.
    const double l_Abs = std::abs(p_Number);
    const bool l_Whole = l_Abs < 18446744073709551616.0 && std::floor(l_Abs) == l_Abs;
    m_text += QByteArray::number(p_Number, l_Whole ? 'f' : 'g', QLocale::FloatingPointShortest);
}

void JsonTextWriter::escapedUnit(char16_t p_Unit)
{
    const char l_Escape[] = {'\\', 'u', hexDigit(p_Unit >> 12), hexDigit((p_Unit >> 8) & 0xF),
                             hexDigit((p_Unit >> 4) & 0xF), hexDigit(p_Unit & 0xF)};
    m_text.append(l_Escape, sizeof l_Escape);
}

// Control characters, quote and backslash escaped; everything else as UTF-8, except lone
// surrogates, which have no UTF-8 form and are written as \u escapes.
void JsonTextWriter::string(const QString& p_String)
{
    m_text += '"';
    const char16_t* l_Unit = reinterpret_cast<const char16_t*>(p_String.utf16());
    const char16_t* const l_End = l_Unit + p_String.size();
    while (l_Unit != l_End) {
        const char16_t l_Code = *l_Unit++;
        if (l_Code < 0x80) {
            if (l_Code >= 0x20 && l_Code != '"' && l_Code != '\\') {
                m_text += char(l_Code);
                continue;
            }
            switch (l_Code) {
            case '"': m_text += "\\\""; break;
            case '\\': m_text += "\\\\"; break;
            case '\b': m_text += "\\b"; break;
            case '\f': m_text += "\\f"; break;
            case '\n': m_text += "\\n"; break;
            case '\r': m_text += "\\r"; break;
            case '\t': m_text += "\\t"; break;
            default: escapedUnit(l_Code); break;
            }
        } else if (l_Code < 0x800) {
            m_text += char(0xC0 | (l_Code >> 6));
            m_text += char(0x80 | (l_Code & 0x3F));
        } else if (QChar::isSurrogate(l_Code)) {
            if (QChar::isHighSurrogate(l_Code) && l_Unit != l_End && QChar::isLowSurrogate(*l_Unit)) {
                const char32_t l_Point = QChar::surrogateToUcs4(l_Code, *l_Unit++);
                m_text += char(0xF0 | (l_Point >> 18));
                m_text += char(0x80 | ((l_Point >> 12) & 0x3F));
                m_text += char(0x80 | ((l_Point >> 6) & 0x3F));
                m_text += char(0x80 | (l_Point & 0x3F));
            } else {
                escapedUnit(l_Code);
            }
        } else {
            m_text += char(0xE0 | (l_Code >> 12));
            m_text += char(0x80 | ((l_Code >> 6) & 0x3F));
            m_text += char(0x80 | (l_Code & 0x3F));
        }
    }
    m_text += '"';
}

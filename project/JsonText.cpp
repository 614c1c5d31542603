#include "project/JsonText.h"

#include <QJsonArray>
#include <QLocale>

#include <cmath>

namespace {

class Writer
{
public:
    QByteArray m_text;
    // Without a sink the whole text stays in m_text.
    const JsonText::Sink* m_pSink = nullptr;
    bool m_sinkFailed = false;

    // Hands the text written so far on once it fills a piece; called between elements.
    void pass()
    {
        if (m_pSink && m_text.size() >= JsonText::PieceBytes)
            flush();
    }

    void flush()
    {
        if (!m_sinkFailed && !m_text.isEmpty() && !(*m_pSink)(m_text.constData(), m_text.size()))
            m_sinkFailed = true;
        m_text.resize(0);
    }

    void value(const QJsonValue& p_Value, int p_Level)
    {
        switch (p_Value.type()) {
        case QJsonValue::Bool:
            m_text += p_Value.toBool() ? "true" : "false";
            break;
        case QJsonValue::Double:
            number(p_Value.toDouble());
            break;
        case QJsonValue::String:
            string(p_Value.toString());
            break;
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
    void array(const QJsonArray& p_Array, int p_Level)
    {
        m_text += "[\n";
        for (auto l_It = p_Array.begin(); l_It != p_Array.end(); ++l_It) {
            if (l_It != p_Array.begin())
                m_text += ",\n";
            indent(p_Level + 1);
            value(*l_It, p_Level + 1);
            pass();
        }
        if (!p_Array.isEmpty())
            m_text += '\n';
        indent(p_Level);
        m_text += ']';
    }

    void object(const QJsonObject& p_Object, int p_Level)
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

private:
    void indent(int p_Level) { m_text.append(4 * p_Level, ' '); }

    void number(double p_Number)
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

    static char hexDigit(uint p_Value) { return char(p_Value < 10 ? '0' + p_Value : 'a' + p_Value - 10); }

    void escapedUnit(char16_t p_Unit)
    {
        const char l_Escape[] = {'\\', 'u', hexDigit(p_Unit >> 12), hexDigit((p_Unit >> 8) & 0xF),
                                 hexDigit((p_Unit >> 4) & 0xF), hexDigit(p_Unit & 0xF)};
        m_text.append(l_Escape, sizeof l_Escape);
    }

    // Control characters, quote and backslash escaped; everything else as UTF-8, except lone
    // surrogates, which have no UTF-8 form and are written as \u escapes.
    void string(const QString& p_String)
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
};

} // namespace

QByteArray JsonText::indented(const QJsonObject& p_Object)
{
    Writer l_Writer;
    l_Writer.object(p_Object, 0);
    l_Writer.m_text += '\n';
    return l_Writer.m_text;
}


bool JsonText::indented(const QJsonObject& p_Object, const Sink& p_Sink)
{
    Writer l_Writer;
    l_Writer.m_pSink = &p_Sink;
    l_Writer.m_text.reserve(2 * PieceBytes);
    l_Writer.object(p_Object, 0);
    l_Writer.m_text += '\n';
    l_Writer.flush();
    return !l_Writer.m_sinkFailed;
}

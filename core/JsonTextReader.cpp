#include "core/JsonTextReader.h"

#include <QJsonDocument>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace {

// U+FEFF in UTF-8.
constexpr char s_mark[] = "\xEF\xBB\xBF";
constexpr int s_markSize = 3;
constexpr char s_escape[] = "\\ufeff";
constexpr int s_escapeSize = 6;
// Stands for a byte beyond ASCII after a backslash: with the backslash, an escape that Qt's reader
// refuses at its first byte after the backslash, as IllegalEscapeSequence.
constexpr char s_refused[] = "u-";
constexpr int s_refusedSize = 2;

bool isMark(const char* p_pAt, const char* p_pEnd)
{
    return p_pEnd - p_pAt >= s_markSize && std::memcmp(p_pAt, s_mark, s_markSize) == 0;
}

bool holdsMark(const char* p_pFrom, const char* p_pEnd)
{
    while (p_pFrom < p_pEnd) {
        const void* l_pLead = std::memchr(p_pFrom, s_mark[0], size_t(p_pEnd - p_pFrom));
        if (!l_pLead)
            return false;
        p_pFrom = static_cast<const char*>(l_pLead);
        if (isMark(p_pFrom, p_pEnd))
            return true;
        ++p_pFrom;
    }
    return false;
}

// Whether a byte is 0xF0 or above, as the lead byte of a four-byte UTF-8 form (a character above
// U+FFFF) is: the largest byte of each block, which the compiler finds many bytes at a time.
bool holdsFourByteLead(const char* p_pFrom, const char* p_pEnd)
{
    constexpr int l_Block = 1024;
    const auto* l_pAt = reinterpret_cast<const uchar*>(p_pFrom);
    const auto* const l_pEnd = reinterpret_cast<const uchar*>(p_pEnd);
    for (; l_pEnd - l_pAt >= l_Block; l_pAt += l_Block) {
        uchar l_Largest = 0;
        for (int l_Index = 0; l_Index < l_Block; ++l_Index)
            l_Largest = std::max(l_Largest, l_pAt[l_Index]);
        if (l_Largest >= 0xF0)
            return true;
    }
    for (; l_pAt < l_pEnd; ++l_pAt) {
        if (*l_pAt >= 0xF0)
            return true;
    }
    return false;
}

// The second hex digit of the surrogates' escapes, \ud800 to \udfff.
bool isSurrogateDigit(char p_Digit)
{
    return (p_Digit >= '8' && p_Digit <= '9') || (p_Digit >= 'a' && p_Digit <= 'f') || (p_Digit >= 'A' && p_Digit <= 'F');
}

// What the escapes of a text hold that the reader must see to.
struct EscapesHeld
{
    // A \u escape of a surrogate.
    bool surrogate = false;
    // A backslash before a byte beyond ASCII.
    bool byteBeyondAscii = false;
};

EscapesHeld escapesHeld(const char* p_pFrom, const char* p_pEnd)
{
    EscapesHeld l_Held;
    while (p_pFrom < p_pEnd && !(l_Held.surrogate && l_Held.byteBeyondAscii)) {
        const void* l_pBackslash = std::memchr(p_pFrom, '\\', size_t(p_pEnd - p_pFrom));
        if (!l_pBackslash)
            break;
        p_pFrom = static_cast<const char*>(l_pBackslash);
        if (p_pEnd - p_pFrom >= 4 && p_pFrom[1] == 'u' && (p_pFrom[2] == 'd' || p_pFrom[2] == 'D')
            && isSurrogateDigit(p_pFrom[3]))
            l_Held.surrogate = true;
        else if (p_pEnd - p_pFrom >= 2 && uchar(p_pFrom[1]) >= 0x80)
            l_Held.byteBeyondAscii = true;
        // The escaped byte too: an escaped backslash starts no escape.
        p_pFrom += 2;
    }
    return l_Held;
}

// The character of the UTF-8 form at p_pAt, strictly as Qt's reader decodes it (no overlong
// forms, no surrogates, nothing above U+10FFFF); p_pSize receives its length. 0 when the bytes
// form none, which Qt's reader then refuses.
char32_t decodedCharacter(const char* p_pAt, const char* p_pEnd, int* p_pSize)
{
    const auto l_Byte = [p_pAt](int p_Index) { return uchar(p_pAt[p_Index]); };
    const uchar l_Lead = l_Byte(0);
    int l_Size = 0;
    char32_t l_Character = 0;
    char32_t l_Least = 0;
    if (l_Lead >= 0xC2 && l_Lead <= 0xDF) {
        l_Size = 2;
        l_Character = l_Lead & 0x1F;
        l_Least = 0x80;
    } else if (l_Lead >= 0xE0 && l_Lead <= 0xEF) {
        l_Size = 3;
        l_Character = l_Lead & 0x0F;
        l_Least = 0x800;
    } else if (l_Lead >= 0xF0 && l_Lead <= 0xF4) {
        l_Size = 4;
        l_Character = l_Lead & 0x07;
        l_Least = 0x10000;
    } else {
        return 0;
    }
    if (p_pEnd - p_pAt < l_Size)
        return 0;
    for (int l_Index = 1; l_Index < l_Size; ++l_Index) {
        if ((l_Byte(l_Index) & 0xC0) != 0x80)
            return 0;
        l_Character = (l_Character << 6) | (l_Byte(l_Index) & 0x3F);
    }
    if (l_Character < l_Least || l_Character > 0x10FFFF || (l_Character >= 0xD800 && l_Character <= 0xDFFF))
        return 0;
    *p_pSize = l_Size;
    return l_Character;
}

char hexDigit(uint p_Value) { return char(p_Value < 10 ? '0' + p_Value : 'a' + p_Value - 10); }

// Writes the UTF-16 unit as a \u escape at p_pOut; returns the end of what it wrote.
char* escapedUnit(char* p_pOut, char16_t p_Unit)
{
    *p_pOut++ = '\\';
    *p_pOut++ = 'u';
    for (int l_Shift = 12; l_Shift >= 0; l_Shift -= 4)
        *p_pOut++ = hexDigit((p_Unit >> l_Shift) & 0xF);
    return p_pOut;
}

// Inside a string: the first byte from p_pFrom on that is a quote, a backslash or beyond ASCII,
// looked for eight bytes at a time; p_pEnd when there is none.
const char* nextInString(const char* p_pFrom, const char* p_pEnd)
{
    constexpr quint64 l_Ones = 0x0101010101010101ULL;
    constexpr quint64 l_HighBits = 0x8080808080808080ULL;
    for (; p_pEnd - p_pFrom >= 8; p_pFrom += 8) {
        quint64 l_Word;
        std::memcpy(&l_Word, p_pFrom, 8);
        // A byte of the word is zero after the xor where it was the quote or the backslash.
        const quint64 l_Quotes = l_Word ^ (l_Ones * '"');
        const quint64 l_Backslashes = l_Word ^ (l_Ones * '\\');
        if ((((l_Quotes - l_Ones) & ~l_Quotes) | ((l_Backslashes - l_Ones) & ~l_Backslashes) | l_Word) & l_HighBits)
            break;
    }
    for (; p_pFrom < p_pEnd; ++p_pFrom) {
        const uchar l_Byte = uchar(*p_pFrom);
        if (l_Byte == '"' || l_Byte == '\\' || l_Byte >= 0x80)
            return p_pFrom;
    }
    return p_pEnd;
}

// Whether the string that ends before p_pAfter is a key: a colon follows it.
bool isKey(const char* p_pAfter, const char* p_pEnd)
{
    while (p_pAfter < p_pEnd && (*p_pAfter == ' ' || *p_pAfter == '\t' || *p_pAfter == '\n' || *p_pAfter == '\r'))
        ++p_pAfter;
    return p_pAfter < p_pEnd && *p_pAfter == ':';
}

// The text handed to Qt, built as a copy only once a stretch is rewritten.
class EscapedText
{
public:
    EscapedText(const QByteArray& p_Text, QVector<JsonTextReader::Rewrite>* p_pRewrites)
        : m_text(p_Text)
        , m_pCopied(p_Text.constData())
        , m_pRewrites(p_pRewrites)
    {
    }

    // The p_Size bytes at p_pAt stand as the p_EscapedSize bytes at p_pEscaped.
    void rewrite(const char* p_pAt, int p_Size, const char* p_pEscaped, int p_EscapedSize)
    {
        if (m_out.isNull())
            m_out.reserve(m_text.size() + 64);
        m_out.append(m_pCopied, int(p_pAt - m_pCopied));
        m_out.append(p_pEscaped, p_EscapedSize);
        m_pCopied = p_pAt + p_Size;
        if (m_pRewrites)
            m_pRewrites->append({int(p_pAt - m_text.constData()), p_Size, p_EscapedSize});
    }

    QByteArray result()
    {
        if (m_out.isNull())
            return m_text;
        m_out.append(m_pCopied, int(m_text.constData() + m_text.size() - m_pCopied));
        return m_out;
    }

private:
    const QByteArray& m_text;
    const char* m_pCopied;
    QVector<JsonTextReader::Rewrite>* m_pRewrites;
    QByteArray m_out;
};

} // namespace

QByteArray JsonTextReader::escaped(const QByteArray& p_Text, QVector<Rewrite>* p_pRewrites)
{
    const char* const l_pBegin = p_Text.constData();
    const char* const l_pEnd = l_pBegin + p_Text.size();
    // Most texts hold no U+FEFF at all, or only the byte order mark opening them, which stands
    // outside any string, no character that orders keys otherwise and no backslash before a byte
    // beyond ASCII: those go to the parser as they are.
    const bool l_Marks = holdsMark(isMark(l_pBegin, l_pEnd) ? l_pBegin + s_markSize : l_pBegin, l_pEnd);
    const EscapesHeld l_Held = escapesHeld(l_pBegin, l_pEnd);
    const bool l_KeysToEscape = l_Held.surrogate || holdsFourByteLead(l_pBegin, l_pEnd);
    if (!l_Marks && !l_KeysToEscape && !l_Held.byteBeyondAscii)
        return p_Text;

    EscapedText l_Out(p_Text, p_pRewrites);
    bool l_InString = false;
    // Of the string being read: its first byte beyond ASCII, and whether Qt meets an escape in it.
    const char* l_pBeyondAscii = nullptr;
    bool l_Escapes = false;
    for (const char* l_pAt = l_pBegin; l_pAt < l_pEnd; ++l_pAt) {
        if (!l_InString) {
            l_pAt = static_cast<const char*>(std::memchr(l_pAt, '"', size_t(l_pEnd - l_pAt)));
            if (!l_pAt)
                break;
            l_InString = true;
            l_pBeyondAscii = nullptr;
            l_Escapes = false;
            continue;
        }
        l_pAt = nextInString(l_pAt, l_pEnd);
        if (l_pAt == l_pEnd)
            break;
        const char l_Byte = *l_pAt;
        if (l_Byte == '"') {
            l_InString = false;
            int l_Size = 0;
            const char32_t l_Character = l_KeysToEscape && l_pBeyondAscii && !l_Escapes && isKey(l_pAt + 1, l_pEnd)
                                             ? decodedCharacter(l_pBeyondAscii, l_pAt, &l_Size)
                                             : 0;
            if (l_Character) {
                char l_Escape[12];
                char* l_pEscapeEnd = l_Escape;
                if (QChar::requiresSurrogates(l_Character)) {
                    l_pEscapeEnd = escapedUnit(l_pEscapeEnd, QChar::highSurrogate(l_Character));
                    l_pEscapeEnd = escapedUnit(l_pEscapeEnd, QChar::lowSurrogate(l_Character));
                } else {
                    l_pEscapeEnd = escapedUnit(l_pEscapeEnd, char16_t(l_Character));
                }
                l_Out.rewrite(l_pBeyondAscii, l_Size, l_Escape, int(l_pEscapeEnd - l_Escape));
            }
        } else if (l_Byte == '\\') {
            l_Escapes = true;
            // Skips the escaped character, a quote or backslash among them.
            if (++l_pAt == l_pEnd)
                break;
            // Qt's reader would make up characters for it: the text is refused there.
            if (uchar(*l_pAt) >= 0x80) {
                l_Out.rewrite(l_pAt, 1, s_refused, s_refusedSize);
                break;
            }
        } else if (l_Byte == s_mark[0] && isMark(l_pAt, l_pEnd)) {
            l_Out.rewrite(l_pAt, s_markSize, s_escape, s_escapeSize);
            l_Escapes = true;
            l_pAt += s_markSize - 1;
        } else if (!l_pBeyondAscii) {
            l_pBeyondAscii = l_pAt;
        }
    }
    return l_Out.result();
}

QJsonValue JsonTextReader::read(const QByteArray& p_Text, QJsonParseError* p_pError)
{
    QVector<Rewrite> l_Rewrites;
    QJsonParseError l_Error;
    const QJsonDocument l_Document = QJsonDocument::fromJson(escaped(p_Text, &l_Rewrites), &l_Error);
    if (l_Error.error != QJsonParseError::NoError && !l_Rewrites.isEmpty()) {
        // Where the error lies in the text as given: each stretch rewritten before it changed
        // the length by the difference of its forms; within one, the error is at its start.
        int l_Offset = l_Error.offset;
        int l_Shift = 0;
        for (const Rewrite& l_Rewrite : qAsConst(l_Rewrites)) {
            const int l_EscapedAt = l_Rewrite.at + l_Shift;
            if (l_EscapedAt >= l_Error.offset)
                break;
            if (l_Error.offset < l_EscapedAt + l_Rewrite.escapedSize) {
                l_Offset = l_Rewrite.at;
                break;
            }
            l_Shift += l_Rewrite.escapedSize - l_Rewrite.size;
            l_Offset = l_Error.offset - l_Shift;
        }
        l_Error.offset = l_Offset;
    }
    if (p_pError)
        *p_pError = l_Error;
    if (l_Document.isObject())
        return l_Document.object();
    if (l_Document.isArray())
        return l_Document.array();
    return QJsonValue(QJsonValue::Undefined);
}

QJsonObject JsonTextReader::object(const QByteArray& p_Text, QJsonParseError* p_pError)
{
    return read(p_Text, p_pError).toObject();
}

QJsonArray JsonTextReader::array(const QByteArray& p_Text, QJsonParseError* p_pError)
{
    return read(p_Text, p_pError).toArray();
}

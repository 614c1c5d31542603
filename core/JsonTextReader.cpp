#include "core/JsonTextReader.h"

#include <QJsonDocument>
#include <QVector>

#include <cstring>

namespace {

// U+FEFF in UTF-8.
constexpr char s_mark[] = "\xEF\xBB\xBF";
constexpr int s_markSize = 3;
constexpr char s_escape[] = "\\ufeff";
constexpr int s_escapeSize = 6;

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

} // namespace

QByteArray JsonTextReader::escaped(const QByteArray& p_Text, QVector<int>* p_pEscapedAt)
{
    const char* const l_pBegin = p_Text.constData();
    const char* const l_pEnd = l_pBegin + p_Text.size();
    // Most texts hold no U+FEFF at all, or only the byte order mark opening them, which stands
    // outside any string: those go to the parser as they are.
    if (!holdsMark(isMark(l_pBegin, l_pEnd) ? l_pBegin + s_markSize : l_pBegin, l_pEnd))
        return p_Text;

    QByteArray l_Out;
    const char* l_pCopied = l_pBegin;
    bool l_InString = false;
    for (const char* l_pAt = l_pBegin; l_pAt < l_pEnd; ++l_pAt) {
        const char l_Byte = *l_pAt;
        if (!l_InString) {
            l_InString = l_Byte == '"';
        } else if (l_Byte == '"') {
            l_InString = false;
        } else if (l_Byte == '\\') {
            // Skips the escaped character, a quote or backslash among them.
            if (++l_pAt == l_pEnd)
                break;
        } else if (l_Byte == s_mark[0] && isMark(l_pAt, l_pEnd)) {
            if (l_Out.isNull())
                l_Out.reserve(p_Text.size() + 64);
            l_Out.append(l_pCopied, int(l_pAt - l_pCopied));
            l_Out.append(s_escape, s_escapeSize);
            if (p_pEscapedAt)
                p_pEscapedAt->append(int(l_pAt - l_pBegin));
            l_pAt += s_markSize - 1;
            l_pCopied = l_pAt + 1;
        }
    }
    if (l_Out.isNull())
        return p_Text;
    l_Out.append(l_pCopied, int(l_pEnd - l_pCopied));
    return l_Out;
}

QJsonValue JsonTextReader::read(const QByteArray& p_Text, QJsonParseError* p_pError)
{
    QVector<int> l_EscapedAt;
    QJsonParseError l_Error;
    const QJsonDocument l_Document = QJsonDocument::fromJson(escaped(p_Text, &l_EscapedAt), &l_Error);
    if (l_Error.error != QJsonParseError::NoError && !l_EscapedAt.isEmpty()) {
        // Where the error lies in the text as given: each escape before it is three bytes longer
        // than the mark it stands for.
        int l_Offset = l_Error.offset;
        for (int l_Index = 0; l_Index < l_EscapedAt.size(); ++l_Index) {
            const int l_EscapeAt = l_EscapedAt.at(l_Index) + l_Index * (s_escapeSize - s_markSize);
            if (l_EscapeAt >= l_Error.offset)
                break;
            l_Offset = l_Error.offset >= l_EscapeAt + s_escapeSize ? l_Offset - (s_escapeSize - s_markSize)
                                                                    : l_EscapedAt.at(l_Index);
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

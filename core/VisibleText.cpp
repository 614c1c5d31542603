#include "core/VisibleText.h"

namespace {

// Listed by number because their category, Other_Format, also holds the zero-width joiner, which
// breaking() must let through.
bool directionControl(uint p_Code)
{
    return p_Code == 0x061C || p_Code == 0x200E || p_Code == 0x200F || (p_Code >= 0x202A && p_Code <= 0x202E)
        || (p_Code >= 0x2066 && p_Code <= 0x2069);
}

bool breaking(uint p_Code)
{
    switch (QChar::category(p_Code)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return directionControl(p_Code);
    }
}

bool unseen(uint p_Code)
{
    // U+0020 is itself a Separator_Space, so it has to be let through before the category is
    // looked at.
    if (p_Code == ' ')
        return false;
    switch (QChar::category(p_Code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString VisibleText::escapeControls(const QString& p_Text)
{
    return escaped(p_Text, &breaking);
}

QString VisibleText::escapeUnseen(const QString& p_Text)
{
    return escaped(p_Text, &unseen);
}

QString VisibleText::escaped(const QString& p_Text, bool (*p_Hidden)(uint p_Code))
{
    // Most texts hold nothing to escape: they are handed back as they are, without a copy.
    QString shown;
    int copied = 0;
    for (int at = 0; at < p_Text.size();) {
        const QChar unit = p_Text.at(at);
        const bool pair = unit.isHighSurrogate() && at + 1 < p_Text.size() && p_Text.at(at + 1).isLowSurrogate();
        const int units = pair ? 2 : 1;
        const uint code = pair ? QChar::surrogateToUcs4(unit, p_Text.at(at + 1)) : unit.unicode();
        if (p_Hidden(code)) {
            shown += p_Text.midRef(copied, at - copied);
            for (int k = 0; k < units; ++k)
                shown += QStringLiteral("\\u%1").arg(p_Text.at(at + k).unicode(), 4, 16, QLatin1Char('0'));
            copied = at + units;
        }
        at += units;
    }
    // Any escape leaves copied at 1 or more, so 0 means that none was made.
    if (copied == 0)
        return p_Text;
    shown += p_Text.midRef(copied);
    return shown;
}

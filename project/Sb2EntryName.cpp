#include "project/Sb2EntryName.h"

#include <QStringList>

namespace {
// Extensions are compared case-sensitively. ".dat" holds images of a kind that writing did not
// recognise; they are read back as images so that a save never drops them.
const QStringList s_imageExtensions = {".gif", ".jpg", ".png", ".svg", ".dat"};
const QStringList s_soundExtensions = {".wav", ".mp3"};

bool endsWithAny(const QString& p_Name, const QStringList& p_Endings)
{
    for (const QString& l_Ending : p_Endings) {
        if (p_Name.endsWith(l_Ending))
            return true;
    }
    return false;
}

// Archives zipped on macOS carry resource forks such as "__MACOSX/._1.png" beside the real
// "1.png"; taken as media they would replace the real image.
bool isMacMetadata(const QString& p_Name)
{
    return p_Name.startsWith(QLatin1String("__MACOSX/")) || p_Name.contains(QLatin1String("/__MACOSX/"));
}
} // namespace

Sb2EntryName Sb2EntryName::parse(const QString& p_Name)
{
    Sb2EntryName l_Entry;
    if (p_Name.contains(QChar(0x5358)) || isMacMetadata(p_Name))
        return l_Entry;

    if (p_Name.endsWith(QLatin1String(".json"))) {
        l_Entry.kind = ProjectText;
        return l_Entry;
    }
    const bool l_Image = endsWithAny(p_Name, s_imageExtensions);
    if (!l_Image && !endsWithAny(p_Name, s_soundExtensions))
        return l_Entry;
    // Media without a number ("thumbnail.png") belong to no record; taken as id 0 they would
    // replace the real 0.png, depending on their order in the archive.
    bool l_Ok = false;
    l_Entry.id = integerName(p_Name).toInt(&l_Ok, 10);
    if (!l_Ok) {
        l_Entry.id = 0;
        return l_Entry;
    }
    l_Entry.kind = l_Image ? Image : Sound;
    return l_Entry;
}

QString Sb2EntryName::integerName(const QString& p_Name)
{
    int l_End = p_Name.lastIndexOf(QLatin1Char('.'));
    if (l_End < 0)
        l_End = p_Name.size();
    if (l_End <= 0)
        return p_Name;
    int l_Start = l_End;
    while (l_Start > 0 && p_Name.at(l_Start - 1) >= QLatin1Char('0') && p_Name.at(l_Start - 1) <= QLatin1Char('9'))
        --l_Start;
    return p_Name.mid(l_Start, l_End - l_Start);
}

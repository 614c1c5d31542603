#pragma once

#include <QString>

// What the project reader makes of an entry of a .sb2 archive, told by the entry's name alone:
// an image or a sound with the id that its name carries, the project text, or nothing (media
// whose name carries no number are ignored).
class Sb2EntryName
{
public:
    enum Kind { Ignored, Image, Sound, ProjectText };

    static Sb2EntryName parse(const QString& p_Name);

    // The digits that stand right before the last "." of the name (or its end); the whole name
    // when it starts with its only ".".
    static QString integerName(const QString& p_Name);

    Kind kind = Ignored;
    int id = 0;
};

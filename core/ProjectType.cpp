/*
 * Answers questions about a project type from fixed tables and switches, with a default for types
 * they do not list: family 1, sub-command 0x02 and no model number. A display name is made of two
 * parts, the series name found by family and the model number found by type. Only the full type
 * name and the version text go through the CommonHelper instance, the latter for its current
 * project type.
 */
#include "core/ProjectType.h"

#include "core/CommonHelper.h"
#include "core/LogCategories.h"

#include <QCoreApplication>

namespace {

// Robot family of types 12..77, indexed by type - 12.
constexpr int kFamilies[66] = {
    2, 1, 2, 2, 2, 1, 2, 2, 2, 2,  // 12-21
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 22-31
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // 32-41
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // 42-51
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5,  // 52-61
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 62-71
    1, 1, 1, 1, 2, 2,              // 72-77
};

// The model is text because some carry a letter ("3S"). It is not unique: types 8, 12, 32, 42 and
// 52 all show "0", and only the series name tells them apart.
struct ModelEntry
{
    int type;
    const char* model;
};

// Types that carry a model number; every other type shows the series name alone.
constexpr ModelEntry kModels[] = {
    {8, "0"},   {73, "1"},  {75, "2"},  {25, "3"},  {26, "4"},  {27, "5"},  {28, "6"},  {29, "7"},
    {30, "8"},  {10, "9"},  {12, "0"},  {76, "1"},  {77, "2"},  {14, "3"},  {15, "4"},  {16, "5"},
    {18, "6"},  {19, "7"},  {20, "8"},  {21, "9"},  {32, "0"},  {33, "1"},  {34, "2"},  {35, "3"},
    {36, "4"},  {37, "5"},  {38, "6"},  {39, "7"},  {40, "8"},  {41, "9"},  {42, "0"},  {43, "1"},
    {44, "2"},  {45, "3"},  {46, "4"},  {47, "5"},  {48, "6"},  {49, "7"},  {50, "8"},  {51, "9"},
    {52, "0"},  {53, "1"},  {54, "2"},  {55, "3"},  {56, "4"},  {57, "5"},  {58, "6"},  {59, "7"},
    {60, "8"},  {61, "9"},  {78, "3S"}, {79, "4S"},
};

} // namespace

bool isCoreZModel(int type)
{
    return type == 8 || type == 73 || type == 75;
}

int getRobotFamily(int type)
{
    // Type 12 reads index 0 and type 77 index 65, the last; a wider range needs a longer table.
    // Types 8, 10, 78 and 79 lie outside and get family 1.
    if (type >= 12 && type <= 77)
        return kFamilies[type - 12];
    return 1;
}

const char* seriesName(int family)
{
    switch (family) {
    // The macro only marks the text for translation; the caller gets the untranslated literal and
    // must translate it.
    case 2: return QT_TRANSLATE_NOOP("CommonHelper", "Ferrow");
    case 3: return QT_TRANSLATE_NOOP("CommonHelper", "Brannic");
    case 4: return QT_TRANSLATE_NOOP("CommonHelper", "Orvo");
    case 5: return QT_TRANSLATE_NOOP("CommonHelper", "Vona");
    default: return QT_TRANSLATE_NOOP("CommonHelper", "Tarsel");
    }
}

QString modelNumber(int type)
{
    for (const ModelEntry& entry : kModels) {
        if (entry.type == type)
            return QString::fromLatin1(entry.model);
    }
    // An empty result means that the series name stands alone.
    return QString();
}

QString mapProjectTypeName(int type)
{
    return CommonHelper::getInstance()->mapProjectTypeName(type);
}

int getSubCommandBit(int type)
{
    switch (type) {
    case 8:
    case 73:
    case 75:
        return 0x07;
    case 12:
    case 76:
    case 77:
        return 0x12;
    case 52:
    case 53:
    case 54:
        return 0x22;
    case 43:
    case 44:
        return 0x52;
    default:
        return 0x02;
    }
}

QString getStringofVersion(int code)
{
    QString text;
    if (getRobotFamily(CommonHelper::getInstance()->getProjectType()) == 1) {
        if (code >= 10000 && code <= 19999)
            text = QStringLiteral("1.1.%1.%2").arg((code - 10000) / 100).arg((code - 10000) % 100);
        else if (code >= 20000)
            text = QStringLiteral("2.0.0.0");
    }
    qCDebug(lcCore) << "verName = " << text;
    return text;
}

/*
 * Keeps the tables behind the drop-down menus: one static map from menu name to item values and a
 * parallel one to display labels. initialize() rebuilds both from the constant lists here and from
 * the Speaker catalogue, on the first request and again when the language changes. Values stay the
 * same in every language while labels follow it, and the two are matched by position alone. The
 * lookups therefore find a value's index in the first map and read the second at that index.
 */
#include "blocks/BlockMenus.h"

#include "blocks/Speaker.h"

namespace scratch {

MenuDataMap_t BlockMenus::m_menusData;
QMap<QString, QStringList> BlockMenus::m_translation;
Scratch* BlockMenus::s_app = nullptr;

namespace {

// The order of values is also the order of the rows on screen and of the labels.
struct MenuTable
{
    const char* name;
    QStringList values;
};

// Menus that come before the speaker menus; "motor-speed" shows its values untranslated.
// clang-format off
const MenuTable s_leadingMenus[] = {
    {"motor-port-2",    {"A", "B"}},
    {"motor-port-4",    {"A", "B", "C", "D"}},
    {"motor-port-5",    {"A", "B", "C", "D", "E"}},
    {"motor-port-6",    {"A", "B", "C", "D", "E", "F"}},
    {"motor-type",      {"大电机", "小电机"}},
    {"motor-driection", {"正转", "反转"}},
    {"motor-speed",     {"30", "60", "90"}},
    {"close-type",      {"电机", "扬声器", "LED", "显示"}},
};

const MenuTable s_trailingMenus[] = {
    {"speaker-wait",    {"等待", "不等待"}},
    {"sensor-port-4",   {"自动", "1", "2", "3", "4"}},
    {"sensor-port-7",   {"自动", "1", "2", "3", "4", "5", "6", "7"}},
    {"light-id-7",      {"全部", "1", "2", "3", "4", "5", "6", "7"}},
    {"sensor-color",    {"红", "黄", "绿", "蓝", "白"}},
    {"led-color",       {"红", "绿", "蓝"}},
    {"index-8",         {"1", "2", "3", "4", "5", "6", "7", "8"}},
    {"index-09",        {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    {"index-10",        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    {"gyro",            {"下俯", "上仰", "左倾", "右倾"}},
    {"light-mode",      {"开", "关", "呼吸", "频闪"}},
    {"switch",          {"开", "关"}},
    {"motor-id",        {"1", "2", "3"}},
};
// clang-format on

const char* const s_untranslatedMenu = "motor-speed";

} // namespace

MenuDataMap_t::~MenuDataMap_t() = default;

void MenuDataMap_t::languageChanged(LanguageChanger*)
{
    // Rebuilds the static tables whichever map object is notified, without needing an open
    // request.
    BlockMenus::initialize();
}

// Stores the values untouched and derives labels of equal length, which keeps the two lists
// aligned. tr() returns the source text when it has no translation, so a label then equals its
// value.
void BlockMenus::insertMenu(const QString& menuName, const QStringList& values, bool translate)
{
    QStringList labels;
    labels.reserve(values.size());
    for (const QString& value : values)
        labels.append(translate ? tr(value.toUtf8().constData()) : value);
    m_menusData.insert(menuName, values);
    m_translation.insert(menuName, labels);
}

void BlockMenus::initialize()
{
    // Entries made through addMenu() and addTranslation() are dropped here too, so they must be
    // added again after a language change.
    m_menusData.clear();
    m_translation.clear();

    // qstrcmp() gives 0 only for "motor-speed", so that menu alone is inserted with translate
    // false.
    for (const MenuTable& menu : s_leadingMenus)
        insertMenu(QString::fromLatin1(menu.name), menu.values, qstrcmp(menu.name, s_untranslatedMenu) != 0);

    // The speaker menus come from the catalogue, which a Speaker refills on construction.
    const Speaker speaker;
    struct SpeakerMenu
    {
        QString name;
        // References to the catalogue's static lists, which is why the Speaker must be constructed
        // first. The maps keep their own copies.
        const QStringList& values;
        const QStringList& labels;
    };
    // clang-format off
    const SpeakerMenu speakerMenus[] = {
        {Speaker::MenuName_Speaker_p1,   Speaker::speaker_p1,         Speaker::speaker_p1_trans},
        {Speaker::MenuName_Speaker_p1_4, Speaker::speaker_p1_4,       Speaker::speaker_p1_4_trans},
        {"speaker-greeting",             Speaker::speaker_greeting,   Speaker::speaker_greeting_trans},
        {"speaker-greeting-4",           Speaker::speaker_greeting_4, Speaker::speaker_greeting_4_trans},
        {"speaker-emoticons",            Speaker::speaker_emoticons,  Speaker::speaker_emoticons_trans},
        {"speaker-actions",              Speaker::speaker_actions,    Speaker::speaker_actions_trans},
        {"speaker-animals",              Speaker::speaker_animals,    Speaker::speaker_animals_trans},
        {"speaker-animals-4",            Speaker::speaker_animals_4,  Speaker::speaker_animals_4_trans},
        {"speaker-vehicle",              Speaker::speaker_vehicle,    Speaker::speaker_vehicle_trans},
        {"speaker-vehicle-3",            Speaker::speaker_vehicle_3,  Speaker::speaker_vehicle_3_trans},
        {"speaker-piano",                Speaker::speaker_piano,      Speaker::speaker_piano_trans},
        {"speaker-piano-5",              Speaker::speaker_piano_5,    Speaker::speaker_piano_5_trans},
        {"speaker-violin",               Speaker::speaker_violin,     Speaker::speaker_violin_trans},
        {"speaker-Drum-kit",             Speaker::speaker_Drum_kit,   Speaker::speaker_Drum_kit_trans},
        {"speaker-recode",               Speaker::speaker_recode,     Speaker::speaker_recode_trans},
    };
    // clang-format on
    for (const SpeakerMenu& menu : speakerMenus) {
        // Inserted directly, not through insertMenu(), since the catalogue supplies finished
        // labels.
        m_menusData.insert(menu.name, menu.values);
        m_translation.insert(menu.name, menu.labels);
    }

    for (const MenuTable& menu : s_trailingMenus)
        insertMenu(QString::fromLatin1(menu.name), menu.values, true);
}

// For "switch" and its second value the index is 1, giving the second label. An unknown value
// gives index -1, for which QStringList::value() returns an empty string.
QString BlockMenus::translateMenu(QString menuName, QString value)
{
    const auto values = m_menusData.constFind(menuName);
    if (values == m_menusData.constEnd())
        return QString();
    const auto labels = m_translation.constFind(menuName);
    if (labels == m_translation.constEnd())
        return QString();
    // A label list shorter than its values (only through addMenu/addTranslation) has no label there.
    return labels.value().value(values.value().indexOf(value));
}

// Tells a missing label from an empty one, which translateMenu() cannot: with three values but two
// labels, the third value yields false.
bool BlockMenus::canTranslate(QString menuName, QString value)
{
    const auto values = m_menusData.constFind(menuName);
    if (values == m_menusData.constEnd())
        return false;
    const auto labels = m_translation.constFind(menuName);
    if (labels == m_translation.constEnd())
        return false;
    const int index = values.value().indexOf(value);
    return index >= 0 && index < labels.value().size();
}

// Returns -1 both for an unknown menu and for a value it lacks; of duplicates, the first counts.
int BlockMenus::menuItemIndex(QString menuName, QString value)
{
    const auto values = m_menusData.constFind(menuName);
    if (values == m_menusData.constEnd())
        return -1;
    return values.value().indexOf(value);
}

// Replaces a menu of the same name but leaves its labels alone, so call addTranslation() with a
// list in the new order as well.
void BlockMenus::addMenu(QString menuName, const QStringList& values)
{
    m_menusData.insert(menuName, values);
}

void BlockMenus::addTranslation(QString menuName, const QStringList& labels)
{
    m_translation.insert(menuName, labels);
}

} // namespace scratch

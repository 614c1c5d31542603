/*
 * Builds the speaker's menu tables and turns chosen entries into sound-file names. The tables are
 * static, so constructing a Speaker fills them for the whole program, and constructing another
 * refreshes the translated labels. For the full catalogue, soundIndex() finds the positions that
 * genSoundName() puts into a name; for the reduced one, getSoundFileName() looks the name up by
 * item value. The order of the lists is therefore part of the naming.
 */
#include "blocks/Speaker.h"

#include "core/LanguageChanger.h"

#include <QVector>

const QString Speaker::MenuName_Speaker_p1 = QStringLiteral("speaker-p1");
const QString Speaker::MenuName_Speaker_p1_4 = QStringLiteral("speaker-p1-5");

QMap<QString, QStringList> Speaker::SubParam;

QStringList Speaker::speaker_p1, Speaker::speaker_p1_trans;
QStringList Speaker::speaker_p1_4, Speaker::speaker_p1_4_trans;
QStringList Speaker::speaker_greeting, Speaker::speaker_greeting_trans;
QStringList Speaker::speaker_greeting_4, Speaker::speaker_greeting_4_trans;
QStringList Speaker::speaker_emoticons, Speaker::speaker_emoticons_trans;
QStringList Speaker::speaker_actions, Speaker::speaker_actions_trans;
QStringList Speaker::speaker_animals, Speaker::speaker_animals_trans;
QStringList Speaker::speaker_animals_4, Speaker::speaker_animals_4_trans;
QStringList Speaker::speaker_vehicle, Speaker::speaker_vehicle_trans;
QStringList Speaker::speaker_vehicle_3, Speaker::speaker_vehicle_3_trans;
QStringList Speaker::speaker_piano, Speaker::speaker_piano_trans;
QStringList Speaker::speaker_piano_5, Speaker::speaker_piano_5_trans;
QStringList Speaker::speaker_violin, Speaker::speaker_violin_trans;
QStringList Speaker::speaker_Drum_kit, Speaker::speaker_Drum_kit_trans;
QStringList Speaker::speaker_recode, Speaker::speaker_recode_trans;

namespace {

// "c" while the interface speaks Chinese, else "e"; read anew on every call.
QString getSoundLangLetter()
{
    const LanguageChanger::eLanguage language = LanguageChanger::getInstance()->m_language;
    return (language == LanguageChanger::SChinese || language == LanguageChanger::TChinese) ? QStringLiteral("c")
                                                                                            : QStringLiteral("e");
}

} // namespace

Speaker::Speaker(QObject* parent)
    : QObject(parent)
{
    // The n-th item menu belongs to the n-th category of the matching list below: in the full
    // catalogue, position 3 pairs speaker-animals with 动物.
    SubParam = {
        {MenuName_Speaker_p1,
         {"speaker-greeting", "speaker-emoticons", "speaker-actions", "speaker-animals", "speaker-piano",
          "speaker-recode"}},
        {MenuName_Speaker_p1_4, {"speaker-greeting-4", "speaker-animals-4", "speaker-vehicle-3", "speaker-piano-5"}},
    };

    // clang-format off
    speaker_p1          = QStringList{"打招呼", "表情", "动作", "动物", "钢琴", "录音"};
    // Label n translates value n, so a position found in one list serves the other.
    speaker_p1_trans    = translated(speaker_p1);
    speaker_p1_4        = QStringList{"打招呼", "动物", "交通", "钢琴"};
    speaker_p1_4_trans  = translated(speaker_p1_4);
    speaker_greeting    = QStringList{"你好", "再见", "反对", "欢迎", "请多关照"};
    speaker_greeting_trans = translated(speaker_greeting);
    // getSoundFileName() refers to the reduced lists by position, so reordering one means changing
    // its rows there.
    speaker_greeting_4  = QStringList{"你好", "再见", "欢迎", "加油"};
    speaker_greeting_4_trans = translated(speaker_greeting_4);
    speaker_emoticons   = QStringList{"生气", "傲慢", "哭泣", "激动", "惊吓", "委屈", "高兴", "可爱", "大笑", "悲伤", "愤怒", "调皮"};
    speaker_emoticons_trans = translated(speaker_emoticons);
    speaker_actions     = QStringList{"打寒颤", "卖萌", "赞成", "求抱抱", "打哈欠", "加油", "睡觉", "休息", "鬼鬼祟祟"};
    speaker_actions_trans = translated(speaker_actions);
    // An item's position becomes the number in its sound-file name: 青蛙 stands at 2 and gives
    // dongwu_p2, so an insertion before it would change that name.
    speaker_animals     = QStringList{"海豹", "鹦鹉", "青蛙", "羊", "鸡", "鸭子", "狗", "天鹅", "蜜蜂"};
    speaker_animals_trans = translated(speaker_animals);
    speaker_animals_4   = QStringList{"青蛙", "羊", "狗", "天鹅"};
    speaker_animals_4_trans = translated(speaker_animals_4);
    speaker_vehicle     = QStringList{"摩托车", "赛车", "火车", "汽车", "飞机", "轮船", "自行车", "直升机"};
    speaker_vehicle_trans = translated(speaker_vehicle);
    speaker_vehicle_3   = QStringList{"摩托车", "火车", "轮船"};
    speaker_vehicle_3_trans = translated(speaker_vehicle_3);
    speaker_piano       = QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    speaker_piano_trans = translated(speaker_piano);
    speaker_piano_5     = QStringList{"1", "2", "3", "4", "5"};
    speaker_piano_5_trans = translated(speaker_piano_5);
    speaker_violin      = QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    speaker_violin_trans = translated(speaker_violin);
    speaker_Drum_kit    = QStringList{"低音大鼓", "军鼓", "落地鼓", "嗵嗵鼓1", "嗵嗵鼓2", "踩镲", "吊镲", "节奏镲", "镲片"};
    speaker_Drum_kit_trans = translated(speaker_Drum_kit);
    speaker_recode      = QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    speaker_recode_trans = translated(speaker_recode);
    // clang-format on
}

// The values themselves are the source texts, so tr() returns a value unchanged when it has no
// translation. They arrive as variables, which lupdate cannot collect from here.
QStringList Speaker::translated(const QStringList& values)
{
    QStringList labels;
    labels.reserve(values.size());
    for (const QString& value : values)
        labels.append(tr(value.toUtf8().constData()));
    return labels;
}

void Speaker::ensureFilled()
{
    // Start-up fills the catalogue through the menu tables; this only guards the name tables
    // against being built from empty lists.
    if (speaker_p1.isEmpty()) {
        // The constructor does the work; the lists are static and outlive this temporary object.
        const Speaker filler;
    }
}

// Matches the untranslated values exactly, so a label that differs from its value is not found.
bool Speaker::soundIndex(QString category, QString item, int& categoryIndex, int& itemIndex)
{
    // Copied once, in the category order of speaker_p1. Later refills assign the same values, so
    // the copy stays valid.
    static const QVector<QStringList> s_items = [] {
        ensureFilled();
        return QVector<QStringList>{speaker_greeting, speaker_emoticons, speaker_actions,
                                    speaker_animals,  speaker_piano,     speaker_recode};
    }();

    // For an unknown category this leaves -1 in categoryIndex, and itemIndex stays untouched.
    categoryIndex = speaker_p1.indexOf(category);
    if (categoryIndex == -1)
        return false;
    itemIndex = s_items.value(categoryIndex).indexOf(item);
    return itemIndex != -1;
}

QString Speaker::genSoundName(int categoryIndex, int itemIndex)
{
    // Same order as speaker_p1, since categoryIndex picks the word.
    static const QStringList s_words = {"dazhaohu", "biaoqing", "dongzuo", "dongwu", "gangqin", "luyin"};

    // A position outside the tables has no sound.
    if (categoryIndex < 0 || categoryIndex >= s_words.size() || itemIndex < 0)
        return QString();
    // The first three categories take the language letter, the others a fixed p: positions 0 and 3
    // give dazhaohu_c3 or dazhaohu_e3, positions 3 and 2 give dongwu_p2.
    const QString letter = categoryIndex > 2 ? QStringLiteral("p") : getSoundLangLetter();
    return QStringLiteral("%1_%2%3").arg(s_words.at(categoryIndex), letter, QString::number(itemIndex));
}

QString Speaker::getSoundFileName(QString item)
{
    struct NameRow
    {
        const QStringList* list;
        int position;
        const char* name;
    };
    // Keyed by item value alone, which works because no value occurs twice in the four reduced
    // lists; a repeated one would overwrite the earlier name.
    static const QMap<QString, QString> s_names = [] {
        ensureFilled();
        // clang-format off
        const NameRow rows[] = {
            {&speaker_greeting_4, 0, "dazhaohu_[X]0"},
            {&speaker_greeting_4, 1, "dazhaohu_[X]1"},
            {&speaker_greeting_4, 2, "dazhaohu_[X]3"},
            {&speaker_greeting_4, 3, "dongzuo_[X]5"},
            {&speaker_animals_4,  0, "dongwu_p2"},
            {&speaker_animals_4,  1, "dongwu_p3"},
            {&speaker_animals_4,  2, "dongwu_p6"},
            {&speaker_animals_4,  3, "dongwu_p7"},
            {&speaker_vehicle_3,  0, "jiaotong_p0"},
            {&speaker_vehicle_3,  1, "jiaotong_p2"},
            {&speaker_vehicle_3,  2, "jiaotong_p5"},
            {&speaker_piano_5,    0, "gangqin_p0"},
            {&speaker_piano_5,    1, "gangqin_p1"},
            {&speaker_piano_5,    2, "gangqin_p2"},
            {&speaker_piano_5,    3, "gangqin_p3"},
            {&speaker_piano_5,    4, "gangqin_p4"},
        };
        // clang-format on
        QMap<QString, QString> names;
        for (const NameRow& row : rows)
            names.insert(row.list->at(row.position), QString::fromLatin1(row.name));
        return names;
    }();

    // An item without a row yields an empty name. The letter goes into this copy, not into the
    // cached map, so a language change takes effect on the next call.
    QString name = s_names.value(item);
    if (name.contains(QLatin1String("[X]")))
        name.replace(QLatin1String("[X]"), getSoundLangLetter());
    return name;
}

// The reference for a known menu points into SubParam, so it must not be kept across the
// construction of another Speaker, which replaces the map.
const QStringList& Speaker::getSubMenu(QString menuName)
{
    static const QStringList s_none;
    const auto it = SubParam.constFind(menuName);
    return it == SubParam.constEnd() ? s_none : it.value();
}

// SubParam is empty until a Speaker has been constructed, and neither this nor getSubMenu() fills
// it.
bool Speaker::isLinkageMenu(QString menuName)
{
    return SubParam.contains(menuName);
}

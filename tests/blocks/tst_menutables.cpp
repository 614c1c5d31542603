/*
 * Checks the menu tables of BlockMenus and the speaker sound lookups of Speaker in English,
 * simplified and traditional Chinese. A menu name leads to a list of values and to a list of
 * labels, matched by position; the values stay the same in all three languages while the labels
 * change. Most tests set the language from their row and then query the tables. The language and
 * the tables are static state shared by the whole process: the first test must run before a
 * language is set, and a test that adds a menu has to rebuild the tables afterwards.
 */
#include "TestSupport.h"

#include "core/LanguageChanger.h"
#include "blocks/BlockMenus.h"
#include "blocks/Speaker.h"

using scratch::BlockMenus;

namespace {

// Takes an int because the rows carry the language as one. The choice outlasts the test that made
// it, so tests that depend on a language set it themselves.
void setLanguage(int language)
{
    LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
}

// One row per language (1 English, 2 simplified, 3 traditional Chinese), the language first.
void addLanguageRows(const QString& name, const std::function<void(QTestData&, int)>& values)
{
    // Indexed by language - 1, as are the label and name arrays of the rows further down; all of
    // them must keep the order English, simplified, traditional.
    const char* const tags[] = {"en", "zh_cn", "zh_tw"};
    for (int language = 1; language <= 3; ++language) {
        // newRow() copies the tag, so the temporary string behind qPrintable() may go at the end
        // of the statement.
        QTestData& row = QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(tags[language - 1], name)));
        // Values fill the columns in the order these were added, so callers must declare the
        // language column first and let the callback append the rest in column order.
        row << language;
        values(row, language);
    }
}

// Kept in the order QMap::keys() returns, ascending and case-sensitive, because the tests compare
// the lists whole. That is why index-10 stands before index-8, and speaker-Drum-kit before
// speaker-actions. A new menu goes in at its sorted place, and the names are spelled exactly as
// the tables spell them.
const QStringList s_menuNames = {
    "close-type",        "gyro",              "index-09",          "index-10",         "index-8",
    "led-color",         "light-id-7",        "light-mode",        "motor-driection",  "motor-id",
    "motor-port-2",      "motor-port-4",      "motor-port-5",      "motor-port-6",     "motor-speed",
    "motor-type",        "sensor-color",      "sensor-port-4",     "sensor-port-7",    "speaker-Drum-kit",
    "speaker-actions",   "speaker-animals",   "speaker-animals-4", "speaker-emoticons", "speaker-greeting",
    "speaker-greeting-4", "speaker-p1",       "speaker-p1-5",      "speaker-piano",    "speaker-piano-5",
    "speaker-recode",    "speaker-vehicle",   "speaker-vehicle-3", "speaker-violin",   "speaker-wait",
    "switch",
};

} // namespace

// Qt Test runs the slots in the order they are declared, which the first one relies on.
class TestMenuTables : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: no translation has been installed in this process yet.
    void labelsEqualValuesBeforeALanguageIsSet()
    {
        // Called by hand, since no change of language has built the tables yet.
        BlockMenus::initialize();
        QCOMPARE(BlockMenus::m_menusData.keys(), s_menuNames);
        for (const QString& name : s_menuNames)
            QCOMPARE(BlockMenus::m_translation.value(name), BlockMenus::m_menusData.value(name));
    }

    // The language is the single column, so the callback has nothing to append.
    void everyMenuHasALabelPerValue_data()
    {
        QTest::addColumn<int>("language");
        addLanguageRows(QString(), [](QTestData&, int) {});
    }
    void everyMenuHasALabelPerValue()
    {
        QFETCH(int, language);
        setLanguage(language);
        QCOMPARE(BlockMenus::m_menusData.keys(), s_menuNames);
        QCOMPARE(BlockMenus::m_translation.keys(), s_menuNames);
        for (const QString& name : s_menuNames) {
            // A copy, because removeDuplicates() below changes the list it is called on.
            QStringList values = BlockMenus::m_menusData.value(name);
            QVERIFY2(!values.isEmpty(), qPrintable(name));
            // A label is found by the position of its value, so the two lists must be equally
            // long.
            QVERIFY2(BlockMenus::m_translation.value(name).size() == values.size(), qPrintable(name));
            // removeDuplicates() returns how many entries it took out. Values must be unique for a
            // value to have one index; labels need not be, as speaker-emoticons uses Wrath for two
            // different values.
            QVERIFY2(values.removeDuplicates() == 0, qPrintable(name));
        }
    }

    // An unknown menu or value gives -1, and both are matched case-sensitively: speaker-drum-kit
    // and the port a are not found. Positions count from 0 within the named menu, so the value 10
    // sits at 9 in index-10, and E sits at 4 in motor-port-5 but is missing from motor-port-4.
    void menuItemIndex_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");

        const struct { const char* menu; const char* value; int index; } rows[] = {
            {"index-10",         "10",   9},
            {"index-09",         "0",    0},
            {"sensor-port-4",    "自动", 0},
            {"sensor-port-4",    "1",    1},
            {"motor-port-4",     "E",    -1},
            {"motor-port-5",     "E",    4},
            {"led-color",        "黄",   -1},
            {"sensor-color",     "黄",   1},
            {"led-color",        "绿",   1},
            {"motor-driection",  "反转", 1},
            {"gyro",             "右倾", 3},
            {"close-type",       "显示", 3},
            {"speaker-p1",       "录音", 5},
            {"speaker-p1-5",     "交通", 2},
            {"speaker-Drum-kit", "镲片", 8},
            {"speaker-drum-kit", "镲片", -1},
            {"no-such-menu",     "A",    -1},
            {"motor-port-2",     "a",    -1},
        };
        for (const auto& row : rows) {
            // Capturing the row by reference works because addLanguageRows() calls the callback
            // before it returns. Menu and value go into the tag to tell the rows apart in the test
            // output.
            addLanguageRows(QStringLiteral("%1 %2").arg(row.menu, row.value), [&row](QTestData& data, int) {
                data << QString(row.menu) << QString(row.value) << row.index;
            });
        }
    }
    void menuItemIndex()
    {
        QFETCH(int, language);
        QFETCH(QString, menu);
        QFETCH(QString, value);
        QFETCH(int, index);
        setLanguage(language);
        // The expected index is the same in all three languages, because the lookup goes by value
        // and not by label.
        QCOMPARE(BlockMenus::menuItemIndex(menu, value), index);
    }

    // The last two rows expect an empty label: the first names a value its menu does not have, the
    // second a menu name in the wrong case. Numbers and letters such as 60 or E have labels too,
    // equal to the value, so they count as translatable.
    void translateMenu_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");

        // menu, value, then the label in English, simplified and traditional Chinese
        const struct { const char* menu; const char* value; const char* labels[3]; } rows[] = {
            {"motor-driection",  "反转",   {"Rotate counterclockwise", "反转", "反轉"}},
            {"motor-type",       "大电机", {"Big motor", "大电机", "大電機"}},
            {"motor-speed",      "60",     {"60", "60", "60"}},
            {"close-type",       "LED",    {"LED", "LED", "LED"}},
            {"close-type",       "扬声器", {"Speaker", "扬声器", "揚聲器"}},
            {"sensor-port-7",    "自动",   {"Automatic", "自动", "自動"}},
            {"light-id-7",       "全部",   {"All", "全部", "全部"}},
            {"sensor-color",     "绿",     {"Green", "绿", "綠"}},
            {"gyro",             "左倾",   {"Left-deviated", "左倾", "左傾"}},
            {"light-mode",       "频闪",   {"Flash", "频闪", "頻閃"}},
            {"switch",           "关",     {"Close", "关", "關"}},
            {"speaker-wait",     "不等待", {"No more waiting", "不等待", "不等待"}},
            {"motor-port-5",     "E",      {"E", "E", "E"}},
            {"index-10",         "10",     {"10", "10", "10"}},
            {"speaker-p1",       "动物",   {"Animals", "动物", "動物"}},
            {"speaker-p1-5",     "交通",   {"Transportation", "交通", "交通"}},
            {"speaker-greeting", "请多关照", {"Glad to meet you", "请多关照", "請多關照"}},
            {"speaker-Drum-kit", "踩镲",   {"Hi-Hat", "踩镲", "踩鑔"}},
            {"speaker-recode",   "7",      {"7", "7", "7"}},
            {"led-color",        "黄",     {"", "", ""}},
            {"speaker-drum-kit", "踩镲",   {"", "", ""}},
        };
        for (const auto& row : rows) {
            addLanguageRows(QStringLiteral("%1 %2").arg(row.menu, row.value), [&row](QTestData& data, int language) {
                // QString's constructor reads the literal as UTF-8, so this file must stay encoded
                // that way for the Chinese texts to match.
                data << QString(row.menu) << QString(row.value) << QString(row.labels[language - 1]);
            });
        }
    }
    void translateMenu()
    {
        QFETCH(int, language);
        QFETCH(QString, menu);
        QFETCH(QString, value);
        QFETCH(QString, label);
        // The tables rebuild themselves through their own language listener.
        setLanguage(language);
        QCOMPARE(BlockMenus::translateMenu(menu, value), label);
        // The two functions must agree: a value can be translated exactly when its label in the
        // row is not empty.
        QCOMPARE(BlockMenus::canTranslate(menu, value), !label.isEmpty());
    }

    // Guards the rule that values do not depend on the language, so a value stored under one
    // language can still be found under another.
    void valuesStayAcrossLanguages()
    {
        setLanguage(LanguageChanger::SChinese);
        // Must be a copy: a reference would show the rebuilt table after the next change of
        // language, and the comparison would hold the table against itself.
        const QMap<QString, QStringList> chinese = BlockMenus::m_menusData;
        setLanguage(LanguageChanger::English);
        const QMap<QString, QStringList>& english = BlockMenus::m_menusData;
        QCOMPARE(english, chinese);
        // Shows that the language did change. The English labels have to differ from the values,
        // or the equality above would say little.
        QVERIFY(BlockMenus::m_translation != chinese);
    }

    // Values and labels are added separately. After addMenu() alone the value y already has index
    // 1 but no label, so canTranslate() is false and translateMenu() returns an empty string.
    void addedMenuLastsUntilRebuild()
    {
        BlockMenus::addMenu(QStringLiteral("extra"), {QStringLiteral("x"), QStringLiteral("y")});
        QCOMPARE(BlockMenus::menuItemIndex(QStringLiteral("extra"), QStringLiteral("y")), 1);
        QVERIFY(!BlockMenus::canTranslate(QStringLiteral("extra"), QStringLiteral("y")));
        QCOMPARE(BlockMenus::translateMenu(QStringLiteral("extra"), QStringLiteral("y")), QString());

        // A label list shorter than the values has no label past its end.
        BlockMenus::addTranslation(QStringLiteral("extra"), {QStringLiteral("X")});
        QCOMPARE(BlockMenus::translateMenu(QStringLiteral("extra"), QStringLiteral("x")), QStringLiteral("X"));
        QVERIFY(!BlockMenus::canTranslate(QStringLiteral("extra"), QStringLiteral("y")));
        QCOMPARE(BlockMenus::translateMenu(QStringLiteral("extra"), QStringLiteral("y")), QString());

        // Rebuilding drops both the added values and the added labels. It also leaves the shared
        // tables with their usual menus for the tests that follow.
        BlockMenus::initialize();
        QCOMPARE(BlockMenus::menuItemIndex(QStringLiteral("extra"), QStringLiteral("y")), -1);
        QVERIFY(!BlockMenus::m_translation.contains(QStringLiteral("extra")));
    }

    // Whole lists are compared, so order counts as well as content. In the full lists the position
    // is also the number in the sound name: the swan is entry 7 of speaker-animals and its sound
    // is dongwu_p7.
    void speakerCatalogue_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("labels");

        // English labels of the speaker lists; the Chinese labels are checked through sample rows.
        const struct { const char* menu; QStringList values; QStringList english; } rows[] = {
            {"speaker-p1",         {"打招呼", "表情", "动作", "动物", "钢琴", "录音"},
                                   {"Greeting", "Facial expression", "Action", "Animals", "Piano", "Record"}},
            {"speaker-p1-5",       {"打招呼", "动物", "交通", "钢琴"},
                                   {"Greeting", "Animals", "Transportation", "Piano"}},
            {"speaker-greeting",   {"你好", "再见", "反对", "欢迎", "请多关照"},
                                   {"Hello", "Goodbye", "Object", "Welcome", "Glad to meet you"}},
            {"speaker-greeting-4", {"你好", "再见", "欢迎", "加油"},
                                   {"Hello", "Goodbye", "Welcome", "Cheer up"}},
            {"speaker-emoticons",  {"生气", "傲慢", "哭泣", "激动", "惊吓", "委屈", "高兴", "可爱", "大笑", "悲伤", "愤怒", "调皮"},
                                   {"Wrath", "Arrogant", "Cry", "Excited", "Frightened", "Grievance", "Happy", "Lovely", "Laugh", "Sad", "Wrath", "Naughty"}},
            {"speaker-actions",    {"打寒颤", "卖萌", "赞成", "求抱抱", "打哈欠", "加油", "睡觉", "休息", "鬼鬼祟祟"},
                                   {"Shiver", "Act cute", "Agree", "Ask for a hug", "Yawn", "Cheer up", "Sleep", "Rest", "Sneaky"}},
            {"speaker-animals",    {"海豹", "鹦鹉", "青蛙", "羊", "鸡", "鸭子", "狗", "天鹅", "蜜蜂"},
                                   {"Seal", "Parrot", "Frog", "Sheep", "Chicken", "Duck", "Dog", "Swan", "Bee"}},
            {"speaker-animals-4",  {"青蛙", "羊", "狗", "天鹅"}, {"Frog", "Sheep", "Dog", "Swan"}},
            {"speaker-vehicle",    {"摩托车", "赛车", "火车", "汽车", "飞机", "轮船", "自行车", "直升机"},
                                   {"Motorcycle", "Racing", "Train", "Automobile", "Airplane", "Ship", "Bicycle", "Helicopter"}},
            {"speaker-vehicle-3",  {"摩托车", "火车", "轮船"}, {"Motorcycle", "Train", "Ship"}},
            {"speaker-piano",      {"1", "2", "3", "4", "5", "6", "7", "8"}, {"1", "2", "3", "4", "5", "6", "7", "8"}},
            {"speaker-piano-5",    {"1", "2", "3", "4", "5"}, {"1", "2", "3", "4", "5"}},
            {"speaker-violin",     {"1", "2", "3", "4", "5", "6", "7", "8"}, {"1", "2", "3", "4", "5", "6", "7", "8"}},
            {"speaker-Drum-kit",   {"低音大鼓", "军鼓", "落地鼓", "嗵嗵鼓1", "嗵嗵鼓2", "踩镲", "吊镲", "节奏镲", "镲片"},
                                   {"Bass drum", "Snare drum", "Floor Tom", "Tom-toms1", "Tom-toms2", "Hi-Hat", "Suspended cymbal", "Ride cymbal", "Cymbal"}},
            {"speaker-recode",     {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        };
        for (const auto& row : rows) {
            QTest::newRow(row.menu) << int(LanguageChanger::English) << QString(row.menu) << row.values << row.english;
        }
        // The values are written in simplified Chinese, so the labels of that language are the
        // values themselves.
        QTest::newRow("zh_cn speaker-p1") << int(LanguageChanger::SChinese) << QStringLiteral("speaker-p1")
                                          << rows[0].values << rows[0].values;
        QTest::newRow("zh_tw speaker-p1") << int(LanguageChanger::TChinese) << QStringLiteral("speaker-p1")
                                          << rows[0].values
                                          << QStringList{"打招呼", "表情", "動作", "動物", "鋼琴", "錄音"};
        // Row 6 is speaker-animals and row 0, used above, is speaker-p1. The rows are picked by
        // position, so inserting one ahead of them means changing these indexes.
        QTest::newRow("zh_tw speaker-animals") << int(LanguageChanger::TChinese) << QStringLiteral("speaker-animals")
                                               << rows[6].values
                                               << QStringList{"海豹", "鸚鵡", "青蛙", "羊", "雞", "鴨子", "狗", "天鵝", "蜜蜂"};
    }
    void speakerCatalogue()
    {
        QFETCH(int, language);
        QFETCH(QString, menu);
        QFETCH(QStringList, values);
        QFETCH(QStringList, labels);
        // Setting the language replaces the labels, so it has to come before the tables are read.
        setLanguage(language);
        QCOMPARE(BlockMenus::m_menusData.value(menu), values);
        QCOMPARE(BlockMenus::m_translation.value(menu), labels);
    }

    // A linkage menu lists categories, and its sub-menus stand in the same order: position 2 of
    // speaker-p1-5 is the transport category and leads to speaker-vehicle-3. A menu that is no
    // linkage menu gives an empty list, so at() may be called just on the two that are.
    void linkage()
    {
        QVERIFY(Speaker::isLinkageMenu(QStringLiteral("speaker-p1")));
        QVERIFY(Speaker::isLinkageMenu(QStringLiteral("speaker-p1-5")));
        QVERIFY(!Speaker::isLinkageMenu(QStringLiteral("speaker-greeting")));
        QCOMPARE(Speaker::getSubMenu(QStringLiteral("speaker-p1-5")).at(2), QStringLiteral("speaker-vehicle-3"));
        QCOMPARE(Speaker::getSubMenu(QStringLiteral("speaker-p1")).at(3), QStringLiteral("speaker-animals"));
        QVERIFY(Speaker::getSubMenu(QStringLiteral("speaker-greeting")).isEmpty());
        // One item menu per category, each a menu of the tables.
        for (const QString& category : {Speaker::MenuName_Speaker_p1, Speaker::MenuName_Speaker_p1_4}) {
            const QStringList items = Speaker::getSubMenu(category);
            // With fewer sub-menus than categories, a category near the end would have no item
            // list to open.
            QCOMPARE(items.size(), BlockMenus::m_menusData.value(category).size());
            for (const QString& item : items)
                QVERIFY2(BlockMenus::m_menusData.contains(item), qPrintable(item));
        }
    }

    // Categories are looked up among those of speaker-p1. When the category is missing, its index
    // becomes -1 and the item index is not written at all; when just the item is missing, the
    // category index is set and the item index becomes -1. Both cases return false. The transport
    // category belongs to speaker-p1-5 alone, hence -1 and 99.
    void soundIndex_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("categoryIndex");
        QTest::addColumn<int>("itemIndex");

        // An item position left alone reads 99.
        QTest::newRow("animal")            << "动物" << "天鹅" << true << 3 << 7;
        QTest::newRow("greeting")          << "打招呼" << "请多关照" << true << 0 << 4;
        QTest::newRow("recording")         << "录音" << "0" << true << 5 << 0;
        QTest::newRow("piano key 9")       << "钢琴" << "9" << false << 4 << -1;
        QTest::newRow("reduced category")  << "交通" << "火车" << false << -1 << 99;
        QTest::newRow("label, not value")  << "Animals" << "Swan" << false << -1 << 99;
    }
    void soundIndex()
    {
        QFETCH(QString, category);
        QFETCH(QString, item);
        QFETCH(bool, found);
        QFETCH(int, categoryIndex);
        QFETCH(int, itemIndex);
        // Starts at 99, which no row expects as a real position, so an index that was written can
        // be told from one left alone.
        int categoryOut = 99;
        int itemOut = 99;
        QCOMPARE(Speaker::soundIndex(category, item, categoryOut, itemOut), found);
        QCOMPARE(categoryOut, categoryIndex);
        QCOMPARE(itemOut, itemIndex);
    }

    // The name joins a prefix for the category, a letter and the item's position. Greetings,
    // expressions and actions have the letter e in English and c in both Chinese languages, so
    // category 1 with item 11 gives biaoqing_e11 or biaoqing_c11. Animals, piano and recordings
    // use p whatever the language. Negative positions and categories from 6 on give an empty name.
    void genSoundName_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("name");

        // category, item, then the name in English, simplified and traditional Chinese
        const struct { int category; int item; const char* names[3]; } rows[] = {
            {0,   1, {"dazhaohu_e1", "dazhaohu_c1", "dazhaohu_c1"}},
            {1,  11, {"biaoqing_e11", "biaoqing_c11", "biaoqing_c11"}},
            {2,   6, {"dongzuo_e6", "dongzuo_c6", "dongzuo_c6"}},
            {3,   2, {"dongwu_p2", "dongwu_p2", "dongwu_p2"}},
            {4,   7, {"gangqin_p7", "gangqin_p7", "gangqin_p7"}},
            {5,   8, {"luyin_p8", "luyin_p8", "luyin_p8"}},
            {-1,  3, {"", "", ""}},
            // Positions outside the tables have no sound.
            {2,  -1, {"", "", ""}},
            {0,  -5, {"", "", ""}},
            {6,   0, {"", "", ""}},
            {100, 1, {"", "", ""}},
        };
        for (const auto& row : rows) {
            addLanguageRows(QStringLiteral("%1,%2").arg(row.category).arg(row.item), [&row](QTestData& data, int language) {
                // The language is already in the row, so category, item and name follow in column
                // order.
                data << row.category << row.item << QString(row.names[language - 1]);
            });
        }
    }
    void genSoundName()
    {
        QFETCH(int, language);
        QFETCH(int, category);
        QFETCH(int, item);
        QFETCH(QString, name);
        setLanguage(language);
        QCOMPARE(Speaker::genSoundName(category, item), name);
    }

    // Finds a sound from the item value alone, for the values of the reduced menus. The number is
    // the position in the full list, not in the reduced one: the swan is entry 3 of
    // speaker-animals-4 but gives dongwu_p7, and piano key 1 gives gangqin_p0. Cheer up stands
    // among the greetings of speaker-greeting-4, yet its sound is number 5 of the actions.
    void getSoundFileName_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("name");

        // item value, then the name in English, simplified and traditional Chinese
        const struct { const char* item; const char* names[3]; } rows[] = {
            {"你好",   {"dazhaohu_e0", "dazhaohu_c0", "dazhaohu_c0"}},
            {"再见",   {"dazhaohu_e1", "dazhaohu_c1", "dazhaohu_c1"}},
            {"欢迎",   {"dazhaohu_e3", "dazhaohu_c3", "dazhaohu_c3"}},
            {"加油",   {"dongzuo_e5", "dongzuo_c5", "dongzuo_c5"}},
            {"青蛙",   {"dongwu_p2", "dongwu_p2", "dongwu_p2"}},
            {"羊",     {"dongwu_p3", "dongwu_p3", "dongwu_p3"}},
            {"狗",     {"dongwu_p6", "dongwu_p6", "dongwu_p6"}},
            {"天鹅",   {"dongwu_p7", "dongwu_p7", "dongwu_p7"}},
            {"摩托车", {"jiaotong_p0", "jiaotong_p0", "jiaotong_p0"}},
            {"火车",   {"jiaotong_p2", "jiaotong_p2", "jiaotong_p2"}},
            {"轮船",   {"jiaotong_p5", "jiaotong_p5", "jiaotong_p5"}},
            {"1",      {"gangqin_p0", "gangqin_p0", "gangqin_p0"}},
            {"5",      {"gangqin_p4", "gangqin_p4", "gangqin_p4"}},
            {"6",      {"", "", ""}},
            {"海豹",   {"", "", ""}},
            {"Hello",  {"", "", ""}},
        };
        // The last three rows expect no name in any language: key 6 lies past the five keys of
        // speaker-piano-5, the seal is missing from speaker-animals-4, and Hello is a label rather
        // than a value.
        for (const auto& row : rows) {
            addLanguageRows(QString::fromUtf8(row.item), [&row](QTestData& data, int language) {
                data << QString(row.item) << QString(row.names[language - 1]);
            });
        }
    }
    void getSoundFileName()
    {
        QFETCH(int, language);
        QFETCH(QString, item);
        QFETCH(QString, name);
        // Must precede the lookup, because the language decides between the e and c names.
        setLanguage(language);
        QCOMPARE(Speaker::getSoundFileName(item), name);
    }
};

QUORIN_TEST_MAIN(TestMenuTables)
#include "tst_menutables.moc"

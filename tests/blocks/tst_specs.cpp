/*
 * Pins down the static tables of Specs: the block rows, the categories with their names and
 * colours, the icons, and the split of a spec text into labels and args. Structure is checked by
 * row position, content by looking up a selector, and the translated texts by switching the
 * language and reading the rebuilt rows. The tables, the decoded icons and the current language
 * are shared by the whole run. Qt Test calls the slots in the order they are declared, and the
 * first two need a state that later ones change. A test that depends on the language therefore
 * sets it itself, and one that edits the rows puts them back.
 */
#include "TestSupport.h"

#include "core/LanguageChanger.h"
#include "blocks/Specs.h"

#include <QPixmap>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

using Lang = LanguageChanger::eLanguage;

// Row at a 1-based position of Specs::commands, as the tables count them.
const QStringList& rowAt(int position)
{
    // Position 1 is index 0, so valid positions run from 1 to Specs::commands.size(). The result
    // refers into the table itself and must not be kept across a language switch or any other
    // change of Specs::commands.
    return Specs::commands.at(position - 1);
}

bool isRobotRow(const QStringList& row)
{
    // Separator rows have a single field, so the selector may be read only after this test.
    if (row.size() <= Specs::opcode_index)
        return false;
    const QString& selector = row.at(Specs::opcode_index);
    return selector.startsWith(QLatin1String("t0_")) || selector.startsWith(QLatin1String("t5_"))
           || selector.startsWith(QLatin1String("t9_"));
}

// The pieces of a spec part as the block item reads them: cut at every blank, empty pieces kept.
QStringList pieces(const QString& part)
{
    // Splitting an empty string would give one empty piece, so an absent part is turned into no
    // pieces here. A blank at the end does count: "%m.sensor-color " gives the slot and an empty
    // piece.
    return part.isEmpty() ? QStringList() : part.split(QLatin1Char(' '));
}

bool isSlot(const QString& piece)
{
    // The two characters at the front decide, so both "%n" and "%m.motor-type" are slots, while a
    // lone "%" is a plain piece. The size test comes first because at(1) needs a second character.
    return piece.size() >= 2 && piece.at(0) == QLatin1Char('%')
           && QStringLiteral("bcdmlns").contains(piece.at(1));
}

// The characters of the Chinese source texts that traditional Chinese writes otherwise.
const QString kSimplifiedOnly = QStringLiteral(
    "两个为于仪传伤体倾关兴军准别动卖吓启场声复头对开强录惊愤托扬摄数断无时显机检欢气汉测温灯热爱环电确碍离称类"
    "红统绿节获蓝见觉识请调败赛赞车转轮载输过运进连针钟钢铁镲长闪闭间频颜颤风飞鸡鸭鹅鹉鹦麦黄");

// A simplified form, or the mainland word for a port where the traditional texts say 埠.
bool hasSimplifiedForm(const QString& text)
{
    // The word for port is tested by itself because neither of its characters is in the list
    // above: both are written the same way in traditional texts.
    return text.contains(QStringLiteral("端口"))
        || std::any_of(text.begin(), text.end(), [](QChar c) { return kSimplifiedOnly.contains(c); });
}

bool hasHan(const QString& text)
{
    // One character between U+4E00 and U+9FFF, the main block of Chinese characters, is enough.
    // Chinese punctuation lies outside that range and does not count.
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

bool isAsciiWord(const QString& piece)
{
    // Without this test an empty piece would pass the loop and count as a word. Every character
    // has to be a letter, so "secs" is a word, while "启动LED", "ID4" and "+" are not.
    if (piece.isEmpty())
        return false;
    for (const QChar c : piece) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

void switchTo(Lang language)
{
    // The tables are rebuilt before this returns, so callers read the new texts straight away. The
    // language stays set for the tests that follow.
    LanguageChanger::getInstance()->setLanguage(language);
}

} // namespace

class TestSpecs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    // Runs first: no translation has been installed yet.
    void firstBuildHoldsSourceTexts();
    // Runs before anything asks for an icon.
    void iconsDecodedWhenFirstNamed();

    void tableShape();
    void scratchRowsShape();
    void stageRowsRepeatSpriteRows();
    void robotCategoryCounts_data();
    void robotCategoryCounts();
    void lookupFirstMatch_data();
    void lookupFirstMatch();
    void lookupFollowsReplacedAndGrownTables();
    void categories();
    void blockColor_data();
    void blockColor();
    void nameForCategory_data();
    void nameForCategory();
    void rowsInLanguage_data();
    void rowsInLanguage();
    void everyWordIsTranslated_data();
    void everyWordIsTranslated();
    void languageSwitchRebuildsRowsAndCategoriesOnly();
    void robotRowsUseKnownMenusAndDefaults();
    void iconsNamedByRowsExist();
    void parseSpecInfo_data();
    void parseSpecInfo();

private:
    std::unique_ptr<Specs> m_specs;
};

void TestSpecs::initTestCase()
{
    // Building the object fills the static tables. The tests never call the member itself; they
    // read Specs through its static functions and tables.
    m_specs = std::make_unique<Specs>();
}

void TestSpecs::firstBuildHoldsSourceTexts()
{
    // The robot rows are written in Chinese in the source and the control rows in English, so the
    // untranslated table mixes both. No language is set here, since a switch would replace these
    // texts for the rest of the run.
    QCOMPARE(Specs::getSpec(QStringLiteral("t0_startSmallMotor:")).at(Specs::spec_index),
             QStringLiteral(R"({"labels":"@icon-openmotor 启动小电机 端口","args":"%l.motor-port-2 %m.motor-driection %n"})"));
    QCOMPARE(Specs::getSpec(QStringLiteral("wait:elapsed:from:")).at(Specs::spec_index),
             QStringLiteral(R"({"labels":"wait","args":"%n secs"})"));
    QCOMPARE(Specs::getSpec(Specs::MAIN).at(Specs::spec_index), QStringLiteral(R"({"labels":"main"})"));
    QCOMPARE(Specs::nameForCategory(202), QStringLiteral("声光"));
    QCOMPARE(Specs::nameForCategory(6), QStringLiteral("Control"));
}

void TestSpecs::tableShape()
{
    // The sum of the three parts checked below: 193 Scratch rows up to the main hat, 22 control
    // and operator rows with their separators, and 55 robot rows.
    QCOMPARE(Specs::commands.size(), 270);

    QList<int> controlAndOperatorSeparators;
    int separators = 0;
    for (int position = 1; position <= Specs::commands.size(); ++position) {
        const QStringList& row = rowAt(position);
        // A row is either a lone separator or has at least spec text, type, category and selector.
        // Rows of two or three fields are ruled out, which lets other loops tell blocks from
        // separators by comparing the size with 4.
        QVERIFY2(row.size() == 1 || row.size() >= 4, qPrintable(QString::number(position)));
        if (row.size() == 1) {
            QVERIFY(row.first() == QLatin1String("-") || row.first() == QLatin1String("--"));
            ++separators;
            if (position > 193)
                controlAndOperatorSeparators << position;
        }
    }
    // The 42 separators of the Scratch rows are split into 35 single and 7 double dashes in
    // scratchRowsShape; the other 5 are the positions listed in the next check.
    QCOMPARE(separators, 42 + 5);
    QCOMPARE(controlAndOperatorSeparators, (QList<int>{195, 198, 207, 211, 215}));

    // The block order: Scratch rows ending with the main hat, control, operators, robot rows.
    QCOMPARE(rowAt(193).at(Specs::opcode_index), Specs::MAIN);
    QCOMPARE(rowAt(194).at(Specs::opcode_index), QStringLiteral("wait:elapsed:from:"));
    QCOMPARE(rowAt(202).at(Specs::opcode_index), QStringLiteral("doUntil"));
    QCOMPARE(rowAt(203).at(Specs::opcode_index), QStringLiteral("+"));
    QCOMPARE(rowAt(214).at(Specs::opcode_index), QStringLiteral("not"));
    QCOMPARE(rowAt(216).at(Specs::opcode_index), QStringLiteral("t0_startSmallMotor:"));
    QCOMPARE(rowAt(225).at(Specs::opcode_index), QStringLiteral("t5_startMotor:"));
    QCOMPARE(rowAt(245).at(Specs::opcode_index), QStringLiteral("t9_smartMotor:"));
    QCOMPARE(rowAt(270).at(Specs::opcode_index), QStringLiteral("t9_micphone:"));
    for (int position = 1; position <= 215; ++position)
        QVERIFY2(!isRobotRow(rowAt(position)), qPrintable(QString::number(position)));
    for (int position = 216; position <= 270; ++position)
        QVERIFY2(isRobotRow(rowAt(position)), qPrintable(QString::number(position)));

    // Control and operator blocks have no other rows than these.
    for (int position = 1; position <= Specs::commands.size(); ++position) {
        const QStringList& row = rowAt(position);
        if (row.size() < 4)
            continue;
        const int category = row.at(Specs::cat_index).toInt();
        const bool inControlOrOperators = position >= 194 && position <= 215;
        // Comparing the two conditions for equality tests both directions: a control or operator
        // row outside positions 194 to 215 fails, and so does a block of another category inside
        // them.
        QCOMPARE(category == Specs::controlCategory || category == Specs::operatorsCategory, inControlOrOperators);
    }
}

void TestSpecs::scratchRowsShape()
{
    int blockRows = 0, dashes = 0, doubleDashes = 0;
    QMap<int, int> byDefaultCount;
    QMap<QString, int> byType;
    for (int position = 1; position <= 193; ++position) {
        const QStringList& row = rowAt(position);
        // The ternary picks the counter that is then raised. Anything other than "-" counts as a
        // double dash here; tableShape has already limited separators to the two texts.
        if (row.size() == 1) {
            (row.first() == QLatin1String("-") ? dashes : doubleDashes)++;
            continue;
        }
        ++blockRows;
        // Fields from defargs_index on are default values. The forward: row has five fields, the
        // last being "10", so it counts under 1.
        byDefaultCount[row.size() - Specs::defargs_index]++;
        byType[row.at(Specs::type_index)]++;
    }
    // The figures depend on each other: 151 blocks, 35 single and 7 double dashes make 193 rows,
    // and the two maps below each add up to 151. A row added or removed changes several of them at
    // once.
    QCOMPARE(blockRows, 151);
    QCOMPARE(dashes, 35);
    QCOMPARE(doubleDashes, 7);
    QCOMPARE(byDefaultCount, (QMap<int, int>{{0, 84}, {1, 55}, {2, 12}}));
    QCOMPARE(byType, (QMap<QString, int>{{" ", 89}, {"r", 40}, {"b", 9}, {"h", 7}, {"c", 3}, {"f", 2}, {"cf", 1}}));

    // Groups of categories in their order, each with its first and last position (separators
    // included).
    const QList<std::tuple<int, int, QString>> groups = {
        {1, 23, "1"},      {24, 48, "2"},     {49, 58, "102"},   {59, 75, "3"},   {76, 92, "4"},
        {93, 93, "104"},   {94, 103, "5"},    {104, 130, "7"},   {131, 152, "107"}, {153, 156, "9"},
        {157, 168, "12"},  {169, 178, "98"},  {179, 192, "99"},  {193, 193, "1000"},
    };
    for (const auto& [first, last, category] : groups) {
        // A group has to open with a block. Inside it, separators carry no category and are
        // skipped.
        QVERIFY(rowAt(first).size() >= 4);
        for (int position = first; position <= last; ++position) {
            if (rowAt(position).size() >= 4)
                QCOMPARE(rowAt(position).at(Specs::cat_index), category);
        }
    }

    // The Scratch selectors in their fixed order; "-" and "--" stand for separator rows.
    const QStringList order = QStringLiteral(
        "forward: turnRight: turnLeft: -- heading: pointTowards: -- gotoX:y: gotoSpriteOrMouse: "
        "glideSecs:toX:y:elapsed:from: -- changeXposBy: xpos: changeYposBy: ypos: -- bounceOffEdge - "
        "setRotationStyle -- xpos ypos heading "
        "say:duration:elapsed:from: say: think:duration:elapsed:from: think: - show hide - lookLike: nextCostume "
        "startScene - changeGraphicEffect:by: setGraphicEffect:to: filterReset - changeSizeBy: setSizeTo: - "
        "comeToFront goBackByLayers: - costumeIndex sceneName scale "
        "startScene startSceneAndWait nextScene - changeGraphicEffect:by: setGraphicEffect:to: filterReset - "
        "sceneName backgroundIndex "
        "playSound: doPlaySoundAndWait stopAllSounds - playDrum rest:elapsed:from: - noteOn:duration:elapsed:from: "
        "instrument: - changeVolumeBy: setVolumeTo: volume - changeTempoBy: setTempoTo: tempo "
        "clearPenTrails - stampCostume - putPenDown putPenUp - penColor: changePenHueBy: setPenHueTo: - "
        "changePenShadeBy: setPenShadeTo: - changePenSizeBy: penSize: - "
        "clearPenTrails "
        "whenGreenFlag whenKeyPressed whenClicked whenSceneStarts -- whenSensorGreaterThan -- whenIReceive "
        "broadcast: doBroadcastAndWait "
        "touching: touchingColor: color:sees: distanceTo: - doAsk answer - keyPressed: mousePressed mouseX mouseY - "
        "soundLevel - senseVideoMotion setVideoState setVideoTransparency - timer timerReset - getAttribute:of: - "
        "timeAndDate timestamp getUserName "
        "doAsk answer - keyPressed: mousePressed mouseX mouseY - soundLevel - senseVideoMotion setVideoState "
        "setVideoTransparency - timer timerReset - getAttribute:of: - timeAndDate timestamp getUserName "
        "setVar:to: changeVar:by: showVariable: hideVariable: "
        "append:toList: - deleteLine:ofList: insert:at:ofList: setLine:ofList:to: - getLine:ofList: "
        "lineCountOfList: list:contains: - showList: hideList: "
        "drum:duration:elapsed:from: midiInstrument: isLoud abs sqrt doReturn stopAll showBackground: "
        "nextBackground doForeverIf "
        "COUNT COUNT CLR_COUNT INCR_COUNT doForLoop doWhile warpSpeed scrollRight scrollUp scrollAlign xScroll "
        "yScroll hideAll getUserId "
        "main:").split(QLatin1Char(' '));
    // Checked before the loop so that a slip in the list shows as a wrong size and not as a run of
    // shifted selectors.
    QCOMPARE(order.size(), 193);
    for (int position = 1; position <= 193; ++position) {
        const QStringList& row = rowAt(position);
        // A "-" in the list can only mean a separator here: the minus operator, whose selector is
        // also "-", stands after position 193.
        QCOMPARE(row.size() == 1 ? row.first() : row.at(Specs::opcode_index), order.at(position - 1));
    }

    // Samples of complete rows. The first has a default that is an empty text, which still takes
    // up a field, while the other three have no default field at all.
    QCOMPARE(rowAt(101), (QStringList{"when I receive %m.broadcast", "h", "5", "whenIReceive", ""}));
    QCOMPARE(rowAt(8), (QStringList{"go to x:%n y:%n", " ", "1", "gotoX:y:"}));
    QCOMPARE(rowAt(153), (QStringList{"set %m.var to %s", " ", "9", Specs::SET_VAR}));
    QCOMPARE(rowAt(154), (QStringList{"change %m.var by %n", " ", "9", Specs::CHANGE_VAR}));
}

void TestSpecs::stageRowsRepeatSpriteRows()
{
    // A copy, so that changing the category leaves the table alone. Apart from the category, the
    // stage's clear row has to equal the sprite's.
    QStringList clear = rowAt(76);
    clear[Specs::cat_index] = QStringLiteral("104");
    QCOMPARE(rowAt(93), clear);

    for (int position = 131; position <= 152; ++position) {
        // The stage rows start at 131 with doAsk, which the sprite group has at 109, hence the
        // distance of 22. The sprite rows 104 to 108, from touching: to the separator after
        // distanceTo:, have no stage counterpart.
        QStringList sprite = rowAt(position - 22);
        if (sprite.size() >= 4) {
            sprite[Specs::cat_index] = QStringLiteral("107");
            // Position 141 repeats the video motion row at 119. The stage version has a second
            // default, "Stage", after "motion"; the sprite version leaves its second slot without
            // one.
            if (position == 141)
                sprite << QStringLiteral("Stage");
        }
        QCOMPARE(rowAt(position), sprite);
    }
    QCOMPARE(rowAt(141).mid(Specs::defargs_index), (QStringList{"motion", "Stage"}));
}

void TestSpecs::robotCategoryCounts_data()
{
    // The counts add up to 55, the number of robot rows at positions 216 to 270. A new robot block
    // changes its count here as well as the positions in tableShape.
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("count");
    QTest::newRow("201") << 201 << "t0_" << 3;
    QTest::newRow("202") << 202 << "t0_" << 1;
    QTest::newRow("203") << 203 << "t0_" << 5;
    QTest::newRow("211") << 211 << "t5_" << 4;
    QTest::newRow("212") << 212 << "t5_" << 6;
    QTest::newRow("213") << 213 << "t5_" << 10;
    QTest::newRow("221") << 221 << "t9_" << 4;
    QTest::newRow("222") << 222 << "t9_" << 4;
    QTest::newRow("223") << 223 << "t9_" << 18;
}

void TestSpecs::robotCategoryCounts()
{
    QFETCH(int, category);
    QFETCH(QString, prefix);
    QFETCH(int, count);
    int found = 0;
    for (const QStringList& row : qAsConst(Specs::commands)) {
        if (row.size() >= 4 && row.at(Specs::cat_index).toInt() == category) {
            // The category must belong to a single model: a row with another prefix fails at once
            // instead of being counted.
            QVERIFY2(row.at(Specs::opcode_index).startsWith(prefix), qPrintable(row.at(Specs::opcode_index)));
            ++found;
        }
    }
    QCOMPARE(found, count);
}

void TestSpecs::lookupFirstMatch_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("row");
    // startScene has a row in category 2 and another in 102. The earlier one is returned, so the
    // order of the table decides which texts and defaults a selector gets.
    QTest::newRow("sprite backdrop before stage's") << "startScene"
        << QStringList{"switch backdrop to %m.backdrop", " ", "2", "startScene", "backdrop1"};
    QTest::newRow("stage-only backdrop row") << "startSceneAndWait"
        << QStringList{"switch backdrop to %m.backdrop and wait", " ", "102", "startSceneAndWait", "backdrop1"};
    QTest::newRow("COUNT finds noop") << "COUNT" << QStringList{"noop", "r", "99", "COUNT"};
    QTest::newRow("timer of sprite") << "timer" << QStringList{"timer", "r", "7", "timer"};
    QTest::newRow("clear of sprite") << "clearPenTrails" << QStringList{"clear", " ", "4", "clearPenTrails"};
    QTest::newRow("video with one default") << "senseVideoMotion"
        << QStringList{"video %m.videoMotionType on %m.stageOrThis", "r", "7", "senseVideoMotion", "motion"};
    // Separator rows hold "-" as their only field and come much earlier in the table. The lookup
    // has to match the selector field alone, or it would return one of them.
    QTest::newRow("minus, never a separator") << "-" << QStringList{R"({"args":"%n - %n"})", "r", "8", "-", "", ""};
    QTest::newRow("separator text") << "--" << QStringList();
    QTest::newRow("t9_closeDevice: in motion")
        << "t9_closeDevice:"
        << QStringList{R"({"labels":"@icon-closemotor 关闭", "args":"%m.close-type"})", " ", "221", "t9_closeDevice:", "电机"};
    QTest::newRow("obsolete row still found") << "t5_startMotor:"
        << QStringList{R"({"labels":"@icon-openmotor 启动", "args":"%m.motor-type 端口 %l.motor-port-4 %m.motor-driection %n"})",
                       " ", "211", "t5_startMotor:", "小电机", "A", "正转", "30"};
    QTest::newRow("resetTime keeps its stray default") << "t5_resetTime:"
        << QStringList{R"({"labels":"@icon-resettime 时钟复位"})", " ", "213", "t5_resetTime:", "下俯"};
    QTest::newRow("unknown") << "noSuchBlock" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("case-sensitive") << "FORWARD:" << QStringList();
    // A selector without a row gives an empty list. Code that reads a field of the result has to
    // allow for that, for instance with value() in place of at().
    QTest::newRow("variable reporter has no row") << Specs::GET_VAR << QStringList();
    QTest::newRow("procedure definition has no row") << Specs::PROCEDURE_DEF << QStringList();
}

void TestSpecs::lookupFirstMatch()
{
    QFETCH(QString, selector);
    QFETCH(QStringList, row);
    // Simplified Chinese leaves the robot words of these rows as they stand in the source.
    switchTo(LanguageChanger::SChinese);
    QCOMPARE(Specs::getSpec(selector), row);
}

// Code and tests replace the table or add rows to it: lookups see the table as it is now.
void TestSpecs::lookupFollowsReplacedAndGrownTables()
{
    switchTo(LanguageChanger::English);
    // Specs::commands is shared with the tests that follow, so the full table is kept here and
    // assigned back at the end.
    const QList<QStringList> saved = Specs::commands;
    // Looked up before the table changes: had the lookup cached anything, it would be filled by
    // now, and the checks below would show stale results. The same goes for the failed lookup of
    // added: before its row is appended.
    QCOMPARE(Specs::getSpec(QStringLiteral("forward:")).value(Specs::opcode_index), QStringLiteral("forward:"));

    const QStringList added{QStringLiteral("added %n"), QStringLiteral(" "), QStringLiteral("1"), QStringLiteral("added:")};
    QVERIFY(Specs::getSpec(QStringLiteral("added:")).isEmpty());
    Specs::commands.append(added);
    QCOMPARE(Specs::getSpec(QStringLiteral("added:")), added);

    const QStringList first{QStringLiteral("first"), QStringLiteral(" "), QStringLiteral("1"), QStringLiteral("twice:")};
    const QStringList second{QStringLiteral("second"), QStringLiteral(" "), QStringLiteral("1"), QStringLiteral("twice:")};
    // The new table is much shorter and has a selector twice. Lookups must return the earlier row,
    // forget forward: and still not treat the separator text as a selector.
    Specs::commands = {QStringList{QStringLiteral("--")}, first, second};
    QCOMPARE(Specs::getSpec(QStringLiteral("twice:")), first);
    QVERIFY(Specs::getSpec(QStringLiteral("forward:")).isEmpty());
    QVERIFY(Specs::getSpec(QStringLiteral("--")).isEmpty());

    Specs::commands = saved;
    QCOMPARE(Specs::getSpec(QStringLiteral("forward:")).value(Specs::opcode_index), QStringLiteral("forward:"));
    QVERIFY(Specs::getSpec(QStringLiteral("twice:")).isEmpty());
}

void TestSpecs::categories()
{
    QList<int> ids;
    for (const Specs::Category& category : qAsConst(Specs::categories))
        ids << category.id;
    // Both the ids and their order are fixed. Some rows carry categories that have no entry here,
    // namely 98, 99, 102, 104 and 107.
    QCOMPARE(ids, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 201, 202, 203, 211, 212, 213, 221, 222, 223, 1000}));
    // Colours are plain 0xRRGGBB numbers without an alpha part.
    for (const Specs::Category& category : qAsConst(Specs::categories))
        QVERIFY(category.color >= 0 && category.color <= 0xFFFFFF);
}

void TestSpecs::blockColor_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QColor>("color");
    // A category without an entry gets the same colour as category 0, so the colour alone does not
    // tell the two apart.
    QTest::newRow("unknown 999") << 999 << QColor(212, 40, 40);
    QTest::newRow("negative") << -1 << QColor(212, 40, 40);
    QTest::newRow("undefined 0") << 0 << QColor(212, 40, 40);
    QTest::newRow("motion") << 1 << QColor(74, 108, 212);
    QTest::newRow("control") << 6 << QColor(251, 96, 91);
    QTest::newRow("math") << 8 << QColor(65, 196, 105);
    QTest::newRow("data") << 9 << QColor(238, 125, 22);
    QTest::newRow("more blocks") << 10 << QColor(99, 45, 153);
    QTest::newRow("parameter") << 11 << QColor(89, 71, 177);
    QTest::newRow("list") << 12 << QColor(204, 91, 34);
    QTest::newRow("extension") << 20 << QColor(75, 74, 96);
    // The robot colours are separate values even where they look alike: motion is (61, 147, 232)
    // for 201 but (62, 147, 232) for 211 and 221, and sensing differs in the same way between 203
    // and 223.
    QTest::newRow("t0 motion") << 201 << QColor(61, 147, 232);
    QTest::newRow("t0 sound and light") << 202 << QColor(217, 107, 220);
    QTest::newRow("t0 sensing") << 203 << QColor(243, 183, 0);
    QTest::newRow("t5 motion") << 211 << QColor(62, 147, 232);
    QTest::newRow("t9 motion") << 221 << QColor(62, 147, 232);
    QTest::newRow("t9 sensing") << 223 << QColor(243, 185, 0);
    QTest::newRow("main") << 1000 << QColor(255, 10, 10);
}

void TestSpecs::blockColor()
{
    QFETCH(int, category);
    QFETCH(QColor, color);
    // QColor built from a QRgb ignores the top byte and is opaque, so this compares red, green and
    // blue only. The shift below covers the byte left out: main is 0xFF0A0A, which gives 0.
    QCOMPARE(QColor(QRgb(Specs::blockColor(category))), color);
    QCOMPARE(Specs::blockColor(category) >> 24, 0);
}

void TestSpecs::nameForCategory_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("name");
    // Id, then the English, simplified and traditional names. Categories 1 and 201 are both Motion
    // in English, but only 201 has Chinese names. An id without an entry reads Unknown in all
    // three languages.
    const QList<std::tuple<int, QString, QString, QString>> names = {
        {999, "Unknown", "Unknown", "Unknown"},     {0, "undefined", "undefined", "undefined"},
        {1, "Motion", "Motion", "Motion"},          {6, "Control", "控制", "控制"},
        {8, "Math", "数学", "數學"},                {10, "More Blocks", "More Blocks", "More Blocks"},
        {201, "Motion", "运动", "運動"},            {202, "Acousto-optic", "声光", "聲光"},
        {213, "Sense", "感知", "感知"},             {1000, "main", "主程序", "主程式"},
    };
    for (const auto& [id, english, simplified, traditional] : names) {
        // Each entry becomes three data rows, with the id formatted into the tag so that a failure
        // names both language and category. The language is passed as an int, so the enum needs no
        // meta-type registration.
        QTest::addRow("en %d", id) << int(LanguageChanger::English) << id << english;
        QTest::addRow("zh-CHS %d", id) << int(LanguageChanger::SChinese) << id << simplified;
        QTest::addRow("zh-CHT %d", id) << int(LanguageChanger::TChinese) << id << traditional;
    }
}

void TestSpecs::nameForCategory()
{
    QFETCH(int, language);
    QFETCH(int, category);
    QFETCH(QString, name);
    switchTo(Lang(language));
    QCOMPARE(Specs::nameForCategory(category), name);
}

void TestSpecs::rowsInLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("row");
    const int en = LanguageChanger::English;
    const int cn = LanguageChanger::SChinese;
    const int tw = LanguageChanger::TChinese;

    // Scratch rows: plain texts, except the main hat.
    for (int language : {en, cn, tw})
        QTest::addRow("%d forward:", language) << language << "forward:"
            << QStringList{"move %n steps", " ", "1", "forward:", "10"};
    QTest::newRow("en main:") << en << "main:" << QStringList{R"({"labels":"main"})", "h", "1000", "main:"};
    QTest::newRow("cn main:") << cn << "main:" << QStringList{R"({"labels":"主程序"})", "h", "1000", "main:"};
    QTest::newRow("tw main:") << tw << "main:" << QStringList{R"({"labels":"主程式"})", "h", "1000", "main:"};

    // Control and operator rows.
    QTest::newRow("en wait") << en << "wait:elapsed:from:"
        << QStringList{R"({"labels":"wait","args":"%n secs"})", " ", "6", "wait:elapsed:from:", "1"};
    QTest::newRow("cn wait") << cn << "wait:elapsed:from:"
        << QStringList{R"({"labels":"等待","args":"%n 秒"})", " ", "6", "wait:elapsed:from:", "1"};
    QTest::newRow("tw wait") << tw << "wait:elapsed:from:"
        << QStringList{R"({"labels":"等待","args":"%n 秒"})", " ", "6", "wait:elapsed:from:", "1"};
    QTest::newRow("en if-else") << en << "doIfElse" << QStringList{R"({"labels":"if","args":"%b then"})", "e", "6", "doIfElse"};
    QTest::newRow("cn if-else") << cn << "doIfElse" << QStringList{R"({"labels":"如果","args":"%b 那么"})", "e", "6", "doIfElse"};
    QTest::newRow("tw if-else") << tw << "doIfElse" << QStringList{R"({"labels":"如果","args":"%b 那麼"})", "e", "6", "doIfElse"};
    QTest::newRow("en forever") << en << "doForever" << QStringList{R"({"labels":"forever"})", "cf", "6", "doForever"};
    QTest::newRow("tw forever") << tw << "doForever" << QStringList{R"({"labels":"重複執行"})", "cf", "6", "doForever"};
    QTest::newRow("en and") << en << "&" << QStringList{R"({"args":"%b and %b"})", "b", "8", "&"};
    QTest::newRow("cn and") << cn << "&" << QStringList{R"({"args":"%b 与 %b"})", "b", "8", "&"};
    QTest::newRow("tw and") << tw << "&" << QStringList{R"({"args":"%b 與 %b"})", "b", "8", "&"};
    // This spec has no word to translate, only slots and a sign. The two empty texts at the end
    // are the defaults of its two number slots.
    for (int language : {en, cn, tw})
        QTest::addRow("%d less than", language) << language << "<" << QStringList{R"({"args":"%n < %n"})", "b", "8", "<", "", ""};

    // Robot rows.
    QTest::newRow("en t0_startSmallMotor:") << en << "t0_startSmallMotor:"
        << QStringList{R"({"labels":"@icon-openmotor Turn on small motor port","args":"%l.motor-port-2 %m.motor-driection %n"})",
                       " ", "201", "t0_startSmallMotor:", "A", "正转", "30"};
    QTest::newRow("cn t0_startSmallMotor:") << cn << "t0_startSmallMotor:"
        << QStringList{R"({"labels":"@icon-openmotor 启动小电机 端口","args":"%l.motor-port-2 %m.motor-driection %n"})",
                       " ", "201", "t0_startSmallMotor:", "A", "正转", "30"};
    QTest::newRow("tw t0_startSmallMotor:") << tw << "t0_startSmallMotor:"
        << QStringList{R"({"labels":"@icon-openmotor 啟動小電機 埠","args":"%l.motor-port-2 %m.motor-driection %n"})",
                       " ", "201", "t0_startSmallMotor:", "A", "正转", "30"};
    QTest::newRow("en t5_startBigMotor:") << en << "t5_startBigMotor:"
        << QStringList{R"({"labels":"@icon-openmotor Start Big motor Port", "args":"%l.motor-port-4 Speed %n"})",
                       " ", "211", "t5_startBigMotor:", "A", "30"};
    QTest::newRow("cn t5_startBigMotor:") << cn << "t5_startBigMotor:"
        << QStringList{R"({"labels":"@icon-openmotor 启动大电机端口", "args":"%l.motor-port-4 速度 %n"})",
                       " ", "211", "t5_startBigMotor:", "A", "30"};
    QTest::newRow("tw t5_startBigMotor:") << tw << "t5_startBigMotor:"
        << QStringList{R"({"labels":"@icon-openmotor 啟動大電機埠", "args":"%l.motor-port-4 速度 %n"})",
                       " ", "211", "t5_startBigMotor:", "A", "30"};
    // Rows are compared as raw text, so the blank after the comma and the one at the end of the
    // args count too, though the JSON would mean the same without the first.
    QTest::newRow("en t0_color:") << en << "t0_color:"
        << QStringList{R"({"labels":"@icon-color Color sensor recognition", "args":"%m.sensor-color "})", "b", "203", "t0_color:", "红"};
    QTest::newRow("tw t0_color:") << tw << "t0_color:"
        << QStringList{R"({"labels":"@icon-color 顏色感測器識別到", "args":"%m.sensor-color "})", "b", "203", "t0_color:", "红"};
    QTest::newRow("en t9_flame:") << en << "t9_flame:"
        << QStringList{R"({"labels":"@icon-flame Flame port", "args":"%m.sensor-port-7 Detect heat source intensity"})",
                       "r", "223", "t9_flame:", "自动"};
    QTest::newRow("cn t9_flame:") << cn << "t9_flame:"
        << QStringList{R"({"labels":"@icon-flame 火焰端口", "args":"%m.sensor-port-7 探测热源强度"})", "r", "223", "t9_flame:", "自动"};
    QTest::newRow("tw t9_flame:") << tw << "t9_flame:"
        << QStringList{R"({"labels":"@icon-flame 火焰埠", "args":"%m.sensor-port-7 探測熱源強度"})", "r", "223", "t9_flame:", "自动"};
    QTest::newRow("en t9_smart_light:") << en << "t9_smart_light:"
        << QStringList{R"({"labels":"@icon-smart_light Smart LED ID", "args":"%m.light-id-7 Mode %m.light-mode Frequency %n Red %n Green %n Blue %n"})",
                       " ", "223", "t9_smart_light:", "全部", "开", "1", "255", "0", "0"};
    QTest::newRow("cn t9_smart_light:") << cn << "t9_smart_light:"
        << QStringList{R"({"labels":"@icon-smart_light 智能灯ID", "args":"%m.light-id-7 模式 %m.light-mode 频率 %n 红 %n 绿 %n 蓝 %n"})",
                       " ", "223", "t9_smart_light:", "全部", "开", "1", "255", "0", "0"};
    QTest::newRow("tw t9_smart_light:") << tw << "t9_smart_light:"
        << QStringList{R"({"labels":"@icon-smart_light 智慧燈ID", "args":"%m.light-id-7 模式 %m.light-mode 頻率 %n 紅 %n 綠 %n 藍 %n"})",
                       " ", "223", "t9_smart_light:", "全部", "开", "1", "255", "0", "0"};
    QTest::newRow("en t5_takephoto:") << en << "t5_takephoto:"
        << QStringList{R"({"labels":"@icon-camera Camera port", "args":"%m.index-09"})", " ", "212", "t5_takephoto:", "1"};
    QTest::newRow("tw t5_takephoto:") << tw << "t5_takephoto:"
        << QStringList{R"({"labels":"@icon-camera 攝影機埠CAM拍照", "args":"%m.index-09"})", " ", "212", "t5_takephoto:", "1"};
    QTest::newRow("en t9_micphone:") << en << "t9_micphone:"
        << QStringList{R"({"labels":"@icon-micphone Microphone recording", "args":"%m.index-09 %n Second"})",
                       " ", "223", "t9_micphone:", "0", "1"};
}

void TestSpecs::rowsInLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, selector);
    QFETCH(QStringList, row);
    // The data rows alternate between languages, so each one sets its own before the lookup. The
    // whole row is compared, not just its text.
    switchTo(Lang(language));
    QCOMPARE(Specs::getSpec(selector), row);
}

void TestSpecs::everyWordIsTranslated_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("en") << int(LanguageChanger::English);
    QTest::newRow("zh-CHS") << int(LanguageChanger::SChinese);
    QTest::newRow("zh-CHT") << int(LanguageChanger::TChinese);
}

void TestSpecs::everyWordIsTranslated()
{
    // In English no Chinese word is left in a spec text; in Chinese no English word is, apart
    // from tokens and the Latin letters inside Chinese words ("启动LED"); traditional Chinese
    // uses traditional forms throughout.
    QFETCH(int, language);
    switchTo(Lang(language));
    // Starts after the main hat, since the Scratch rows before it stay English in every language.
    // The hat itself is covered by rowsInLanguage.
    for (int position = 194; position <= Specs::commands.size(); ++position) {
        const QStringList& row = rowAt(position);
        if (row.size() < 4)
            continue;
        const Specs::SpecInfo info = Specs::parseSpecInfo(row.at(Specs::spec_index));
        // A spec that fails to parse gives two empty parts. Without this check such a row would
        // have no pieces and would pass unseen.
        QVERIFY2(!info.labels.isEmpty() || !info.args.isEmpty(), qPrintable(row.at(Specs::spec_index)));
        for (const QString& piece : pieces(info.labels) + pieces(info.args)) {
            // Slots and icon names hold Latin letters in every language and are not words. In "%b
            // then" the slot is skipped and "then" is checked: right in English, an untranslated
            // word in Chinese.
            if (isSlot(piece) || piece.startsWith(QLatin1Char('@')))
                continue;
            // Names the selector and the piece in the failure message, since one data row walks
            // through many blocks.
            const QString where = row.at(Specs::opcode_index) + QLatin1String(": ") + piece;
            if (language == LanguageChanger::English)
                QVERIFY2(!hasHan(piece), qPrintable(where));
            else
                QVERIFY2(!isAsciiWord(piece), qPrintable(where));
            if (language == LanguageChanger::TChinese)
                QVERIFY2(!hasSimplifiedForm(piece), qPrintable(where));
        }
    }
}

void TestSpecs::languageSwitchRebuildsRowsAndCategoriesOnly()
{
    switchTo(LanguageChanger::English);
    // Copies of the table and of one row are taken before the switch. The rebuild must leave them
    // as they are, so code that holds a row keeps the texts it was given.
    const QList<QStringList> englishRows = Specs::commands;
    const QStringList touch = Specs::getSpec(QStringLiteral("t5_touch:"));
    // The map holds pointers, so comparing it later checks that they are still the very same
    // pixmap objects and not equal pictures in new ones.
    const QMap<QString, QPixmap*> iconsBefore = Specs::icons;
    QCOMPARE(Specs::nameForCategory(212), QStringLiteral("Acousto-optic"));

    switchTo(LanguageChanger::TChinese);

    QCOMPARE(touch.at(Specs::spec_index),
             QStringLiteral(R"({"labels":"@icon-touch Collision port", "args":"%m.sensor-port-7 Encounter an object"})"));
    QCOMPARE(englishRows.size(), 270);
    // Index 215 is position 216, the first robot row. Adding 21 gives position 237, the
    // twenty-second robot row.
    QCOMPARE(englishRows.at(215 + 21).at(Specs::opcode_index), QStringLiteral("t5_touch:"));
    QCOMPARE(englishRows.at(215 + 21).at(Specs::spec_index), touch.at(Specs::spec_index));

    QCOMPARE(Specs::getSpec(QStringLiteral("t5_touch:")).at(Specs::spec_index),
             QStringLiteral(R"({"labels":"@icon-touch 碰撞埠", "args":"%m.sensor-port-7 碰到物體"})"));
    QCOMPARE(Specs::nameForCategory(212), QStringLiteral("聲光"));

    // Everything but the spec texts stays as it was, row by row.
    QCOMPARE(Specs::commands.size(), englishRows.size());
    for (int i = 0; i < englishRows.size(); ++i) {
        QCOMPARE(Specs::commands.at(i).size(), englishRows.at(i).size());
        // mid(1) leaves out the spec text, so type, category, selector and defaults have to match
        // exactly.
        QCOMPARE(Specs::commands.at(i).mid(1), englishRows.at(i).mid(1));
        // Indexes below 192 are the Scratch rows before the main hat, whose texts are never
        // translated; the hat at index 192 is. Separators keep their only field as well.
        if (i < 192 || englishRows.at(i).size() == 1)
            QCOMPARE(Specs::commands.at(i).first(), englishRows.at(i).first());
    }

    QCOMPARE(Specs::icons, iconsBefore);
    Specs second; // a further table builder must not replace the icons that blocks hold
    QCOMPARE(Specs::icons, iconsBefore);
}

void TestSpecs::robotRowsUseKnownMenusAndDefaults()
{
    switchTo(LanguageChanger::SChinese);
    // Menus the robot rows may name: the models (selector prefixes) that use each, and the
    // values a default may take in it.
    struct MenuUse
    {
        QStringList models;
        QStringList defaults;
    };
    const QStringList all = {"t0_", "t5_", "t9_"};
    // Leaving out a model or default here is a failure, not a warning: a robot row may name only
    // these menus, and only with a listed default. A new menu or a new default in a row has to be
    // entered here too.
    const QMap<QString, MenuUse> menus = {
        {"motor-port-2", {{"t0_"}, {"A"}}},
        {"motor-port-4", {{"t5_"}, {"A"}}},
        {"motor-port-5", {{"t9_"}, {"A"}}},
        {"motor-driection", {all, {"正转"}}},
        {"motor-type", {{"t5_"}, {"小电机"}}},
        {"motor-id", {{"t9_"}, {"1"}}},
        {"close-type", {{"t5_", "t9_"}, {"电机"}}},
        {"speaker-p1", {{"t5_", "t9_"}, {"打招呼"}}},
        {"speaker-p1-5", {{"t0_"}, {"打招呼"}}},
        {"speaker-greeting", {{"t5_", "t9_"}, {"你好"}}},
        {"speaker-greeting-4", {{"t0_"}, {"你好"}}},
        {"led-color", {{"t5_", "t9_"}, {"红"}}},
        {"index-09", {{"t5_", "t9_"}, {"0", "1"}}},
        {"sensor-port-4", {{"t0_"}, {"自动"}}},
        {"sensor-port-7", {{"t5_", "t9_"}, {"自动"}}},
        {"sensor-color", {{"t0_", "t5_"}, {"红"}}},
        {"gyro", {{"t5_", "t9_"}, {"下俯"}}},
        {"light-id-7", {{"t9_"}, {"全部"}}},
        {"light-mode", {{"t9_"}, {"开"}}},
        {"switch", {{"t9_"}, {"开"}}},
    };
    // These two rows carry a default but no slot, so they would fail the comparison of counts
    // below and are checked separately.
    const QSet<QString> withoutSlots = {"t5_resetTime:", "t9_resetTime:"};

    QSet<QString> used;
    for (const QStringList& row : qAsConst(Specs::commands)) {
        if (!isRobotRow(row))
            continue;
        const QString selector = row.at(Specs::opcode_index);
        const Specs::SpecInfo info = Specs::parseSpecInfo(row.at(Specs::spec_index));
        // In robot rows every slot belongs in the args; the labels hold just the icon and words.
        for (const QString& piece : pieces(info.labels))
            QVERIFY2(!isSlot(piece), qPrintable(selector));
        QStringList argSlots;
        for (const QString& piece : pieces(info.args)) {
            if (isSlot(piece))
                argSlots << piece;
        }
        const QStringList defaults = row.mid(Specs::defargs_index);
        if (withoutSlots.contains(selector)) {
            QVERIFY(argSlots.isEmpty());
            QCOMPARE(defaults, QStringList{"下俯"});
            continue;
        }
        // Defaults are matched to slots by position. For t0_startSmallMotor: the slots
        // %l.motor-port-2, %m.motor-driection and %n take "A", "正转" and "30".
        QCOMPARE(defaults.size(), argSlots.size());

        for (int i = 0; i < argSlots.size(); ++i) {
            const QString& slot = argSlots.at(i);
            const QString where = selector + QLatin1Char(' ') + slot;
            const QChar kind = slot.at(1);
            if (kind == QLatin1Char('n')) {
                bool number = false;
                defaults.at(i).toDouble(&number);
                QVERIFY2(number, qPrintable(where));
                continue;
            }
            if (kind == QLatin1Char('s')) {
                QCOMPARE(defaults.at(i), QString());
                continue;
            }
            QVERIFY2(kind == QLatin1Char('m') || kind == QLatin1Char('l') || kind == QLatin1Char('d'), qPrintable(where));
            QVERIFY2(slot.at(2) == QLatin1Char('.'), qPrintable(where));
            // Drops the percent sign, the kind letter and the dot: "%m.gyro" names the menu
            // "gyro".
            const QString menu = slot.mid(3);
            QVERIFY2(menus.contains(menu), qPrintable(where));
            // Tests both directions: an l slot has to name a motor port menu, and a motor port
            // menu may appear in an l slot only.
            QCOMPARE(kind == QLatin1Char('l'), menu.startsWith(QLatin1String("motor-port-")));
            // The first three characters of the selector are the model, for example "t9_" of
            // "t9_flame:".
            QVERIFY2(menus.value(menu).models.contains(selector.left(3)), qPrintable(where));
            QVERIFY2(menus.value(menu).defaults.contains(defaults.at(i)), qPrintable(where + QLatin1Char(' ') + defaults.at(i)));
            used.insert(menu);
        }
    }
    // Unknown menus have already failed above, so equal sizes mean that each menu listed was used.
    // An entry left behind after its last row is gone fails here.
    QCOMPARE(used.size(), menus.size());
}

void TestSpecs::iconsDecodedWhenFirstNamed()
{
    QCOMPARE(Specs::icons.size(), 22);
    // Every name already has its pixmap object, but an empty one. A null pixmap is how an icon not
    // decoded yet is recognised.
    for (QPixmap* icon : qAsConst(Specs::icons))
        QVERIFY(icon && icon->isNull());
    QPixmap* led = Specs::icons.value(QStringLiteral("icon-led"));
    // The picture is loaded into the object already in the map, so a pointer taken earlier stays
    // valid and shows the icon from then on.
    QCOMPARE(Specs::IconNamed(QStringLiteral("icon-led")), led);
    QCOMPARE(led->size(), QSize(24, 24));
    // The cache key changes when a pixmap gets new content. The same key after a second call shows
    // that the picture was not decoded again.
    const qint64 picture = led->cacheKey();
    QCOMPARE(Specs::IconNamed(QStringLiteral("icon-led"))->cacheKey(), picture);
    // Asking for one icon must not decode the others.
    QVERIFY(Specs::icons.value(QStringLiteral("icon-gyro"))->isNull());
}

void TestSpecs::iconsNamedByRowsExist()
{
    QCOMPARE(Specs::icons.size(), 22);
    for (auto it = Specs::icons.constBegin(); it != Specs::icons.constEnd(); ++it) {
        // Asks for every icon by name, which decodes it, and expects the pointer stored in the
        // map. After this loop no icon is left empty, so the test has to come after
        // iconsDecodedWhenFirstNamed.
        QCOMPARE(Specs::IconNamed(it.key()), it.value());
        QVERIFY2(it.value() && !it.value()->isNull(), qPrintable(it.key()));
        QCOMPARE(it.value()->size(), QSize(24, 24));
    }

    QSet<QString> usedByRobotRows;
    for (const QStringList& row : qAsConst(Specs::commands)) {
        if (row.size() < 4)
            continue;
        const Specs::SpecInfo info = Specs::parseSpecInfo(row.at(Specs::spec_index));
        const QStringList labelPieces = pieces(info.labels);
        if (isRobotRow(row)) {
            // A robot row starts its labels with an icon, as in "@icon-led 启动LED". The test for an
            // empty list comes first because first() needs an element.
            QVERIFY2(!labelPieces.isEmpty() && labelPieces.first().startsWith(QLatin1String("@icon-")),
                     qPrintable(row.at(Specs::opcode_index)));
        }
        // Control and operator rows are searched too, so an icon they name must exist as well.
        // Plain Scratch texts are not JSON and give no pieces.
        for (const QString& piece : labelPieces + pieces(info.args)) {
            if (piece.size() < 2 || piece.at(0) != QLatin1Char('@'))
                continue;
            QVERIFY2(Specs::IconNamed(piece.mid(1)), qPrintable(row.at(Specs::opcode_index) + QLatin1Char(' ') + piece));
            if (isRobotRow(row))
                usedByRobotRows.insert(piece.mid(1));
        }
    }
    // Equal sets work both ways: each stored icon is used by some robot row, and each icon a robot
    // row names is stored.
    QCOMPARE(usedByRobotRows, QSet<QString>(Specs::icons.keyBegin(), Specs::icons.keyEnd()));

    // The reset icon is stored under its name, not under its file name; absent names add nothing.
    QVERIFY(Specs::IconNamed(QStringLiteral("icon-resettime")));
    QVERIFY(!Specs::IconNamed(QStringLiteral("icon-timereset")));
    QVERIFY(!Specs::IconNamed(QStringLiteral("turnRight")));
    // The "@" is part of the spec text and not of the name, so callers strip it first, as mid(1)
    // does above.
    QVERIFY(!Specs::IconNamed(QStringLiteral("@icon-led")));
    QCOMPARE(Specs::icons.size(), 22);
    // QPixmap has no comparison of its pixels, so both are turned into images. This ties the
    // stored name to the file with the differing name.
    QVERIFY(QPixmap(QStringLiteral(":/block_icon/res/images/block_icon/icon-timereset.png"))
                .toImage() == Specs::IconNamed(QStringLiteral("icon-resettime"))->toImage());
}

void TestSpecs::parseSpecInfo_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("labels");
    QTest::addColumn<QString>("args");
    // Plain text gives two empty parts, the same result as broken JSON or an empty spec. A caller
    // that gets nothing back has to turn to the spec text itself.
    QTest::newRow("plain Scratch text") << "move %n steps" << "" << "";
    QTest::newRow("args only") << R"({"args":"%n + %n"})" << "" << "%n + %n";
    QTest::newRow("labels only") << R"({"labels":"forever"})" << "forever" << "";
    QTest::newRow("both, blank after comma") << R"({"labels":"@icon-led 启动LED", "args":"%m.led-color"})"
                                             << "@icon-led 启动LED" << "%m.led-color";
    // The blank is not trimmed, so cutting the args at blanks gives an empty piece after the slot.
    QTest::newRow("trailing blank kept") << R"({"labels":"x","args":"%m.sensor-color "})" << "x" << "%m.sensor-color ";
    // Each part is read separately: the number gives empty labels, and the args beside it are
    // still returned.
    QTest::newRow("labels not a text") << R"({"labels":3,"args":"%b"})" << "" << "%b";
    // Valid JSON, but not an object, so the two words in it are not taken for keys.
    QTest::newRow("array") << R"(["labels","args"])" << "" << "";
    QTest::newRow("broken JSON") << R"({"labels":"wait)" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
    // JSON escapes are resolved, so the labels hold bare quotes without backslashes.
    QTest::newRow("escaped quote") << R"({"labels":"say \"hi\""})" << "say \"hi\"" << "";
}

void TestSpecs::parseSpecInfo()
{
    QFETCH(QString, spec);
    QFETCH(QString, labels);
    QFETCH(QString, args);
    const Specs::SpecInfo info = Specs::parseSpecInfo(spec);
    QCOMPARE(info.labels, labels);
    QCOMPARE(info.args, args);
}

QUORIN_TEST_MAIN(TestSpecs)
#include "tst_specs.moc"

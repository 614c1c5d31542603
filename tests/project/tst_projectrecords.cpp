/*
 * Checks what a project document looks like after one trip through a stage: JSON text is parsed,
 * read with readJSON, written with writeJSON, and one value of the result is compared as text.
 * Nearly all cases are rows of a table, each giving a record, a path into the written document and
 * the expected text there. Together the rows fix the defaults for absent or mistyped values, the
 * limits on positions, and which keys or elements are left out. A last test fixes the layout and
 * the key set of the whole document.
 */
#include "SampleProject.h"
#include "TestSupport.h"

#include "project/ScratchStage.h"

#include <QJsonDocument>

namespace {

// Text that is no JSON object is reported but does not stop the test, which goes on with an empty
// object. The warning tells a mistyped record apart from a real mismatch.
QJsonObject parseObject(const QString& p_Json)
{
    QJsonParseError l_Error;
    const QJsonDocument l_Document = QJsonDocument::fromJson(p_Json.toUtf8(), &l_Error);
    if (!l_Document.isObject())
        qWarning() << "not a JSON object:" << l_Error.errorString() << p_Json;
    return l_Document.object();
}

} // namespace

class TestProjectRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    // A stage record is read into a new stage and written again; the value at the path is
    // compared with what the written document holds there.
    void readAndWrittenBack_data()
    {
        // A path is split at "/": a number picks an array element, and "*" gathers the rest of the
        // path from each element into an array, with null where an element lacks the key. The
        // expected text is compact JSON with the keys of an object in ascending order; "absent"
        // stands for a missing key.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        // Sprite keys: fractional numbers are kept, whole ones stay whole.
        const QString l_Sprite = QStringLiteral(R"({"children": [{"objName": "A", %1}]})");
        QTest::newRow("fractional x") << l_Sprite.arg(R"("scratchX": 12.5)") << "children/0/scratchX" << "12.5";
        QTest::newRow("fractional y") << l_Sprite.arg(R"("scratchY": -0.25)") << "children/0/scratchY" << "-0.25";
        QTest::newRow("fractional scale") << l_Sprite.arg(R"("scale": 0.5)") << "children/0/scale" << "0.5";
        QTest::newRow("fractional direction") << l_Sprite.arg(R"("direction": -45.75)") << "children/0/direction"
                                              << "-45.75";
        QTest::newRow("whole direction") << l_Sprite.arg(R"("direction": 90)") << "children/0/direction" << "90";
        // Text is not converted to a number: "90" in quotes reads as 0, not as 90.
        QTest::newRow("direction as text") << l_Sprite.arg(R"("direction": "90")") << "children/0/direction" << "0";
        QTest::newRow("rotation centre") << l_Sprite.arg(R"("costumes": [{"rotationCenterX": 47.5}])")
                                         << "children/0/costumes/0/rotationCenterX" << "47.5";
        QTest::newRow("sprite info kept") << l_Sprite.arg(R"("spriteInfo": {"a": [1]})") << "children/0/spriteInfo"
                                          << R"({"a":[1]})";
        // Unlike the keys tested further down, this one is written even when the record had none,
        // as an empty object.
        QTest::newRow("sprite info absent") << l_Sprite.arg(R"("visible": true)") << "children/0/spriteInfo" << "{}";
        QTest::newRow("library index") << l_Sprite.arg(R"("indexInLibrary": 3)") << "children/0/indexInLibrary"
                                       << "3";

        // An object without variables, lists, scripts, comments and sounds writes none of
        // those keys; "costumes" is always written.
        QTest::newRow("no variables") << l_Sprite.arg(R"("visible": true)") << "children/0/variables" << "absent";
        QTest::newRow("no lists") << l_Sprite.arg(R"("visible": true)") << "children/0/lists" << "absent";
        // An empty array in the record counts the same as no key at all, so it is not written back
        // as "[]".
        QTest::newRow("no scripts") << l_Sprite.arg(R"("scripts": [])") << "children/0/scripts" << "absent";
        QTest::newRow("no comments") << l_Sprite.arg(R"("visible": true)") << "children/0/scriptComments"
                                     << "absent";
        QTest::newRow("no sounds") << l_Sprite.arg(R"("sounds": [])") << "children/0/sounds" << "absent";
        QTest::newRow("sprite without costumes") << l_Sprite.arg(R"("visible": true)") << "children/0/costumes"
                                                 << "[]";
        QTest::newRow("stage without costumes") << R"({"children": []})" << "costumes" << "[]";

        // Variables and lists.
        const QString l_Variable = QStringLiteral(R"({"children": [], "variables": [%1]})");
        QTest::newRow("persistent variable") << l_Variable.arg(R"({"name": "v", "value": 1, "isPersistent": true})")
                                             << "variables/0" << R"({"isPersistent":true,"name":"v","value":1})";
        // Only a real JSON boolean counts; the text "yes" gives false, just as a missing key does.
        QTest::newRow("persistent as text") << l_Variable.arg(R"({"name": "v", "value": "a", "isPersistent": "yes"})")
                                            << "variables/0/isPersistent" << "false";
        QTest::newRow("persistent absent") << l_Variable.arg(R"({"name": "v", "value": "a"})")
                                           << "variables/0/isPersistent" << "false";
        // The value passes through with its JSON types intact, including the null inside the list.
        QTest::newRow("value list") << l_Variable.arg(R"({"name": "v", "value": [1, "a", null]})")
                                    << "variables/0/value" << R"([1,"a",null])";
        QTest::newRow("value null") << l_Variable.arg(R"({"name": "v", "value": null})") << "variables/0/value"
                                    << "null";
        // An element of the wrong type is not dropped: it becomes a variable with an empty name
        // and a null value.
        QTest::newRow("variable not an object") << l_Variable.arg(R"(7)") << "variables/0"
                                                << R"({"isPersistent":false,"name":"","value":null})";
        const QString l_List = QStringLiteral(R"({"children": [], "lists": [%1]})");
        QTest::newRow("list")
            << l_List.arg(R"({"listName": "l", "contents": [1, "a", 2.5], "x": 10, "y": 20, "width": 100,
                              "height": 50, "visible": true})")
            << "lists/0"
            << R"({"contents":[1,"a",2.5],"height":50,"isPersistent":false,"listName":"l","visible":true,"width":100,"x":10,"y":20})";
        // The "*" collects the widths of all lists, so "[0]" shows both that there is one list and
        // that its missing width is 0.
        QTest::newRow("list without size") << l_List.arg(R"({"listName": "l", "x": 3})") << "lists/*/width"
                                           << "[0]";
        QTest::newRow("list persistent") << l_List.arg(R"({"listName": "l", "isPersistent": true})")
                                         << "lists/0/isPersistent" << "true";

        // Comments: positions and sizes kept as they are, within the canvas's reach; a collapsed
        // comment's 19 is its default height.
        const QString l_Comment = QStringLiteral(R"({"children": [], "scriptComments": [%1]})");
        QTest::newRow("comment") << l_Comment.arg(R"([10, 20, 150, 80, true, 2, "note"])") << "scriptComments/0"
                                 << R"([10,20,150,80,true,2,"note"])";
        // The 19 goes in with the comment collapsed and 200 comes out, so this height is the one
        // value of the record that does not survive.
        QTest::newRow("collapsed comment") << l_Comment.arg(R"([10, 20, 150, 19, false, -1, "note"])")
                                           << "scriptComments/0" << R"([10,20,150,200,false,-1,"note"])";
        // Comments hold whole numbers: 188.5 becomes 188 and 151.9 becomes 151, cut off rather
        // than rounded. Script positions, in contrast, keep their fractions.
        QTest::newRow("fractional comment, read toward zero")
            << l_Comment.arg(R"([352, 188.5, 151.9, 201, true, 3, "loop"])") << "scriptComments/0"
            << R"([352,188,151,201,true,3,"loop"])";
        // Entries missing from the end of the array get defaults: size 0, collapsed, block number
        // -1 for no block, and empty text. The height stays 0 here although the comment is
        // collapsed; only 19 is replaced.
        QTest::newRow("short comment") << l_Comment.arg(R"([10, 20])") << "scriptComments/0"
                                       << R"([10,20,0,0,false,-1,""])";
        // Beyond the canvas's reach of 100,000 either way: brought to its edge.
        QTest::newRow("far comment") << l_Comment.arg(R"([1e308, -1e308, 1.5e5, -2e300, true, -1, "far"])")
                                     << "scriptComments/0" << R"([100000,-100000,100000,-100000,true,-1,"far"])";

        // Stage keys.
        QTest::newRow("no robot record") << R"({"children": []})" << "quorin" << R"({"fileVersion":2,"robotType":0})";
        // The robot type is kept, but the version is not: a document read as version 1 is written
        // as version 2, because scripts are always written in the current form.
        QTest::newRow("robot record") << R"({"children": [], "quorin": {"robotType": 27, "fileVersion": 1}})"
                                      << "quorin" << R"({"fileVersion":2,"robotType":27})";
        QTest::newRow("no info") << R"({"children": []})" << "info"
                                 << R"({"flashVersion":"","scriptCount":0,"spriteCount":0,"swfVersion":"","userAgent":"","videoOn":false})";
        // The count is not worked out from the children: one sprite is read, yet the 9 from the
        // record is written.
        QTest::newRow("info counts as read") << R"({"children": [{"objName": "A"}], "info": {"spriteCount": 9}})"
                                             << "info/spriteCount" << "9";
        // 0 is a valid number and must stay distinct from -1, which is written when the key is
        // absent.
        QTest::newRow("pen layer id 0") << R"({"children": [], "penLayerID": 0})" << "penLayerID" << "0";
        QTest::newRow("pen layer id absent") << R"({"children": []})" << "penLayerID" << "-1";
        // A number that is not whole is treated like a missing one; it is not cut down to 2.
        QTest::newRow("pen layer id fractional") << R"({"children": [], "penLayerID": 2.5})" << "penLayerID" << "-1";
        QTest::newRow("pen layer md5") << R"({"children": [], "penLayerMD5": "p.png"})" << "penLayerMD5"
                                       << R"("p.png")";
        QTest::newRow("video alpha") << R"({"children": [], "videoAlpha": 0.3})" << "videoAlpha" << "0.3";
        QTest::newRow("video alpha absent") << R"({"children": []})" << "videoAlpha" << "0.5";
        QTest::newRow("tempo") << R"({"children": [], "tempoBPM": 72})" << "tempoBPM" << "72";

        // Children: sprites first, then the variable watchers, each in the order read; an
        // element with "objName" is a sprite only; anything else is dropped.
        const QString l_Children = QStringLiteral(R"({"children": [%1]})");
        // The watcher stood between the two sprites and is moved behind them. It has no "objName",
        // which gives the null at the end.
        QTest::newRow("sprites before watchers")
            << l_Children.arg(R"({"objName": "A"}, {"sliderMin": 0, "param": "w"}, {"objName": "B"})")
            << "children/*/objName" << R"(["A","B",null])";
        // "sliderMin" is what marks an element as a variable watcher. It is written back with all
        // its keys, merely sorted.
        QTest::newRow("watcher kept whole")
            << l_Children.arg(R"({"sliderMin": 0, "param": "w", "mode": 1})") << "children/0"
            << R"({"mode":1,"param":"w","sliderMin":0})";
        // Holds both marks, so it shows that "objName" is tested first; the single result rules
        // out a second copy among the watchers.
        QTest::newRow("sprite with slider key")
            << l_Children.arg(R"({"objName": "A", "sliderMin": 0})") << "children/*/objName" << R"(["A"])";
        QTest::newRow("list watcher and number dropped")
            << l_Children.arg(R"({"listName": "l"}, 5, {"objName": "A"})") << "children/*/objName" << R"(["A"])";

        // Scripts: positions as numbers; the flat form of files without a robot record is
        // written in the nested form, arrays of the current version as read.
        QTest::newRow("flat script converted")
            << R"({"children": [], "scripts": [[100, 200.5, [["doRepeat", "10", [["wait:elapsed:from:", "1"]]]]]]})"
            << "scripts/0" << R"([100,200.5,[["doRepeat",[["10"]],[["wait:elapsed:from:",[["1"]]]]]]])";
        // A selector that is not known, with an extra 7 at its end, must come back unchanged, so
        // that saving loses nothing from such blocks.
        QTest::newRow("current script kept")
            << R"({"children": [], "quorin": {"fileVersion": 2},
                   "scripts": [[1, 2, [["forward:", [["10"]]], ["unknown:", [[]], 7]]]]})"
            << "scripts/0" << R"([1,2,[["forward:",[["10"]]],["unknown:",[[]],7]]])";
        // Looks at x alone: 1e308 is brought to 100000, and -100000.5, just half a unit outside,
        // to -100000.
        QTest::newRow("far scripts")
            << R"({"children": [], "quorin": {"fileVersion": 2},
                   "scripts": [[1e308, -1.7e308, [["forward:", [["10"]]]]], [-100000.5, 99999.5, [["forward:", [["10"]]]]]]})"
            << "scripts/*/0" << "[100000,-100000]";
        // The same limit for y, this time with a script in the flat form.
        QTest::newRow("far script, other y") << R"({"children": [], "scripts": [[5, -1e308, [["forward:", "10"]]]]})"
                                             << "scripts/0/1" << "-100000";
        // The limit neither rounds nor moves a value inside it, so the fraction survives.
        QTest::newRow("script just within reach")
            << R"({"children": [], "quorin": {"fileVersion": 2}, "scripts": [[99999.5, -100000, [["forward:", [["10"]]]]]]})"
            << "scripts/0/0" << "99999.5";
        // An empty block list and one that is not an array are both dropped. No script is left,
        // and so the key is missing too.
        QTest::newRow("script without blocks") << R"({"children": [], "scripts": [[1, 2, []], [3, 4, "x"]]})"
                                               << "scripts" << "absent";
    }
    void readAndWrittenBack()
    {
        QFETCH(QString, record);
        QFETCH(QString, path);
        QFETCH(QString, expected);

        // A new stage for each row keeps values read by one row from showing up as defaults in the
        // next.
        ScratchStage l_Stage;
        l_Stage.readJSON(parseObject(record));
        QJsonObject l_Written;
        l_Stage.writeJSON(l_Written);
        // Both sides are compared as text, so 90 and 90.0 or a different order of keys would count
        // as a difference in the expected column.
        QCOMPARE(QuorinTest::writtenForm(QuorinTest::valueAt(l_Written, path.split(QLatin1Char('/')))), expected);
    }

    // The written document is Qt's indented form: keys of each object in ascending order.
    void writtenDocumentForm()
    {
        ScratchStage l_Stage;
        l_Stage.readJSON(parseObject(R"({"children": [{"objName": "A", "scratchX": 1}]})"));
        QJsonObject l_Written;
        l_Stage.writeJSON(l_Written);
        const QByteArray l_Text = QJsonDocument(l_Written).toJson();
        QVERIFY(l_Text.indexOf("\"penLayerID\"") < l_Text.indexOf("\"penLayerMD5\""));
        // Qt indents by four spaces a level, and the sprite's keys are three levels down:
        // document, "children" array, sprite. That makes twelve. The comma is there because
        // further keys, such as "spriteInfo", sort after this one.
        QVERIFY(l_Text.contains("\n            \"scratchX\": 1,\n"));
        // The list is exact, so a key newly written for every stage has to be added here, at its
        // sorted place.
        QCOMPARE(l_Written.keys(),
                 QStringList({"children", "costumes", "currentCostumeIndex", "info", "objName", "penLayerID",
                              "penLayerMD5", "quorin", "tempoBPM", "videoAlpha"}));
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

QUORIN_TEST_MAIN(TestProjectRecords)
#include "tst_projectrecords.moc"

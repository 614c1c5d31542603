/*
 * Checks that costume and sound records survive being read from JSON and written back, and that
 * image and sound bytes are classified by their leading content. The helpers parse a literal, fill
 * a fresh record through readJSON and collect what writeJSON produces, so tests compare
 * QJsonObjects, in which key order does not count. Image bytes are not part of the JSON: a test
 * sets textLayerData after reading, and its presence influences which text keys are written. The
 * test class holds no members, so no test depends on another having run first.
 */
#include "TestSupport.h"

#include "project/ScratchCostume.h"
#include "project/ScratchSound.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Malformed text gives an empty object rather than an error, because fromJson then returns a null
// document. A typo in a literal therefore shows up as default values in the record, not as a parse
// failure.
QJsonObject json(const char* p_Text)
{
    return QJsonDocument::fromJson(QByteArray(p_Text)).object();
}

QJsonObject written(const ScratchCostume& p_Costume)
{
    QJsonObject l_Json;
    p_Costume.writeJSON(l_Json);
    return l_Json;
}

QJsonObject written(const ScratchSound& p_Sound)
{
    QJsonObject l_Json;
    p_Sound.writeJSON(l_Json);
    return l_Json;
}

// Starts from a default-constructed costume, so a key absent from the record shows its default and
// never a value left from an earlier read.
ScratchCostume readCostume(const QJsonObject& p_Json)
{
    ScratchCostume l_Costume;
    l_Costume.readJSON(p_Json);
    return l_Costume;
}

} // namespace

// Qt Test calls the private slots by reflection and pairs each slot with the one of the same name
// plus _data, running it once per row. Column names and types are matched to QFETCH at run time
// only, so a rename or a changed type must be made in both slots.
class TestMediaRecords : public QObject
{
    Q_OBJECT
private slots:
    // Each row is a record that must come back unchanged, with the bytes to attach before writing.
    // Empty bytes beside text keys test that keys which were read are kept without an image.
    void costumeRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("textLayer");

        QTest::newRow("from a Scratch 2.0 file")
            << QByteArray(R"({"costumeName": "costume1", "baseLayerID": 1, "baseLayerMD5": "f9a1c175dbe2e5dee472858dd30d16bb.svg",
                             "bitmapResolution": 1, "rotationCenterX": 47, "rotationCenterY": 55})")
            << QByteArray();
        // The fractions are exact in binary, so they compare equal after the trip without a
        // tolerance. Reading the centre as an integer would lose them.
        QTest::newRow("fractional rotation centre")
            << QByteArray(R"({"costumeName": "c", "baseLayerID": 0, "baseLayerMD5": "", "bitmapResolution": 2,
                             "rotationCenterX": 47.5, "rotationCenterY": -0.25})")
            << QByteArray();
        // The name is outside ASCII and the colour is negative, so this row also covers UTF-8 text
        // and the sign of textColor.
        QTest::newRow("with text layer")
            << QByteArray(R"({"costumeName": "字", "baseLayerID": 3, "baseLayerMD5": "a.png", "bitmapResolution": 1,
                             "rotationCenterX": 240, "rotationCenterY": 180.75, "text": "hello",
                             "textRect": [10, 20, 30, 40], "textColor": -16777216, "fontName": "Helvetica",
                             "fontSize": 24, "textLayerID": 4, "textLayerMD5": "b.png"})")
            << QByteArray("\x89PNG text layer");
        // Its image missing from the archive, or named by no id: kept as read all the same.
        QTest::newRow("text layer without its image")
            << QByteArray(R"({"costumeName": "c", "baseLayerID": 3, "baseLayerMD5": "a.png", "bitmapResolution": 1,
                             "rotationCenterX": 0, "rotationCenterY": 0, "text": "hello", "textRect": [1, 2, 3, 4],
                             "textColor": -16777216, "fontName": "Gloria", "fontSize": 9, "textLayerID": 7,
                             "textLayerMD5": "t.png"})")
            << QByteArray();
        // An explicit -1 has to be written back, while a record with no textLayerID must not gain
        // one. Since an absent id also reads as a negative number, the sign alone cannot tell the
        // writer whether the key was there.
        QTest::newRow("text layer of id -1")
            << QByteArray(R"({"costumeName": "c", "baseLayerID": -1, "baseLayerMD5": "a.svg", "bitmapResolution": 2,
                             "rotationCenterX": 0, "rotationCenterY": 0, "text": "", "textRect": [0, 0, 0, 0],
                             "textColor": 0, "fontName": "", "fontSize": 0, "textLayerID": -1,
                             "textLayerMD5": "t.png"})")
            << QByteArray();
        // Text keys without an id name no image: each is kept as read, and none is added.
        QTest::newRow("text keys without an id")
            << QByteArray(R"({"costumeName": "c", "baseLayerID": 3, "baseLayerMD5": "a.png", "bitmapResolution": 1,
                             "rotationCenterX": 0, "rotationCenterY": 0, "text": "hello", "textRect": [1, 2, 3, 4],
                             "textColor": -16777216, "fontName": "Gloria", "fontSize": 9,
                             "textLayerMD5": "t.png"})")
            << QByteArray();
        // One text key on its own must not bring in the other six, so presence is remembered key
        // by key and not for the group.
        QTest::newRow("text alone")
            << QByteArray(R"({"costumeName": "c", "baseLayerID": 3, "baseLayerMD5": "a.png", "bitmapResolution": 1,
                             "rotationCenterX": 0, "rotationCenterY": 0, "text": "hello"})")
            << QByteArray();
        // Here the text is present but empty. Dropping it because it is empty would lose a key
        // that the record had.
        QTest::newRow("text and the md5 of its image")
            << QByteArray(R"({"costumeName": "c", "baseLayerID": 3, "baseLayerMD5": "a.png", "bitmapResolution": 1,
                             "rotationCenterX": 0, "rotationCenterY": 0, "text": "", "textLayerMD5": "t.png"})")
            << QByteArray();
        // The text layer is an image of its own, whatever its text.
        QTest::newRow("text layer, empty text")
            << QByteArray(R"({"costumeName": "c", "baseLayerID": 3, "baseLayerMD5": "a.png", "bitmapResolution": 1,
                             "rotationCenterX": 0, "rotationCenterY": 0, "text": "", "textRect": [1, 2, 3, 4],
                             "textColor": 5, "fontName": "Serif", "fontSize": 9, "textLayerID": 0,
                             "textLayerMD5": "t.png"})")
            << QByteArray("\x89PNG text layer");
        // Values at the ends of the int range, with which edge arithmetic (x + width - 1) leaves it.
        QTest::newRow("text rectangle at the ends of int")
            << QByteArray(R"({"costumeName": "c", "baseLayerID": 3, "baseLayerMD5": "a.png", "bitmapResolution": 1,
                             "rotationCenterX": 0, "rotationCenterY": 0, "text": "ends",
                             "textRect": [-2147483648, 2147483647, 2147483647, -2147483648], "textColor": 0,
                             "fontName": "Serif", "fontSize": 9, "textLayerID": 0, "textLayerMD5": "t.png"})")
            << QByteArray("\x89PNG text layer");
        // The last column would be 156 + 2147483647 - 1 = 2147483802, beyond the int maximum of
        // 2147483647. Keeping the four numbers as read avoids that sum.
        QTest::newRow("text rectangle reaching past int")
            << QByteArray(R"({"costumeName": "c", "baseLayerID": 3, "baseLayerMD5": "a.png", "bitmapResolution": 1,
                             "rotationCenterX": 0, "rotationCenterY": 0, "text": "wide",
                             "textRect": [156, 0, 2147483647, 1]})")
            << QByteArray();
        // The negative width puts the right edge at 2147483647 - 2147483648 - 1 = -2, left of x.
        // Such a rectangle must not be normalised or clamped.
        QTest::newRow("text rectangle, edges before its start")
            << QByteArray(R"({"costumeName": "c", "baseLayerID": 3, "baseLayerMD5": "a.png", "bitmapResolution": 1,
                             "rotationCenterX": 0, "rotationCenterY": 0, "text": "mirrored",
                             "textRect": [2147483647, -2147483648, -2147483648, 2147483647]})")
            << QByteArray();
    }
    void costumeRoundTrip()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, textLayer);
        const QJsonObject l_Record = QJsonDocument::fromJson(record).object();
        // Guards against a malformed row: it would parse to an empty object, and the comparison
        // below would then fail for a misleading reason.
        QVERIFY(!l_Record.isEmpty());

        ScratchCostume l_Costume = readCostume(l_Record);
        // The record only names the image by id and md5, so the bytes have to be supplied
        // separately, after reading and before writing.
        l_Costume.textLayerData = textLayer;
        QCOMPARE(written(l_Costume), l_Record);

        // Copies are whole values.
        const ScratchCostume l_Copy = l_Costume;
        QCOMPARE(written(l_Copy), l_Record);
    }

    // Looks at the serialized text because the spelling of the number is what matters: a centre
    // held as a double must appear as 47, not 47.0.
    void costumeWritesWholeNumbersAsWhole()
    {
        ScratchCostume l_Costume;
        l_Costume.rotationCenterX = 47;
        l_Costume.rotationCenterY = 47.5;
        const QByteArray l_Text = QJsonDocument(written(l_Costume)).toJson(QJsonDocument::Compact);
        // The comma ends the number, so 47.0 or 47.5 would not match. It is there because keys are
        // written in sorted order and rotationCenterY follows; that key is the last one, hence no
        // comma in the next check.
        QVERIFY2(l_Text.contains("\"rotationCenterX\":47,"), l_Text.constData());
        QVERIFY2(l_Text.contains("\"rotationCenterY\":47.5"), l_Text.constData());
    }

    // The record has imageID in place of baseLayerID and no bitmapResolution, so it covers the
    // fallback key and the default of 0 along with the plain fields.
    void costumeReadsFields()
    {
        const ScratchCostume l_Costume = readCostume(json(R"({"costumeName": "c", "imageID": 4, "text": "hi",
            "textRect": [10, 20, 30, 40], "textColor": 255, "fontName": "Serif", "fontSize": 12,
            "textLayerID": 6, "textLayerMD5": "t.png"})"));
        QCOMPARE(l_Costume.costumeName, QStringLiteral("c"));
        QCOMPARE(l_Costume.baseLayerID, 4);
        QCOMPARE(l_Costume.bitmapResolution, 0);
        // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas inside would split the macro's arguments.
        QCOMPARE(l_Costume.textRect, (ScratchCostume::TextRect{10, 20, 30, 40}));
        QCOMPARE(l_Costume.textColor, 255);
        QCOMPARE(l_Costume.fontName, QStringLiteral("Serif"));
        QCOMPARE(l_Costume.fontSize, 12);
        QCOMPARE(l_Costume.textLayerID, 6);
        QCOMPARE(l_Costume.textLayerMD5, QStringLiteral("t.png"));
        QVERIFY(l_Costume.baseLayerData.isEmpty());
        QVERIFY(l_Costume.textLayerData.isEmpty());
    }

    void costumeNumberRules_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("baseLayerID");
        // The rows must stream 0.0 and not 0, since Qt Test requires the streamed type to be
        // exactly the column's type.
        QTest::addColumn<double>("rotationCenterX");
        QTest::addColumn<int>("bitmapResolution");

        QTest::newRow("empty record") << QByteArray("{}") << 0 << 0.0 << 0;
        QTest::newRow("imageID alone") << QByteArray(R"({"imageID": 4})") << 4 << 0.0 << 0;
        QTest::newRow("baseLayerID wins") << QByteArray(R"({"baseLayerID": 2, "imageID": 4})") << 2 << 0.0 << 0;
        // The presence of baseLayerID decides, not its type: the string "2" reads as 0 and does
        // not fall back to imageID's 4.
        QTest::newRow("baseLayerID not a number")
            << QByteArray(R"({"baseLayerID": "2", "imageID": 4})") << 0 << 0.0 << 0;
        // An id that is not a whole number is refused, not rounded: 2.5 gives 0, neither 2 nor 3.
        // The centre, being a double, keeps its fraction in a later row.
        QTest::newRow("fractional id") << QByteArray(R"({"baseLayerID": 2.5})") << 0 << 0.0 << 0;
        QTest::newRow("id beyond 32 bits") << QByteArray(R"({"baseLayerID": 4294967296})") << 0 << 0.0 << 0;
        QTest::newRow("centre as text") << QByteArray(R"({"rotationCenterX": "12"})") << 0 << 0.0 << 0;
        QTest::newRow("fractional centre") << QByteArray(R"({"rotationCenterX": 47.5})") << 0 << 47.5 << 0;
        QTest::newRow("resolution") << QByteArray(R"({"bitmapResolution": 2})") << 0 << 0.0 << 2;
        QTest::newRow("resolution null") << QByteArray(R"({"bitmapResolution": null})") << 0 << 0.0 << 0;
    }
    void costumeNumberRules()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, baseLayerID);
        QFETCH(double, rotationCenterX);
        QFETCH(int, bitmapResolution);

        const ScratchCostume l_Costume = readCostume(QJsonDocument::fromJson(record).object());
        QCOMPARE(l_Costume.baseLayerID, baseLayerID);
        QCOMPARE(l_Costume.rotationCenterX, rotationCenterX);
        QCOMPARE(l_Costume.bitmapResolution, bitmapResolution);
    }

    // A missing textLayerID must not default to 0 as baseLayerID does, because 0 is a usable text
    // layer id. Text and an md5 alone do not make a text layer.
    void costumeWithoutTextLayerID()
    {
        const ScratchCostume l_Costume = readCostume(json(R"({"text": "a", "textLayerMD5": "t.png"})"));
        QVERIFY(l_Costume.textLayerID < 0); // names no image
        QVERIFY(!l_Costume.hasTextLayer());
    }

    void costumeTextRectRules()
    {
        // Missing elements are filled with 0 and those present are kept, so a short array is not
        // rejected as a whole.
        const ScratchCostume l_Short = readCostume(json(R"({"text": "a", "textRect": [10, 20]})"));
        QCOMPARE(l_Short.textRect, (ScratchCostume::TextRect{10, 20, 0, 0}));

        ScratchCostume l_Costume = readCostume(json(R"({"text": "a", "textRect": [10, 20, 30, 40]})"));
        l_Costume.textLayerData = "bytes";
        QCOMPARE(written(l_Costume).value(QStringLiteral("textRect")).toArray(), (QJsonArray{10, 20, 30, 40}));
    }

    // A costume built in code has read no text keys, so its text is left out until there are layer
    // bytes. Once there are, all seven text keys are written, including those still at their
    // defaults.
    void costumeTextKeysFollowTextLayerBytes()
    {
        ScratchCostume l_Costume;
        l_Costume.text = QStringLiteral("shown only with a text layer");
        // QJsonObject::keys() returns the names in ascending order, so this list must stay sorted
        // for the comparison to hold.
        const QStringList l_BaseKeys = {"baseLayerID", "baseLayerMD5", "bitmapResolution", "costumeName",
                                        "rotationCenterX", "rotationCenterY"};
        QCOMPARE(written(l_Costume).keys(), l_BaseKeys);

        l_Costume.textLayerData = "bytes";
        const QStringList l_TextKeys = {"fontName", "fontSize", "text", "textColor", "textLayerID",
                                        "textLayerMD5", "textRect"};
        QStringList l_AllKeys = l_BaseKeys + l_TextKeys;
        // The text keys fall between the base keys in sorted order, for example fontName before
        // rotationCenterX, so appending them is not enough.
        l_AllKeys.sort();
        QCOMPARE(written(l_Costume).keys(), l_AllKeys);
    }

    // The bytes alone determine the extension, with .dat for whatever is not recognised, including
    // empty input.
    void fileExtension_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");

        QTest::newRow("empty") << QByteArray() << ".dat";
        // The explicit length is needed wherever the bytes contain a zero, since QByteArray would
        // otherwise stop at the first one.
        QTest::newRow("JFIF") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) << ".jpg";
        // The literal is split before Exif because E is a hex digit and would be taken into the
        // \x34 escape.
        QTest::newRow("JPEG with Exif") << QByteArray("\xFF\xD8\xFF\xE1\x12\x34" "Exif\x00\x00", 12) << ".jpg";
        // The first three bytes suffice for JPEG; the fourth differs between the two rows above
        // and must not be required.
        QTest::newRow("bare JPEG start") << QByteArray("\xFF\xD8\xFF", 3) << ".jpg";
        QTest::newRow("GIF89a") << QByteArray("GIF89a\x01\x00\x01\x00", 10) << ".gif";
        QTest::newRow("GIF87a") << QByteArray("GIF87a") << ".gif";
        QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10) << ".png";
        QTest::newRow("SVG with declaration") << QByteArray("<?xml version=\"1.0\"?><svg/>") << ".svg";
        QTest::newRow("SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>") << ".svg";
        QTest::newRow("SVG after BOM") << QByteArray("\xEF\xBB\xBF<svg/>") << ".svg";
        QTest::newRow("SVG after white space") << QByteArray(" \r\n\t  \n<svg/>") << ".svg";
        // The byte order mark is skipped first and white space after it. A declaration is then
        // enough for .svg, even with no svg element following.
        QTest::newRow("declaration after BOM and white space") << QByteArray("\xEF\xBB\xBF\n <?xml?>") << ".svg";
        QTest::newRow("other markup") << QByteArray("<html></html>") << ".dat";
        // Skipping white space uses up the whole input here, so the search for markup must stop at
        // the end of the bytes.
        QTest::newRow("only white space") << QByteArray("   ") << ".dat";
        QTest::newRow("short GIF") << QByteArray("GIF") << ".dat";
        QTest::newRow("WAV") << QByteArray("RIFF\x10\x00\x00\x00WAVE", 12) << ".dat";
    }
    void fileExtension()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QCOMPARE(ScratchCostume::fileExtension(bytes), extension);
    }

    // The first record has every key and must return unchanged; the second tests the defaults.
    void soundRoundTrip()
    {
        const QJsonObject l_Record = json(R"({"soundName": "pop", "soundID": 1, "md5": "83a9787d4cb6f3b7632b4ddfebf74367.wav",
                                              "sampleCount": 258, "rate": 11025, "format": ""})");
        ScratchSound l_Sound;
        l_Sound.readJSON(l_Record);
        QCOMPARE(l_Sound.soundName, QStringLiteral("pop"));
        QCOMPARE(l_Sound.soundID, 1);
        QCOMPARE(l_Sound.sampleCount, 258);
        QCOMPARE(l_Sound.rate, 11025);
        QCOMPARE(written(l_Sound), l_Record);

        // Absent or mistyped keys read as their defaults and are all written.
        ScratchSound l_Defaults;
        // A string for soundID, a fraction for rate and a number for format are each mistyped, so
        // they become 0, 0 and an empty string; nothing is converted or rounded.
        l_Defaults.readJSON(json(R"({"soundID": "1", "rate": 22050.5, "format": 3})"));
        QCOMPARE(written(l_Defaults), json(R"({"soundName": "", "soundID": 0, "md5": "", "sampleCount": 0,
                                               "rate": 0, "format": ""})"));
    }

    void isWAV_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("wav");
        QTest::newRow("empty") << QByteArray() << false;
        // One byte short of the twelve needed to hold RIFF, a four-byte size and WAVE, so the
        // length has to be checked before the last tag is compared.
        QTest::newRow("eleven bytes") << QByteArray("RIFF\x04\x00\x00\x00WAV", 11) << false;
        QTest::newRow("WAVE") << QByteArray("RIFF\x04\x00\x00\x00WAVE", 12) << true;
        QTest::newRow("RIFX") << QByteArray("RIFX\x00\x00\x00\x04WAVE", 12) << false;
        // AVI shares the RIFF tag, so the tag at offset 8 must be compared too. The literal is
        // split because A would extend the \x00 escape.
        QTest::newRow("AVI") << QByteArray("RIFF\x04\x00\x00\x00" "AVI ", 12) << false;
        QTest::newRow("MP3") << QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00\x00\x00", 12) << false;
    }
    void isWAV()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, wav);
        QCOMPARE(ScratchSound::isWAV(bytes), wav);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class definition, for its meta-object code to compile and link.
QUORIN_TEST_MAIN(TestMediaRecords)
#include "tst_mediarecords.moc"

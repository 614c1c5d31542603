#include "BlockTestSupport.h"
#include "TestSupport.h"

#include "blocks/Block.h"
#include "core/JsonRead.h"
#include "core/JsonTextReader.h"
#include "core/JsonTextWriter.h"
#include "project/ProjectIO.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "project/ZipIO.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Every UTF-16 code unit in order: controls, ASCII, two- and three-byte forms, and surrogates,
// lone ones as well as the one pair where a high unit meets a low one.
QString everyCodeUnit()
{
    QString l_Text;
    for (int l_Unit = 0; l_Unit <= 0xFFFF; ++l_Unit)
        l_Text += QChar(char16_t(l_Unit));
    return l_Text;
}

QString everyCodeUnitButSurrogates()
{
    QString l_Text;
    for (const QChar l_Unit : everyCodeUnit()) {
        if (!l_Unit.isSurrogate())
            l_Text += l_Unit;
    }
    return l_Text;
}

// Qt's own text of a document, but for U+FEFF, which the writer escapes: Qt writes it raw and
// then drops it from the start of a string when reading.
QByteArray qtForm(const QJsonDocument& p_Document, QJsonDocument::JsonFormat p_Format = QJsonDocument::Indented)
{
    return p_Document.toJson(p_Format).replace("\xEF\xBB\xBF", "\\ufeff");
}

// Raw U+FEFF in UTF-8, as other programs write it.
const QByteArray s_mark = "\xEF\xBB\xBF";
const QString s_markText = QString(QChar(0xFEFF));

// The text with each ~ a raw U+FEFF.
QByteArray marked(const char* p_Text)
{
    return QByteArray(p_Text).replace('~', s_mark);
}

} // namespace

// JsonTextWriter::indented must give exactly the bytes of QJsonDocument::toJson() but for U+FEFF:
// project files are written with it.
class TestJsonText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    void valuesAsQtWritesThem_data()
    {
        QTest::addColumn<QJsonValue>("value");
        const double l_Max = std::numeric_limits<double>::max();
        // clang-format off
        const QList<QPair<const char*, QJsonValue>> l_Rows = {
            {"null", QJsonValue()}, {"undefined", QJsonValue(QJsonValue::Undefined)},
            {"true", true}, {"false", false},
            {"zero", 0}, {"negative zero", -0.0}, {"int", 42}, {"negative int", -7},
            {"fraction", 0.1}, {"small", 1e-7}, {"tiny", 5e-324}, {"1e-5", 1e-5}, {"0.0001", 0.0001},
            {"whole 1e15", 1e15}, {"whole 1e16", 1e16}, {"whole 1e19", 1e19}, {"-1e16", -1e16},
            {"2^53+2", 9007199254740994.0}, {"2^63", std::ldexp(1, 63)}, {"2^64", std::ldexp(1, 64)},
            {"above 2^64", std::nextafter(std::ldexp(1, 64), l_Max)}, {"1.9e19", 1.9e19}, {"3e19", 3e19},
            {"1e20", 1e20}, {"1e21", 1e21}, {"max", l_Max}, {"1.5e300", 1.5e300}, {"half", 123456789.5},
            {"long fraction", 1234567890123456.5}, {"qint64", QJsonValue(qint64(9007199254740993LL))},
            {"nan", std::nan("")}, {"infinity", std::numeric_limits<double>::infinity()},
            {"-infinity", -std::numeric_limits<double>::infinity()},
            {"empty string", QString()}, {"escapes", QStringLiteral("\"\\/\b\f\n\r\t\x01\x1f\x7f")},
            {"unicode", QString::fromUtf8("é 中 電機 😀 \xF0\x9F\x87\xA8\xF0\x9F\x87\xB3")},
            {"every code unit", everyCodeUnit()},
            {"empty array", QJsonArray()}, {"empty object", QJsonObject()},
            {"nested empties", QJsonArray{QJsonArray{}, QJsonObject{}, QJsonArray{QJsonValue(QJsonArray{})}}},
            {"keys", QJsonObject{{QString(), 1}, {QStringLiteral("Z"), 2}, {QStringLiteral("a"), QJsonObject{}},
                                 {QString::fromUtf8("é"), 3}, {QString::fromUtf8("ä"), 4},
                                 {QStringLiteral("k\"\n"), QJsonArray{1, QStringLiteral("x")}}}},
        };
        // clang-format on
        for (const auto& l_Row : l_Rows)
            QTest::newRow(l_Row.first) << l_Row.second;
    }
    void valuesAsQtWritesThem()
    {
        QFETCH(QJsonValue, value);
        // As a member, in arrays and objects one and two levels down, and as the whole text.
        const QJsonArray l_Array{value, QJsonArray{value, QJsonObject{{QStringLiteral("v"), value}}}};
        const QJsonObject l_Object{{QStringLiteral("v"), value}, {QStringLiteral("a"), l_Array}};
        QCOMPARE(JsonTextWriter::indented(l_Object), qtForm(QJsonDocument(l_Object)));
        QCOMPARE(JsonTextWriter::indented(l_Array), qtForm(QJsonDocument(l_Array)));
        QCOMPARE(JsonTextWriter::compact(l_Object), qtForm(QJsonDocument(l_Object), QJsonDocument::Compact));
        QCOMPARE(JsonTextWriter::compact(l_Array), qtForm(QJsonDocument(l_Array), QJsonDocument::Compact));
        if (value.isObject()) {
            QCOMPARE(JsonTextWriter::indented(value.toObject()), qtForm(QJsonDocument(value.toObject())));
            QCOMPARE(JsonTextWriter::compact(value.toObject()),
                     qtForm(QJsonDocument(value.toObject()), QJsonDocument::Compact));
        }
        if (value.isArray())
            QCOMPARE(JsonTextWriter::compact(value.toArray()),
                     qtForm(QJsonDocument(value.toArray()), QJsonDocument::Compact));
    }

    // U+FEFF in keys and strings, at their start, inside and alone, and every code unit: what
    // the writer writes, indented or compact, and what Qt writes (U+FEFF raw), the reader reads
    // back unchanged.
    void textsReadBackWhole_data()
    {
        QTest::addColumn<QJsonValue>("value");
        const QString l_Mark = s_markText;
        QTest::newRow("leading") << QJsonValue(l_Mark + QStringLiteral("x"));
        QTest::newRow("alone") << QJsonValue(l_Mark);
        QTest::newRow("two leading, one inside")
            << QJsonValue(l_Mark + l_Mark + QStringLiteral("a") + l_Mark + QStringLiteral("b"));
        QTest::newRow("after an escape") << QJsonValue(QStringLiteral("\\") + l_Mark + QStringLiteral("\"") + l_Mark);
        QTest::newRow("before a quote") << QJsonValue(l_Mark + QStringLiteral("\""));
        // A quote escaped in one string leaves the next one a string.
        QTest::newRow("leading, after an escaped quote")
            << QJsonValue(QJsonArray{QStringLiteral("5\" tall"), l_Mark + QStringLiteral("score")});
        QTest::newRow("keys") << QJsonValue(QJsonObject{{l_Mark + QStringLiteral("k"), l_Mark},
                                                       {QStringLiteral("k"), l_Mark + QStringLiteral("v")},
                                                       {l_Mark, QJsonArray{l_Mark, 1, QJsonObject{{l_Mark, l_Mark}}}}});
        QTest::newRow("every code unit but lone surrogates")
            << QJsonValue(l_Mark + everyCodeUnitButSurrogates());
    }
    void textsReadBackWhole()
    {
        QFETCH(QJsonValue, value);
        const QJsonObject l_Object{{QStringLiteral("v"), value},
                                   {QStringLiteral("a"), QJsonArray{value, QJsonArray{value, value}}}};
        QCOMPARE(JsonTextReader::read(JsonTextWriter::indented(l_Object)), QJsonValue(l_Object));
        QCOMPARE(JsonTextReader::read(JsonTextWriter::compact(l_Object)), QJsonValue(l_Object));
        const QByteArray l_Raw = QJsonDocument(l_Object).toJson();
        QVERIFY(l_Raw.contains(s_mark));
        QJsonParseError l_Error;
        QCOMPARE(JsonTextReader::read(l_Raw, &l_Error), QJsonValue(l_Object));
        QCOMPARE(l_Error.error, QJsonParseError::NoError);
        QCOMPARE(JsonTextReader::object(QJsonDocument(l_Object).toJson(QJsonDocument::Compact)), l_Object);
        QCOMPARE(JsonTextReader::array(QJsonDocument(QJsonArray{value, 1}).toJson()), (QJsonArray{value, 1}));
    }

    // Outside strings the reader is Qt's: a byte order mark opening the text is skipped, one
    // anywhere else is an error at the same offset, also when strings before it hold raw U+FEFF;
    // errors in strings with raw U+FEFF are found at the same offset too.
    void marksOutsideStringsAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("opening an object") << marked("~{\"a\": \"b\"}");
        QTest::newRow("opening an array") << marked("~[1]");
        QTest::newRow("opening, strings with marks") << marked("~{\"a\": \"~b\"}");
        QTest::newRow("after a space") << marked(" ~[1]");
        QTest::newRow("twice") << marked("~~[1]");
        QTest::newRow("between members") << marked("{\"a\": \"~\", ~\"b\": 2}");
        QTest::newRow("after the value") << marked("[\"~~\"]~");
        QTest::newRow("control character after marks") << marked("[\"~a~\x01\"]");
        QTest::newRow("bad escape after a mark") << marked("[\"~\\q\"]");
        QTest::newRow("unterminated string") << marked("[\"~~");
        QTest::newRow("backslash at the end") << marked("[\"~\\");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("mark alone") << s_mark;
        QTest::newRow("no container") << marked("\"~\"");
        QTest::newRow("after a key escaped for its order") << QByteArray("{\"\xF0\x9F\x80\x98\": 1, \"x\": }");
        QTest::newRow("bad UTF-8 in a key escaped for its order") << QByteArray("{\"\xC3\xA9\xFF\": \"\xF0\x9F\x80\x98\"}");
        QTest::newRow("surrogate in UTF-8 in a key") << QByteArray("{\"\xED\xA0\xBD\": \"\xF0\x9F\x80\x98\"}");
        QTest::newRow("backslash before a byte beyond ASCII, outside strings") << QByteArray("[\\\xE3]");
    }
    void marksOutsideStringsAsQtReadsThem()
    {
        QFETCH(QByteArray, text);
        QJsonParseError l_QtError;
        const QJsonDocument l_Qt = QJsonDocument::fromJson(text, &l_QtError);
        QJsonParseError l_Error;
        const QJsonValue l_Read = JsonTextReader::read(text, &l_Error);
        // Qt names some faults in two ways, by whether the string holds an escape ("backslash at
        // the end" is an unterminated string or a bad escape): the kind is not compared.
        QCOMPARE(l_Error.error == QJsonParseError::NoError, l_QtError.error == QJsonParseError::NoError);
        QCOMPARE(l_Error.offset, l_QtError.offset);
        if (l_Qt.isNull())
            QVERIFY(l_Read.isUndefined());
        else
            QCOMPARE(l_Read.type(), l_Qt.isObject() ? QJsonValue::Object : QJsonValue::Array);
    }

    // A backslash before a byte beyond ASCII, which Qt's reader reads as two made-up UTF-16 units,
    // is refused as an illegal escape at that byte, in strings and keys, also where other stretches
    // of the text are rewritten before it. A fault before it is found first; a backslash escaped
    // before a character beyond ASCII escapes nothing of it.
    void escapedBytesBeyondAsciiRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("offset");
        const int l_Escape = QJsonParseError::IllegalEscapeSequence;
        QTest::newRow("in a string") << QByteArray("[\"a\\\xE3\"]") << l_Escape << 4;
        QTest::newRow("in a key") << QByteArray("{\"a\\\xE3\": 1}") << l_Escape << 4;
        QTest::newRow("a whole character") << QByteArray("[\"\\\xE3\x81\x82\"]") << l_Escape << 3;
        QTest::newRow("at the end of the text") << QByteArray("[\"\\\xE3") << l_Escape << 3;
        QTest::newRow("after an escaped backslash") << QByteArray("[\"\\\\\\\xC3\xA9\"]") << l_Escape << 5;
        QTest::newRow("after raw U+FEFF") << marked("[\"~\", \"a\\\xE3\"]") << l_Escape << 11;
        QTest::newRow("after a key escaped for its order")
            << QByteArray("{\"\xF0\x9F\x80\x98\": \"\\\xE3\"}") << l_Escape << 11;
        QTest::newRow("after an escaped quote") << QByteArray("[\"\\\"\", \"\\\xC3\xA9\"]") << l_Escape << 9;
        QTest::newRow("a fault before it") << QByteArray("{\"a\" 1, \"b\\\xE3\": 2}")
                                             << int(QJsonParseError::MissingNameSeparator) << 6;
        QTest::newRow("bad UTF-8 before it") << QByteArray("[\"\xFF\\\xE3\"]") << int(QJsonParseError::IllegalUTF8String)
                                               << 2;
        QTest::newRow("an escaped backslash, then a character")
            << QByteArray("[\"\\\\\xC3\xA9\", {\"\\\\\xE3\x81\x82\": 1}]") << int(QJsonParseError::NoError) << 0;
    }
    void escapedBytesBeyondAsciiRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, error);
        QFETCH(int, offset);
        QJsonParseError l_Error;
        const QJsonValue l_Read = JsonTextReader::read(text, &l_Error);
        QCOMPARE(int(l_Error.error), error);
        if (error == QJsonParseError::NoError) {
            QCOMPARE(l_Read, QJsonValue(QJsonDocument::fromJson(text).array()));
            return;
        }
        QCOMPARE(l_Error.offset, offset);
        QVERIFY(l_Read.isUndefined());
    }

    // Texts without U+FEFF in a string, most of them, go to Qt's reader as they are, not copied;
    // so do texts without a character that Qt orders two ways in keys. A key beyond ASCII in a
    // text that has one gets its first such character escaped.
    void textsWithoutMarksNotCopied_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("escape"); // what the one stretch rewritten becomes; none when not copied
        QByteArray l_Long = "[";
        for (int i = 0; i < 10000; ++i)
            l_Long += "\"\\ufeff item \xEF\xBC\x8C\", "; // an escaped mark, a full-width comma
        l_Long += "0]";
        const QByteArray l_Mark = "\\ufeff";
        QTest::newRow("plain") << QByteArray("{\"a\": \"b\"}") << QByteArray();
        QTest::newRow("long, escaped marks, other three-byte forms") << l_Long << QByteArray();
        QTest::newRow("opening mark") << marked("~{\"a\": \"b\"}") << QByteArray();
        QTest::newRow("mark between members") << marked("{\"a\": 1, ~\"b\": 2}") << QByteArray();
        QTest::newRow("mark in a string") << marked("{\"a\": \"~\"}") << l_Mark;
        QTest::newRow("mark in a key") << marked("{\"~\": 1}") << l_Mark;
        QTest::newRow("mark at the end of a long text") << l_Long.left(l_Long.size() - 2) + marked("\"~\"]") << l_Mark;
        QTest::newRow("above U+FFFF in a value") << QByteArray("{\"a\": \"\xF0\x9F\x80\x98\"}") << QByteArray();
        QTest::newRow("key beyond ASCII, above U+FFFF in a value")
            << QByteArray("{\"\xC3\xA9\": \"\xF0\x9F\x80\x98\"}") << QByteArray("\\u00e9");
        QTest::newRow("above U+FFFF in a key") << QByteArray("{\"\xF0\x9F\x80\x98\": 1}") << QByteArray("\\ud83c\\udc18");
        QTest::newRow("key beyond ASCII, a pair escaped in a value")
            << QByteArray("{\"a\xE4\xB8\xAD\": [\"\\ud83d\\ude00\"]}") << QByteArray("\\u4e2d");
        QTest::newRow("key beyond ASCII, a lone surrogate in a value")
            << QByteArray("{\"\xC3\xA9\": \"\\uDC00\"}") << QByteArray("\\u00e9");
        QTest::newRow("key with an escape of its own") << QByteArray("{\"\xC3\xA9\\n\": \"\xF0\x9F\x80\x98\"}")
                                                       << QByteArray();
        QTest::newRow("key beyond ASCII, an escaped backslash before ud83d")
            << QByteArray("{\"\xE4\xB8\xAD\": \"\\\\ud83d\"}") << QByteArray();
    }
    void textsWithoutMarksNotCopied()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, escape);
        QVector<JsonTextReader::Rewrite> l_Rewrites;
        const QByteArray l_Escaped = JsonTextReader::escaped(text, &l_Rewrites);
        QCOMPARE(l_Escaped.constData() != text.constData(), !escape.isEmpty());
        QCOMPARE(l_Rewrites.size(), escape.isEmpty() ? 0 : 1);
        if (escape.isEmpty())
            return;
        const JsonTextReader::Rewrite l_Rewrite = l_Rewrites.first();
        QCOMPARE(l_Escaped.mid(l_Rewrite.at, l_Rewrite.escapedSize), escape);
        QCOMPARE(l_Escaped.left(l_Rewrite.at), text.left(l_Rewrite.at));
        QCOMPARE(l_Escaped.mid(l_Rewrite.at + l_Rewrite.escapedSize), text.mid(l_Rewrite.at + l_Rewrite.size));
        // The same character.
        QCOMPARE(JsonTextReader::array("[\"" + escape + "\"]"),
                 JsonTextReader::array("[\"" + text.mid(l_Rewrite.at, l_Rewrite.size) + "\"]"));
    }

    // An object read keeps each key once, with the later of its values, in one order whatever
    // the order of its members in the text: also where keys holding characters above U+FFFF or
    // lone surrogates meet keys with escapes, which Qt keeps in forms it orders two ways. The
    // writer writes the members in that order, also those of an object that Qt's own reader left
    // in another.
    void keysOnceInOneOrder_data()
    {
        QTest::addColumn<QByteArrayList>("members"); // "key":value, as JSON text; ~ a raw U+FEFF
        QTest::newRow("one key twice, marked, among keys above U+FFFF")
            << QByteArrayList{"\"\xF0\x9F\x80\x98\":\"\"", "\"\xF0\x9F\x80\x98\\t\":1", "\"~projectID\":1",
                              "\"~projectID\":\"\""};
        QTest::newRow("escaped mark, flag, lone surrogate")
            << QByteArrayList{"\"\\ufeffk\":1", "\"\xF0\x9F\x87\xB3k\":2", "\"\xF0\x9F\x8F\xBD\\ud83dk\":3"};
        QTest::newRow("lone surrogate and U+FFFD") << QByteArrayList{"\"\\ud83d\":1", "\"\xEF\xBF\xBD\":2"};
        QTest::newRow("private use area and an escaped pair")
            << QByteArrayList{"\"\xEF\x80\x80\":1", "\"\\ud83d\\ude00\":2", "\"\\ue000\":3"};
        QTest::newRow("plain keys") << QByteArrayList{"\"b\":1", "\"a\":2", "\"\xC3\xA9\":3", "\"\xE4\xB8\xAD\":[4]"};
    }
    void keysOnceInOneOrder()
    {
        QFETCH(QByteArrayList, members);
        std::sort(members.begin(), members.end());
        do {
            const QByteArray l_Text = marked("{" + members.join(',') + "}");
            // The members inserted in text order: a key given again replaces its value.
            QJsonObject l_Expected;
            for (const QByteArray& l_Member : qAsConst(members)) {
                const QJsonObject l_One = JsonTextReader::object(marked("{" + l_Member + "}"));
                QCOMPARE(l_One.size(), 1);
                l_Expected.insert(l_One.begin().key(), l_One.begin().value());
            }
            const QJsonObject l_Read = JsonTextReader::object(l_Text);
            QCOMPARE(l_Read.keys(), l_Expected.keys());
            QCOMPARE(l_Read, l_Expected);
            for (auto l_It = l_Expected.begin(); l_It != l_Expected.end(); ++l_It)
                QCOMPARE(l_Read.value(l_It.key()), l_It.value());
            const QByteArray l_Written = JsonTextWriter::compact(l_Expected);
            QCOMPARE(JsonTextWriter::compact(l_Read), l_Written);
            QCOMPARE(JsonTextReader::object(l_Written), l_Expected);

            // Where Qt's own reader keeps every key, in whatever order.
            const QJsonObject l_ByQt = QJsonDocument::fromJson(QByteArray(l_Text).replace(s_mark, "\\ufeff")).object();
            if (l_ByQt.size() == l_Expected.size() && l_Expected.size() == members.size())
                QCOMPARE(JsonTextWriter::compact(l_ByQt), l_Written);
        } while (std::next_permutation(members.begin(), members.end()));
    }

    // Positions and sizes on a canvas read within its reach, and finite whatever the value held.
    void canvasCoordinates_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("expected");
        const double l_Infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("within") << QJsonValue(-12.5) << -12.5;
        QTest::newRow("at the edge") << QJsonValue(100000) << 100000.0;
        QTest::newRow("beyond") << QJsonValue(100000.5) << 100000.0;
        QTest::newRow("largest") << QJsonValue(std::numeric_limits<double>::max()) << 100000.0;
        QTest::newRow("lowest") << QJsonValue(std::numeric_limits<double>::lowest()) << -100000.0;
        QTest::newRow("infinity") << QJsonValue(l_Infinity) << 100000.0;
        QTest::newRow("-infinity") << QJsonValue(-l_Infinity) << -100000.0;
        QTest::newRow("nan") << QJsonValue(std::nan("")) << 0.0;
        QTest::newRow("text") << QJsonValue(QStringLiteral("5")) << 0.0;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0.0;
    }
    void canvasCoordinates()
    {
        QFETCH(QJsonValue, value);
        QFETCH(double, expected);
        QCOMPARE(JsonRead::coordinate(value), expected);
    }

    // Every fixture's project.json as read, and the record that a save writes after the stacks
    // were built from it.
    void projectFilesAsQtWritesThem()
    {
        const QDir l_Folder(QuorinTest::fixturesDir() + QStringLiteral("/sb2"));
        const QStringList l_Files = l_Folder.entryList({QStringLiteral("*.sb2")}, QDir::Files, QDir::Name);
        QVERIFY(l_Files.size() >= 20);
        for (const QString& l_File : l_Files) {
            QList<ZipIO::FileEntry> l_Entries;
            ZipIO::read(l_Folder.filePath(l_File), l_Entries);
            for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Entries)) {
                if (!l_Entry.name.endsWith(QLatin1String(".json")))
                    continue;
                const QJsonObject l_Read = QJsonDocument::fromJson(l_Entry.data).object();
                QVERIFY2(JsonTextWriter::indented(l_Read) == qtForm(QJsonDocument(l_Read)), qPrintable(l_File));

                ScratchStage l_Stage;
                l_Stage.readJSON(l_Read);
                for (ScratchObj* l_pObject : l_Stage.allObjects())
                    l_pObject->scripts();
                QJsonObject l_Written;
                l_Stage.writeJSON(l_Written);
                const QByteArray l_Text = qtForm(QJsonDocument(l_Written));
                QVERIFY2(JsonTextWriter::indented(l_Written) == l_Text, qPrintable(l_File));
                QCOMPARE(piecesOf(l_Written), l_Text);
            }
        }
    }

    // A save writes built stacks straight from their blocks: the archive holds the same text as
    // the records would give, for the project and for a sprite on its own.
    void savedStacksAsQtWritesThem()
    {
        QTemporaryDir l_Dir;
        const QDir l_Folder(QuorinTest::fixturesDir() + QStringLiteral("/sb2"));
        for (const QString& l_File : l_Folder.entryList({QStringLiteral("*.sb2")}, QDir::Files, QDir::Name)) {
            ProjectIO l_IO;
            std::unique_ptr<ScratchStage> l_pStage(l_IO.decodeProjectFromZipFile(l_Folder.filePath(l_File)));
            if (!l_pStage)
                continue;
            for (ScratchObj* l_pObject : l_pStage->allObjects())
                l_pObject->scripts();
            const QString l_Path = l_Dir.filePath(QStringLiteral("saved.sb2"));
            QVERIFY(l_IO.encodeProjectAsZipFile(l_pStage.get(), l_Path));
            QVERIFY2(jsonEntry(l_Path) == textOf(*l_pStage), qPrintable(l_File));

            for (ScratchSprite* l_pSprite : l_pStage->m_sprites) {
                const QString l_SpritePath = l_Dir.filePath(QStringLiteral("sprite.sprite2"));
                QVERIFY(l_IO.encodeSpriteAsZipFile(l_pSprite, l_SpritePath));
                QVERIFY2(jsonEntry(l_SpritePath) == textOf(*l_pSprite), qPrintable(l_File));
            }
        }
    }

    // Placeholders stand for spliced values anywhere a value goes; other strings, also ones that
    // look alike, are written as strings.
    void placeholdersTakeSplices()
    {
        JsonTextWriter l_Writer;
        const QString l_Placeholder = l_Writer.placeholder([](JsonTextWriter& p_Writer, int p_Level) {
            p_Writer.value(QJsonArray{1, QJsonArray{2}}, p_Level);
        });
        QString l_LookAlike = l_Placeholder;
        l_LookAlike.chop(1);
        l_LookAlike += QLatin1Char('9');
        const QJsonObject l_Record{{QStringLiteral("a"), QJsonArray{0, l_Placeholder}},
                                   {QStringLiteral("b"), l_Placeholder},
                                   {QStringLiteral("c"), l_LookAlike}};
        l_Writer.object(l_Record, 0);
        QVERIFY(l_Writer.finish());
        const QJsonObject l_Expected{{QStringLiteral("a"), QJsonArray{0, QJsonArray{1, QJsonArray{2}}}},
                                     {QStringLiteral("b"), QJsonArray{1, QJsonArray{2}}},
                                     {QStringLiteral("c"), l_LookAlike}};
        QCOMPARE(l_Writer.text(), qtForm(QJsonDocument(l_Expected)));
    }

    // The text handed on in pieces is the whole text; a refused piece ends the writing.
    void piecesMakeTheText()
    {
        QJsonArray l_Long;
        for (int i = 0; i < 20000; ++i)
            l_Long.append(QJsonArray{i, QStringLiteral("item %1").arg(i), QJsonObject{{QStringLiteral("k"), i}}});
        const QJsonObject l_Record{{QStringLiteral("long"), l_Long}, {QStringLiteral("short"), 1}};
        const QByteArray l_Text = qtForm(QJsonDocument(l_Record));
        QVERIFY(l_Text.size() > 10 * JsonTextWriter::PieceBytes);
        QCOMPARE(piecesOf(l_Record), l_Text);
        // Every piece but the last is whole pieces long: the archive deflates it as it comes.
        QList<int> l_Sizes;
        QVERIFY(JsonTextWriter::indented(l_Record, [&l_Sizes](const char*, int p_Size) {
            l_Sizes.append(p_Size);
            return true;
        }));
        QVERIFY(l_Sizes.size() > 1);
        for (int i = 0; i + 1 < l_Sizes.size(); ++i)
            QCOMPARE(l_Sizes.at(i) % JsonTextWriter::PieceBytes, 0);

        int l_Pieces = 0;
        QVERIFY(!JsonTextWriter::indented(l_Record, [&l_Pieces](const char*, int) { return ++l_Pieces < 2; }));
        QCOMPARE(l_Pieces, 2);
    }

private:
    // The text of a record written the usual way, through QJsonValue.
    static QByteArray textOf(const JsonSerializable& p_Record)
    {
        QJsonObject l_Json;
        p_Record.writeJSON(l_Json);
        return qtForm(QJsonDocument(l_Json));
    }

    static QByteArray jsonEntry(const QString& p_Path)
    {
        QList<ZipIO::FileEntry> l_Entries;
        ZipIO::read(p_Path, l_Entries);
        for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Entries)) {
            if (l_Entry.name.endsWith(QLatin1String(".json")))
                return l_Entry.data;
        }
        return QByteArray();
    }

    static QByteArray piecesOf(const QJsonObject& p_Object)
    {
        QByteArray l_Joined;
        const bool l_Ok = JsonTextWriter::indented(p_Object, [&l_Joined](const char* p_Data, int p_Size) {
            l_Joined.append(p_Data, p_Size);
            return true;
        });
        return l_Ok ? l_Joined : QByteArray();
    }

    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

QUORIN_TEST_MAIN(TestJsonText)
#include "tst_jsontext.moc"

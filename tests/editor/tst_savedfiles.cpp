#include "BlockTestSupport.h"
#include "SaveRounds.h"
#include "SampleProject.h"
#include "TestSupport.h"

#include "core/JsonTextReader.h"
#include "editor/DocContainer.h"
#include "net/ConnectorInstance.h"
#include "project/Sb2EntryName.h"
#include "project/ZipIO.h"
#include "ui/MainWidget.h"
#include "widgets/MessageDialog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace {

// A project file of other tools: its project text alone, with each ~ a raw U+FEFF.
bool writeProject(const QString& p_Path, const QByteArray& p_Text)
{
    ZipIO l_Zip(p_Path);
    return l_Zip.Open() && l_Zip.WriteData(QByteArray(p_Text).replace('~', "\xEF\xBB\xBF"), QStringLiteral("project.json"))
           && l_Zip.Close();
}

// A Scratch 2.0 project of one sprite with the scripts and the info given.
QByteArray scratchProject(const QByteArray& p_Scripts, const QByteArray& p_Info)
{
    return R"({"objName": "Stage", "costumes": [], "info": )" + p_Info + R"(,
               "children": [{"objName": "Sprite1", "costumes": [], "scripts": )"
           + p_Scripts + "}]}";
}


// One image or sound record of a project text: the pen layer, a costume's base or text layer, or
// a sound.
struct MediaRecord
{
    QString path; // of the record's object in the project text, "" for the stage
    QString idKey;
    QString md5Key;
    Sb2EntryName::Kind kind;
    QJsonValue id;
    QJsonValue md5;
    QJsonObject record; // that holds the id

    // The entry id that reading takes the record's bytes from; -1 for none.
    int entryId() const
    {
        // A pen layer without an id of its own that names an image takes image 0.
        if (idKey == QLatin1String("penLayerID") && id.toInt(-1) < 0 && !md5.toString().isEmpty())
            return 0;
        return id.toInt(-1);
    }
    // Whether the other record carries the same id and md5 text; a stage record without them
    // reads as one with -1 and no text.
    bool keeps(const MediaRecord& p_Read) const
    {
        const bool l_SameId = p_Read.id.isUndefined() ? id.toInt(-1) == -1 : id == p_Read.id;
        return l_SameId && md5.toString() == p_Read.md5.toString();
    }
};

QList<MediaRecord> mediaRecordsOf(const QJsonObject& p_Project)
{
    QList<MediaRecord> l_Records;
    const auto l_Add = [&l_Records](const QJsonObject& p_Record, const QString& p_Path, const char* p_Id,
                                    const char* p_MD5, Sb2EntryName::Kind p_Kind) {
        l_Records.append({p_Path, QLatin1String(p_Id), QLatin1String(p_MD5), p_Kind,
                          p_Record.value(QLatin1String(p_Id)), p_Record.value(QLatin1String(p_MD5)), p_Record});
    };
    QList<QPair<QString, QJsonObject>> l_Objects{{QString(), p_Project}};
    const QJsonArray l_Children = p_Project.value(QStringLiteral("children")).toArray();
    for (int i = 0; i < l_Children.size(); ++i) {
        if (l_Children.at(i).toObject().contains(QStringLiteral("objName")))
            l_Objects.append({QStringLiteral("children/%1").arg(i), l_Children.at(i).toObject()});
    }
    l_Add(p_Project, QStringLiteral("pen layer"), "penLayerID", "penLayerMD5", Sb2EntryName::Image);
    for (const auto& l_Object : qAsConst(l_Objects)) {
        const QJsonArray l_Costumes = l_Object.second.value(QStringLiteral("costumes")).toArray();
        for (int i = 0; i < l_Costumes.size(); ++i) {
            const QJsonObject l_Costume = l_Costumes.at(i).toObject();
            const QString l_Path = QStringLiteral("%1/costumes/%2").arg(l_Object.first).arg(i);
            l_Add(l_Costume, l_Path, "baseLayerID", "baseLayerMD5", Sb2EntryName::Image);
            if (l_Costume.contains(QStringLiteral("textLayerID")))
                l_Add(l_Costume, l_Path + QStringLiteral(" text layer"), "textLayerID", "textLayerMD5", Sb2EntryName::Image);
        }
        const QJsonArray l_Sounds = l_Object.second.value(QStringLiteral("sounds")).toArray();
        for (int i = 0; i < l_Sounds.size(); ++i)
            l_Add(l_Sounds.at(i).toObject(), QStringLiteral("%1/sounds/%2").arg(l_Object.first).arg(i), "soundID",
                  "md5", Sb2EntryName::Sound);
    }
    return l_Records;
}

// An archive as read: its entries in order, its media by kind and id, its project text.
struct Archive
{
    QList<ZipIO::FileEntry> entries;
    QMap<QPair<int, int>, QByteArray> media;
    QJsonObject project;

    explicit Archive(const QString& p_Path)
    {
        ZipIO::read(p_Path, entries);
        for (const ZipIO::FileEntry& l_Entry : qAsConst(entries)) {
            const Sb2EntryName l_Name = Sb2EntryName::parse(l_Entry.name);
            if (l_Name.kind == Sb2EntryName::Image || l_Name.kind == Sb2EntryName::Sound)
                media.insert({l_Name.kind, l_Name.id}, l_Entry.data);
        }
        project = QuorinTest::projectJsonOf(p_Path);
    }

    QByteArray bytesOf(const MediaRecord& p_Record) const { return media.value({p_Record.kind, p_Record.entryId()}); }
    bool hasEntry(const MediaRecord& p_Record) const { return media.contains({p_Record.kind, p_Record.entryId()}); }
};

// A generated .sb2 file: its project text with "{sprite}" standing for a sprite's record start,
// and media entries "name:seed" (a PNG of that seed, or for ".wav" a sound of that many samples).
QByteArray archiveOf(const QByteArray& p_Project, const QStringList& p_Media)
{
    ZipIO l_Zip;
    l_Zip.Open();
    l_Zip.WriteData(QByteArray(p_Project).replace("{sprite}", R"({"objName": "Sprite1", "scripts": [],)"),
                    QStringLiteral("project.json"));
    for (const QString& l_Item : p_Media) {
        const QString l_Name = l_Item.section(QLatin1Char(':'), 0, 0);
        const int l_Seed = l_Item.section(QLatin1Char(':'), 1).toInt();
        l_Zip.WriteData(l_Name.endsWith(QLatin1String(".wav")) ? QuorinTest::wavBytes(l_Seed)
                                                                : QuorinTest::pngBytes(l_Seed),
                        l_Name);
    }
    l_Zip.Close();
    return l_Zip.archiveData();
}

// The value that a path of keys and array indexes ("children/0/costumes/1/textRect") names in a
// project text; undefined where it names none.
QJsonValue valueAt(const QJsonObject& p_Project, const QString& p_Path)
{
    QJsonValue l_Value = p_Project;
    for (const QString& l_Step : p_Path.split(QLatin1Char('/'))) {
        bool l_Index = false;
        const int l_At = l_Step.toInt(&l_Index);
        l_Value = l_Index ? l_Value.toArray().at(l_At) : l_Value.toObject().value(l_Step);
    }
    return l_Value;
}

} // namespace

// Files of other tools opened and saved again and again through the window read back as they
// were saved.
class TestSavedFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sandbox = std::make_unique<QuorinTest::SandboxScope>();
        g_lastFileDir = m_dir->path();
        m_main = std::make_unique<MainWidget>(nullptr, nullptr);
        MessageDialog::setDefaultParent(m_main.get());
    }

    void cleanup()
    {
        Net::ConnectorInstance::getInstance()->unlink();
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_sandbox.reset();
        m_dir.reset();
    }

    // Opened and saved three times in a row through the window's Open and Save As: the three
    // saves hold the same entries byte for byte, each keeps every text of the file, and holds
    // each of the given pieces of text once.
    void savedThreeTimes_data()
    {
        QTest::addColumn<QByteArray>("project");
        QTest::addColumn<QByteArrayList>("once");

        // Blocks that no block of this program holds whole, in Scratch's flat form.
        QTest::newRow("blocks kept as read") << scratchProject(R"([
            [10, 10, [["whenGreenFlag"],
                      ["t0_startAllSmallMotor:", [["contentsOfList:", [["forward:"]]]]],
                      ["call"],
                      ["t5_startSmallMotor:", "A"],
                      ["doRepeat", "10", [["t5_startSmallMotor:", "C", "5"]], "surplus"]]],
            [300, 10, [["doWhile", ["mousePressed"], [["t5_startSmallMotor:", "B", "20"]]]]],
            [10, 300, [["noSuchBlock", [["x"]], 2]]]])",
                                                               "{}")
                                             << QByteArrayList{"\"forward:\"", "\"surplus\""};
        // One key twice, marked with a raw U+FEFF, beside keys above U+FFFF: the later value.
        const auto l_Twice = [](const char* p_Key) {
            return QByteArray(R"({"🀘": "", "🀘\t": 1, "~%1": 1, "~%1": ""})").replace("%1", p_Key);
        };
        QTest::newRow("one key twice")
            << scratchProject(R"([[10, 10, [["procDef", "a %n", ["x"], )" + l_Twice("id") + R"(, false]]]])",
                              R"({"savedExtensions": )" + l_Twice("projectID") + "}")
            << QByteArrayList{R"("\ufeffprojectID")", R"("\ufeffprojectID": "")", R"("\ufeffid")", R"("\ufeffid": "")"};
        // Keys with escapes beside keys above U+FFFF: Qt orders them two ways.
        const QByteArray l_Mixed = R"({"\ufeffk": 1, "🇳k": 2, "🏽\ud83dk": 3})";
        QTest::newRow("keys in two orders")
            << scratchProject(R"([[10, 10, [["procDef", "a %n", ["x"], )" + l_Mixed + R"(, false]]]])",
                              R"({"other": )" + l_Mixed + "}")
            << QByteArrayList();
        // A lone surrogate, which Qt compares with keys without escapes as U+FFFD.
        QTest::newRow("a lone surrogate beside U+FFFD")
            << scratchProject(R"([[10, 10, [["procDef", "a %n", ["x"], {"\ud83d": 40, "�": 50, "🇳": 6}, false]]]])",
                              R"({"other": {"\ud83d": 41, "�": 51, "🇳": 7}})")
            << QByteArrayList{R"("\ud83d": 40)", R"("\ud83d": 41)", R"("�": 50)", R"("�": 51)"};
    }
    void savedThreeTimes()
    {
        QFETCH(QByteArray, project);
        QFETCH(QByteArrayList, once);
        const QString l_Path = m_dir->filePath(QStringLiteral("other tool.sb2"));
        QVERIFY(writeProject(l_Path, project));
        const QJsonObject l_Original = JsonTextReader::object(QuorinTest::projectTextOf(l_Path));
        QVERIFY(!l_Original.isEmpty());

        const QuorinTest::SaveRounds l_Rounds = QuorinTest::openAndSaveAs(m_main.get(), l_Path, 3);
        QVERIFY2(l_Rounds.failure.isEmpty(), qPrintable(l_Rounds.failure));
        QCOMPARE(l_Rounds.saved.size(), 3);
        for (const QString& l_Saved : l_Rounds.saved) {
            const QByteArray l_Text = QuorinTest::projectTextOf(l_Saved);
            const QStringList l_Missing = QuorinTest::textsMissing(l_Original, JsonTextReader::object(l_Text));
            QVERIFY2(l_Missing.isEmpty(), qPrintable(l_Missing.join(QLatin1Char(' '))));
            for (const QByteArray& l_Piece : qAsConst(once))
                QVERIFY2(l_Text.count(l_Piece) == 1, l_Piece.constData());
        }
        QCOMPARE(QuorinTest::archiveEntries(l_Rounds.saved.at(1)), QuorinTest::archiveEntries(l_Rounds.saved.at(0)));
        QCOMPARE(QuorinTest::archiveEntries(l_Rounds.saved.at(2)), QuorinTest::archiveEntries(l_Rounds.saved.at(1)));
    }

    // Media missing from the file (a project text zipped alone, ids of -1, ids whose entries are
    // missing) get no entry in a save: each such record keeps its id and md5 text as read, and no
    // entry of another record takes that id, so that it reads back without bytes again. The media
    // that were read keep their bytes; a costume's text layer keeps its text, place, colour and
    // font, with its image or without. Opened and saved three times in a row, the last two files
    // hold the same entries byte for byte, and no text of the original is lost.
    void missingMediaKeptAsRead_data()
    {
        QTest::addColumn<QByteArray>("file");

        // clang-format off
        QTest::newRow("project text alone") << archiveOf(R"({
            "objName": "Stage", "penLayerID": 0, "penLayerMD5": "5c81a336fab8be57adc039a8a2b33ca9.png",
            "costumes": [{"costumeName": "backdrop1", "baseLayerID": 3, "baseLayerMD5": "739b5e2a2435f6e1ec2993791b423146.png"},
                         {"costumeName": "backdrop2", "baseLayerID": 4, "baseLayerMD5": "de0e54cd11551566f044e7e6394a3ea7.svg"}],
            "sounds": [{"soundName": "pop", "soundID": 0, "md5": "83a9787d4cb6f3b7632b4ddfebf74367.wav"}],
            "children": [{sprite}
                "costumes": [{"costumeName": "a", "baseLayerID": 0, "baseLayerMD5": "f9a1c175dbe2e5dee472858dd30d16bb.svg"},
                             {"costumeName": "b", "baseLayerID": 1, "baseLayerMD5": "6e8bd9ae68fdb02b7e1e3df656a75635.svg"},
                             {"costumeName": "c", "baseLayerID": 2, "baseLayerMD5": "c.png"}],
                "sounds": [{"soundName": "meow", "soundID": 1, "md5": "83c36d806dc92327b9e7049a565c6bff.wav"},
                           {"soundName": "beat", "soundID": 2, "md5": "beat.mp3"}]}]})", {});
        QTest::newRow("ids of -1") << archiveOf(R"({
            "objName": "Stage", "costumes": [{"costumeName": "backdrop1", "baseLayerID": -1, "baseLayerMD5": "bd.png"}],
            "sounds": [{"soundName": "pop", "soundID": -1, "md5": "pop.wav"}],
            "children": [{sprite}
                "costumes": [{"costumeName": "a", "baseLayerID": -1, "baseLayerMD5": "a.svg"},
                             {"costumeName": "b", "baseLayerID": 0, "baseLayerMD5": "b.png"}],
                "sounds": [{"soundName": "meow", "soundID": -1, "md5": "meow.wav"},
                           {"soundName": "beat", "soundID": 0, "md5": "beat.wav"}]}]})", {"0.png:1", "0.wav:40"});
        QTest::newRow("entries missing") << archiveOf(R"({
            "objName": "Stage", "penLayerID": 0, "penLayerMD5": "pen.png",
            "costumes": [{"costumeName": "backdrop1", "baseLayerID": 2, "baseLayerMD5": "bd.png"}],
            "sounds": [{"soundName": "pop", "soundID": 0, "md5": "pop.wav"}],
            "children": [{sprite}
                "costumes": [{"costumeName": "missing", "baseLayerID": 1, "baseLayerMD5": "gone.png"},
                             {"costumeName": "here", "baseLayerID": 3, "baseLayerMD5": "here.png"}],
                "sounds": [{"soundName": "missing", "soundID": 1, "md5": "gone.wav"},
                           {"soundName": "pop", "soundID": 0, "md5": "pop.wav"},
                           {"soundName": "here", "soundID": 2, "md5": "here.wav"}]}]})",
            {"0.png:1", "2.png:2", "3.png:3", "0.wav:10", "2.wav:20"});
        QTest::newRow("pen layer named without id, image 0 missing") << archiveOf(R"({
            "objName": "Stage", "penLayerMD5": "pen.png", "costumes": [],
            "children": [{sprite}
                "costumes": [{"costumeName": "a", "baseLayerID": 1, "baseLayerMD5": "a.png"}],
                "sounds": []}]})", {"1.png:4"});
        QTest::newRow("pen layer id missing") << archiveOf(R"({
            "objName": "Stage", "penLayerID": 2, "penLayerMD5": "pen.png", "costumes": [],
            "children": [{sprite}
                "costumes": [{"costumeName": "a", "baseLayerID": 0, "baseLayerMD5": "a.png"},
                             {"costumeName": "b", "baseLayerID": 1, "baseLayerMD5": "b.png"},
                             {"costumeName": "c", "baseLayerID": 3, "baseLayerMD5": "c.png"}],
                "sounds": []}]})", {"0.png:5", "1.png:6", "3.png:7"});
        QTest::newRow("text layers missing") << archiveOf(R"({
            "objName": "Stage",
            "costumes": [{"costumeName": "backdrop1", "baseLayerID": 0, "baseLayerMD5": "bd.png", "text": "",
                          "textRect": [0, 0, 480, 360], "textColor": -16777216, "fontName": "Helvetica",
                          "fontSize": 24, "textLayerID": 1, "textLayerMD5": "gone 1.png"}],
            "children": [{sprite}
                "costumes": [{"costumeName": "a", "baseLayerID": 2, "baseLayerMD5": "a.png", "text": "你好 🙂",
                              "textRect": [10, 20, 30, 40], "textColor": 255, "fontName": "Donegal One",
                              "fontSize": 18, "textLayerID": 3, "textLayerMD5": "gone 3.png"},
                             {"costumeName": "b", "baseLayerID": 4, "baseLayerMD5": "b.png", "text": "here",
                              "textRect": [5, 6, 7, 8], "textColor": 65280, "fontName": "Gloria",
                              "fontSize": 12, "textLayerID": 5, "textLayerMD5": "here 5.png"},
                             {"costumeName": "c", "baseLayerID": 6, "baseLayerMD5": "c.png"}],
                "sounds": []}]})", {"0.png:1", "2.png:2", "4.png:3", "5.png:4", "6.png:5"});
        QTest::newRow("text layer of id -1") << archiveOf(R"({
            "objName": "Stage", "costumes": [],
            "children": [{sprite}
                "costumes": [{"costumeName": "a", "baseLayerID": -1, "baseLayerMD5": "a.svg", "text": "hi",
                              "textRect": [1, 2, 3, 4], "textColor": 0, "fontName": "Mystery Quest",
                              "fontSize": 9, "textLayerID": -1, "textLayerMD5": "t.png"},
                             {"costumeName": "b", "baseLayerID": 0, "baseLayerMD5": "b.png"}],
                "sounds": []}]})", {"0.png:6"});
        QTest::newRow("text keys without an id") << archiveOf(R"({
            "objName": "Stage", "costumes": [],
            "children": [{sprite}
                "costumes": [{"costumeName": "a", "baseLayerID": 0, "baseLayerMD5": "a.png", "text": "named by md5",
                              "textRect": [1, 2, 3, 4], "textColor": 255, "fontName": "Gloria",
                              "fontSize": 9, "textLayerMD5": "t.png"},
                             {"costumeName": "b", "baseLayerID": 1, "baseLayerMD5": "b.png", "text": "text keys only",
                              "textRect": [5, 6, 7, 8], "textColor": 65280, "fontName": "Mystery Quest",
                              "fontSize": 12}],
                "sounds": []}]})", {"0.png:6", "1.png:7"});
        QTest::newRow("no pen layer") << archiveOf(R"({
            "objName": "Stage", "costumes": [],
            "children": [{sprite}
                "costumes": [{"costumeName": "a", "baseLayerID": 0, "baseLayerMD5": "a.png"}],
                "sounds": [{"soundName": "s", "soundID": 3, "md5": "s.wav"}]}]})", {"0.png:8"});
        // clang-format on
        QTest::newRow("a costume missing, by another tool")
            << QuorinTest::fileContents(QuorinTest::fixturesDir() + QStringLiteral("/sb2/missing_png.sb2"));
    }
    void missingMediaKeptAsRead()
    {
        QFETCH(QByteArray, file);
        const QString original = m_dir->filePath(QStringLiteral("original.sb2"));
        QVERIFY(QuorinTest::writeFile(original, file));
        const Archive read(original);
        const QList<MediaRecord> records = mediaRecordsOf(read.project);
        QVERIFY(!records.isEmpty());

        const QuorinTest::SaveRounds rounds = QuorinTest::openAndSaveAs(m_main.get(), original, 3);
        QVERIFY2(rounds.failure.isEmpty(), qPrintable(rounds.failure));
        QCOMPARE(rounds.saved.size(), 3);
        for (int save = 1; save <= 3; ++save) {
            const Archive saved(rounds.saved.at(save - 1));
            for (const ZipIO::FileEntry& entry : saved.entries) {
                QVERIFY2(!entry.data.isEmpty(),
                         qPrintable(QStringLiteral("save %1: %2 is empty").arg(save).arg(entry.name)));
            }
            const QList<MediaRecord> written = mediaRecordsOf(saved.project);
            QCOMPARE(written.size(), records.size());
            for (int i = 0; i < records.size(); ++i) {
                const MediaRecord& before = records.at(i);
                const MediaRecord& after = written.at(i);
                const QString where = QStringLiteral("save %1: %2").arg(save).arg(before.path);
                QCOMPARE(after.path, before.path);
                QCOMPARE(after.md5.toString(), before.md5.toString());
                if (read.bytesOf(before).isEmpty()) {
                    QVERIFY2(after.keeps(before), qPrintable(where + " id " + QuorinTest::writtenForm(after.id)));
                    QVERIFY2(!saved.hasEntry(after), qPrintable(where + " names an entry"));
                } else {
                    QVERIFY2(saved.bytesOf(after) == read.bytesOf(before), qPrintable(where + " lost its bytes"));
                }
                if (before.idKey == QLatin1String("textLayerID")) {
                    for (const char* key : {"text", "textRect", "textColor", "fontName", "fontSize"})
                        QVERIFY2(after.record.value(QLatin1String(key)) == before.record.value(QLatin1String(key)),
                                 qPrintable(where + " " + key + " " + QuorinTest::writtenForm(after.record.value(QLatin1String(key)))));
                }
            }
            // An empty list of sounds is not written.
            QStringList missing = QuorinTest::textsMissing(read.project, saved.project);
            missing.removeAll(QStringLiteral("sounds"));
            QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("save %1 lost: %2").arg(save).arg(missing.join(", "))));
        }
        QCOMPARE(QuorinTest::archiveEntries(rounds.saved.at(2)), QuorinTest::archiveEntries(rounds.saved.at(1)));
    }

    // Text rectangles at the ends of the int range, whose edges (x + width - 1), or the width taken
    // back from them, leave it: read and written back exactly as the file held them, save after save.
    void textRectsAtIntLimitsKept()
    {
        // clang-format off
        const QByteArray l_File = archiveOf(R"({
            "objName": "Stage",
            "costumes": [{"costumeName": "backdrop1", "baseLayerID": 0, "baseLayerMD5": "bd.png", "text": "ends",
                          "textRect": [-2147483648, 2147483647, 2147483647, -2147483648], "textColor": 0,
                          "fontName": "Gloria", "fontSize": 12, "textLayerID": 1, "textLayerMD5": "t1.png"}],
            "children": [{sprite}
                "costumes": [{"costumeName": "a", "baseLayerID": 2, "baseLayerMD5": "a.png", "text": "wide",
                              "textRect": [156, 0, 2147483647, 1], "textColor": 0, "fontName": "Gloria",
                              "fontSize": 12, "textLayerID": 3, "textLayerMD5": "gone 3.png"},
                             {"costumeName": "b", "baseLayerID": 4, "baseLayerMD5": "b.png", "text": "mirrored",
                              "textRect": [2147483647, -2147483648, -2147483648, 2147483647]},
                             {"costumeName": "c", "baseLayerID": 5, "baseLayerMD5": "c.png", "text": "lowest",
                              "textRect": [-2147483648, -2147483648, -2147483648, -2147483648]}],
                "sounds": []}]})", {"0.png:1", "1.png:2", "2.png:3", "4.png:4", "5.png:5"});
        // clang-format on
        const QStringList l_Rects{"costumes/0/textRect", "children/0/costumes/0/textRect",
                                  "children/0/costumes/1/textRect", "children/0/costumes/2/textRect"};
        const QString l_Original = m_dir->filePath(QStringLiteral("limits.sb2"));
        QVERIFY(QuorinTest::writeFile(l_Original, l_File));
        const QJsonObject l_Read = QuorinTest::projectJsonOf(l_Original);

        const QuorinTest::SaveRounds l_Rounds = QuorinTest::openAndSaveAs(m_main.get(), l_Original, 3);
        QVERIFY2(l_Rounds.failure.isEmpty(), qPrintable(l_Rounds.failure));
        QCOMPARE(l_Rounds.saved.size(), 3);
        for (int l_Save = 1; l_Save <= 3; ++l_Save) {
            const QJsonObject l_Saved = QuorinTest::projectJsonOf(l_Rounds.saved.at(l_Save - 1));
            for (const QString& l_Path : l_Rects) {
                const QJsonValue l_Before = valueAt(l_Read, l_Path);
                const QJsonValue l_After = valueAt(l_Saved, l_Path);
                QCOMPARE(l_Before.toArray().size(), 4);
                QVERIFY2(l_After == l_Before, qPrintable(QStringLiteral("save %1: %2 is %3, was %4")
                                                             .arg(l_Save)
                                                             .arg(l_Path, QuorinTest::writtenForm(l_After),
                                                                  QuorinTest::writtenForm(l_Before))));
            }
        }
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QuorinTest::SandboxScope> m_sandbox;
    std::unique_ptr<MainWidget> m_main;
};

QUORIN_TEST_MAIN(TestSavedFiles)
#include "tst_savedfiles.moc"

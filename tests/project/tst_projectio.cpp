/*
 * Runs Qt Test cases on saving a ScratchStage as an .sb2 archive and opening it again. A stage
 * comes from the sample, from mediaStage() or from an archive put together with archiveOf();
 * save() and open() take it through ProjectIO, and the cases compare the archive's entries, its
 * project.json and the reopened model with what went in. Several cases run twice, with and without
 * a call of scripts() on each object, because scripts may be saved as built or as read.
 * initTestCase() fills m_tables before the other cases, and otherToolsFiles() counts in m_opened
 * what cleanupTestCase() checks.
 */
#include "SampleProject.h"
#include "TestSupport.h"

#include "blocks/Block.h"
#include "blocks/ScratchComment.h"
#include "blocks/BlockIO.h"
#include "project/ListWatcher.h"
#include "project/ProjectIO.h"
#include "project/Sb2EntryName.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "project/ZipIO.h"
#include "project/Variable.h"

#include <QDir>
#include <QJsonDocument>
#include <QtEndian>

#include <cmath>

using QuorinTest::entryNamesOf;
using QuorinTest::fileContents;
using QuorinTest::randomBytes;
using QuorinTest::projectContent;
using QuorinTest::projectJsonOf;
using QuorinTest::writeFile;

namespace {

// Each call makes a ProjectIO of its own, so nothing but the stage carries over from one save to
// the next. A case that needs the writer's reason for a failure holds its own ProjectIO, as
// saveBeyondTheReadLimitKeepsTheOldFile() does.
bool save(ScratchStage* p_pStage, const QString& p_Path)
{
    ProjectIO l_Writer(nullptr, nullptr);
    return l_Writer.encodeProjectAsZipFile(p_pStage, p_Path);
}

// Takes ownership of the raw pointer that the reader returns. A refused file gives an empty
// pointer, so the result has to be checked before use; the reason stays with l_Reader and is gone
// on return.
std::unique_ptr<ScratchStage> open(const QString& p_Path)
{
    ProjectIO l_Reader(nullptr, nullptr);
    return std::unique_ptr<ScratchStage>(l_Reader.decodeProjectFromZipFile(p_Path));
}

// Builds an archive in memory, so that a case can hold entries and project texts that a save would
// not write. The bytes are fetched after Close(), since a ZIP archive ends with a directory of its
// entries.
QByteArray archiveOf(const QList<ZipIO::FileEntry>& p_Entries)
{
    ZipIO l_Zip;
    l_Zip.Open();
    for (const ZipIO::FileEntry& l_Entry : p_Entries)
        l_Zip.WriteData(l_Entry.data, l_Entry.name);
    l_Zip.Close();
    return l_Zip.archiveData();
}

// Offsets of one entry's central and local headers in an archive without a comment.
QPair<int, int> headersOf(const QByteArray& p_Archive, int p_Index)
{
    const auto* l_Data = reinterpret_cast<const uchar*>(p_Archive.constData());
    // Without a comment the end record is the last 22 bytes, with the directory's offset at 16 in
    // it. Each central header is 46 bytes plus name, extra field and comment, whose lengths stand
    // at 28, 30 and 32: an entry named 0.png without the other two takes 51 bytes. The local
    // header's offset is at 42.
    int l_Central = int(qFromLittleEndian<quint32>(l_Data + p_Archive.size() - 22 + 16));
    for (int i = 0; i < p_Index; ++i)
        l_Central += 46 + qFromLittleEndian<quint16>(l_Data + l_Central + 28)
            + qFromLittleEndian<quint16>(l_Data + l_Central + 30) + qFromLittleEndian<quint16>(l_Data + l_Central + 32);
    return {l_Central, int(qFromLittleEndian<quint32>(l_Data + l_Central + 42))};
}

// Sets a field of an entry in both its headers: 0 the CRC, 2 the uncompressed size.
QByteArray patched(QByteArray p_Archive, int p_Index, int p_Field, quint32 p_Value)
{
    // The fields lie two bytes further on in the central header than in the local one: the CRC at
    // 16 and 14, the uncompressed size at 24 and 22. Both headers are changed so that they agree
    // and a row tests the value, not a mismatch between them. p_Archive is a copy, so the caller's
    // bytes stay as they were.
    const QPair<int, int> l_Headers = headersOf(p_Archive, p_Index);
    qToLittleEndian(p_Value, p_Archive.data() + l_Headers.first + 16 + 4 * p_Field);
    qToLittleEndian(p_Value, p_Archive.data() + l_Headers.second + 14 + 4 * p_Field);
    return p_Archive;
}

quint32 fieldOf(const QByteArray& p_Archive, int p_Index, int p_Field)
{
    // Reads the field from the central header, at the place that patched() also writes, so a value
    // taken here can be altered and put back: the row with the wrong CRC does this.
    return qFromLittleEndian<quint32>(p_Archive.constData() + headersOf(p_Archive, p_Index).first + 16 + 4 * p_Field);
}

// A stage with one sprite that has the given costumes and sounds, and no pen layer image.
std::unique_ptr<ScratchStage> mediaStage(const QList<ScratchCostume>& p_Costumes, const QList<ScratchSound>& p_Sounds)
{
    // Costumes and sounds go in as given, ids included, so a case can set textLayerID on a record
    // beforehand. As there are no pen layer bytes, the first costume gets image 0, not 1.
    auto l_pStage = std::make_unique<ScratchStage>();
    auto* l_pSprite = new ScratchSprite();
    l_pSprite->m_objName = QStringLiteral("A");
    l_pSprite->m_costumes = p_Costumes;
    l_pSprite->m_sounds = p_Sounds;
    l_pStage->m_sprites.append(l_pSprite);
    return l_pStage;
}

// Sets the bytes and the md5 text and leaves the ids at their defaults, since a save numbers the
// images itself. The text need not match the bytes; some cases give several images one text on
// purpose.
ScratchCostume costume(const QByteArray& p_Bytes, const QString& p_MD5)
{
    ScratchCostume l_Costume;
    l_Costume.baseLayerData = p_Bytes;
    l_Costume.baseLayerMD5 = p_MD5;
    return l_Costume;
}

ScratchSound sound(const QByteArray& p_Bytes, const QString& p_MD5)
{
    ScratchSound l_Sound;
    l_Sound.soundData = p_Bytes;
    l_Sound.md5 = p_MD5;
    return l_Sound;
}

// Media of the original archive by kind and id, read by names as the loader reads them.
QMap<QPair<int, int>, QByteArray> mediaOf(const QString& p_Path)
{
    QList<ZipIO::FileEntry> l_Entries;
    ZipIO::read(p_Path, l_Entries);
    QMap<QPair<int, int>, QByteArray> l_Media;
    for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Entries)) {
        // The key joins kind and id, because images and sounds are numbered apart and both may
        // have a 0. An entry of another kind is passed over.
        const Sb2EntryName l_Name = Sb2EntryName::parse(l_Entry.name);
        if (l_Name.kind == Sb2EntryName::Image || l_Name.kind == Sb2EntryName::Sound)
            l_Media.insert({l_Name.kind, l_Name.id}, l_Entry.data);
    }
    return l_Media;
}

// The records of a project text in model order: the sprites, then the stage.
QList<QJsonObject> objectRecords(const QJsonObject& p_Project)
{
    QList<QJsonObject> l_Records;
    // A child without objName, such as the getVar: watcher in rawLeadingMarksKept(), is not an
    // object of the model and is left out. The stage record is p_Project itself and goes last, so
    // that index i here matches index i of allObjects() in otherToolsFiles().
    for (const QJsonValue& l_Child : p_Project.value(QStringLiteral("children")).toArray()) {
        if (l_Child.toObject().contains(QStringLiteral("objName")))
            l_Records.append(l_Child.toObject());
    }
    l_Records.append(p_Project);
    return l_Records;
}

// Media of a small archive: "name:seed" gives the entry the PNG bytes of that seed.
QList<ZipIO::FileEntry> mediaEntries(const QStringList& p_Media)
{
    QList<ZipIO::FileEntry> l_Entries;
    // The item 0.png:1 becomes an entry named 0.png with the image of seed 1. The seed lets
    // archiveValue() tell after a save which image ended up under which name.
    for (const QString& l_Item : p_Media)
        l_Entries.append({l_Item.section(QLatin1Char(':'), 0, 0),
                          QuorinTest::pngBytes(l_Item.section(QLatin1Char(':'), 1).toInt())});
    return l_Entries;
}

// Every key and string inside a value.
QSet<QString> textsOf(const QJsonValue& p_Value)
{
    QSet<QString> l_Texts;
    if (p_Value.isString())
        l_Texts.insert(p_Value.toString());
    // toObject() and toArray() give an empty result for a value of another type, so numbers,
    // booleans and null need no test of their own and add nothing. Keys are collected as well as
    // values, which lets rawLeadingMarksKept() look for the key inside spriteInfo.
    const QJsonObject l_Object = p_Value.toObject();
    for (auto l_It = l_Object.begin(); l_It != l_Object.end(); ++l_It) {
        l_Texts.insert(l_It.key());
        l_Texts.unite(textsOf(l_It.value()));
    }
    for (const QJsonValue& l_Element : p_Value.toArray())
        l_Texts.unite(textsOf(l_Element));
    return l_Texts;
}

// A text as its code points, "U+FEFF U+0078" for "\ufeffx".
QString codePoints(const QString& p_Text)
{
    QStringList l_Points;
    // toUcs4() joins surrogate pairs, so a character beyond U+FFFF is one point with five digits
    // or more; four is the least width, not the greatest. U+FEFF is invisible in a failure
    // message, and in this form a lost one can be seen.
    for (const uint l_Point : p_Text.toUcs4())
        l_Points << QStringLiteral("U+%1").arg(l_Point, 4, 16, QLatin1Char('0')).toUpper();
    return l_Points.join(QLatin1Char(' '));
}

// A value of an archive: "#entries" its entry names, "#NAME" which PNG seed the entry NAME
// holds, anything else a path into its project text.
QString archiveValue(const QString& p_Path, const QString& p_Query)
{
    if (p_Query == QLatin1String("#entries"))
        return QuorinTest::writtenForm(QJsonArray::fromStringList(entryNamesOf(p_Path)));
    if (p_Query.startsWith(QLatin1Char('#'))) {
        QList<ZipIO::FileEntry> l_Entries;
        ZipIO::read(p_Path, l_Entries);
        for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Entries)) {
            if (l_Entry.name != p_Query.mid(1))
                continue;
            // The seed is found by comparing with the images of seeds 0 to 9, so a row has to keep
            // to those. Bytes that match none of them give a different answer from a missing
            // entry.
            for (int l_Seed = 0; l_Seed < 10; ++l_Seed) {
                if (l_Entry.data == QuorinTest::pngBytes(l_Seed))
                    return QStringLiteral("png:%1").arg(l_Seed);
            }
            return QStringLiteral("other bytes");
        }
        return QStringLiteral("absent");
    }
    // A path such as children/0/visible is split at the slashes into member names and array
    // indexes. A value that is not there comes out as absent, which lets a row show that a save
    // adds a default.
    return QuorinTest::writtenForm(QuorinTest::valueAt(projectJsonOf(p_Path), p_Query.split(QLatin1Char('/'))));
}

// Where a saved value differs from the original one: objects member by member (members that
// only the saved value has are no difference), arrays element by element, texts code point by
// code point.
void collectDifferences(const QJsonValue& p_Original, const QJsonValue& p_Saved, const QString& p_Path,
                        QStringList& p_Differences)
{
    const auto l_Differ = [&](const QString& p_What) {
        p_Differences.append(QStringLiteral("%1: %2").arg(p_Path, p_What));
    };
    // A member that the saved object lacks arrives here as an undefined value, whose type differs
    // from that of a value read from JSON, so this test reports it. The comparison ends there, as
    // the two values have no common shape.
    if (p_Original.type() != p_Saved.type()) {
        l_Differ(QStringLiteral("%1 became %2").arg(QuorinTest::writtenForm(p_Original),
                                                    QuorinTest::writtenForm(p_Saved)));
        return;
    }
    if (p_Original.isObject()) {
        const QJsonObject l_Original = p_Original.toObject();
        const QJsonObject l_Saved = p_Saved.toObject();
        for (auto l_It = l_Original.begin(); l_It != l_Original.end(); ++l_It)
            collectDifferences(l_It.value(), l_Saved.value(l_It.key()), p_Path + QLatin1Char('/') + l_It.key(),
                               p_Differences);
    } else if (p_Original.isArray()) {
        const QJsonArray l_Original = p_Original.toArray();
        const QJsonArray l_Saved = p_Saved.toArray();
        // Different lengths are reported once, and the elements that both arrays have are still
        // compared, so that one lost element does not hide a change in the others.
        if (l_Original.size() != l_Saved.size())
            l_Differ(QStringLiteral("%1 elements became %2").arg(l_Original.size()).arg(l_Saved.size()));
        for (int i = 0; i < qMin(l_Original.size(), l_Saved.size()); ++i)
            collectDifferences(l_Original.at(i), l_Saved.at(i), p_Path + QLatin1Char('/') + QString::number(i),
                               p_Differences);
    } else if (p_Original.isString()) {
        const QVector<uint> l_Original = p_Original.toString().toUcs4();
        const QVector<uint> l_Saved = p_Saved.toString().toUcs4();
        // Counts code points, not UTF-16 units. A saved x for an original U+FEFF followed by x
        // differs from 0 on; a saved text that was cut short differs from its own length on.
        int l_At = 0;
        while (l_At < l_Original.size() && l_At < l_Saved.size() && l_Original.at(l_At) == l_Saved.at(l_At))
            ++l_At;
        if (l_At < l_Original.size() || l_At < l_Saved.size())
            l_Differ(QStringLiteral("code points differ from %1 on").arg(l_At));
    } else if (p_Original != p_Saved) {
        l_Differ(QStringLiteral("%1 became %2").arg(QuorinTest::writtenForm(p_Original),
                                                    QuorinTest::writtenForm(p_Saved)));
    }
}

// An empty result means that the comparison found nothing lost or changed. Added members do not
// show, which is why unusedContentKept() compares the keys of info as well.
QStringList differences(const QJsonValue& p_Original, const QJsonValue& p_Saved, const QString& p_Path)
{
    QStringList l_Differences;
    collectDifferences(p_Original, p_Saved, p_Path, l_Differences);
    return l_Differences;
}

// A stack of loops nested p_Depth deep around one block, in the current array form: a few
// bytes per loop as compact text, a line per bracket indented by its depth as a save writes it.
QByteArray nestedLoops(int p_Depth)
{
    // The start is 24 bytes and each turn puts 26 around it, so 300 loops make 7824 bytes. In the
    // indented form the indentation grows with the depth, and the text with the square of it.
    QByteArray l_Stack = R"([["forward:", [["10"]]]])";
    for (int i = 0; i < p_Depth; ++i)
        l_Stack = R"([["doRepeat", [["10"]], )" + l_Stack + "]]";
    return l_Stack;
}

} // namespace

// The cases make their own stages and files, so they do not depend on each other apart from
// m_tables, which they share, and m_opened, which ties cleanupTestCase() to otherToolsFiles(). A
// slot whose name ends in _data supplies the rows for the slot named without it. A failed QVERIFY
// or QCOMPARE returns from the function it stands in, so the lines after it can rely on what it
// checked.
class TestProjectIO : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Qt Test calls this slot before the other cases, so the tables exist before the first
        // stage is made, and as a member they stay until the test object goes.
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    // A project built in code saves and reopens with everything in it, its media numbered
    // per kind in order of first appearance: pen layer, then the sprites' and the stage's
    // costumes (base, then text layer), sounds apart.
    void roundTrip()
    {
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("sample.sb2"));
        std::unique_ptr<ScratchStage> l_pStage(QuorinTest::makeSampleStage());
        const QJsonObject l_Before = projectContent(l_pStage.get());
        QVERIFY(save(l_pStage.get(), l_Path));

        // Image 0 is the pen layer, 1 and 2 belong to the first sprite, 3 to the second, 4 and 5
        // are the base and text layer of the backdrop. The number runs on whatever the ending is,
        // while the sounds start again at 0.
        QCOMPARE(entryNamesOf(l_Path), QStringList({"project.json", "0.png", "1.png", "2.svg", "3.png", "4.svg",
                                                    "5.png", "0.mp3", "1.wav"}));
        const QJsonObject l_Json = projectJsonOf(l_Path);
        QCOMPARE(l_Json.value(QStringLiteral("penLayerID")).toInt(), 0);
        const QJsonObject l_Robot = l_Json.value(QStringLiteral("children")).toArray().at(0).toObject();
        const QJsonArray l_Costumes = l_Robot.value(QStringLiteral("costumes")).toArray();
        QCOMPARE(l_Costumes.at(0).toObject().value(QStringLiteral("baseLayerID")).toInt(), 1);
        QCOMPARE(l_Costumes.at(1).toObject().value(QStringLiteral("baseLayerID")).toInt(), 2);
        // The third costume repeats image 1: it takes the id of the first and adds no entry.
        QCOMPARE(l_Costumes.at(2).toObject().value(QStringLiteral("baseLayerID")).toInt(), 1);
        const QJsonObject l_Backdrop = l_Json.value(QStringLiteral("costumes")).toArray().at(0).toObject();
        QCOMPARE(l_Backdrop.value(QStringLiteral("baseLayerID")).toInt(), 4);
        QCOMPARE(l_Backdrop.value(QStringLiteral("textLayerID")).toInt(), 5);
        QCOMPARE(l_Backdrop.value(QStringLiteral("textLayerMD5")).toString(), QStringLiteral("text.png"));
        QCOMPARE(l_Backdrop.value(QStringLiteral("textRect")).toArray(), QJsonArray({10, 20, 30, 40}));
        const QJsonArray l_Sounds = l_Robot.value(QStringLiteral("sounds")).toArray();
        QCOMPARE(l_Sounds.at(0).toObject().value(QStringLiteral("soundID")).toInt(), 0);
        QCOMPARE(l_Sounds.at(1).toObject().value(QStringLiteral("soundID")).toInt(), 1);
        // The stage's sound has the id of the sprite's second sound, so two sound entries serve
        // the three records checked here.
        QCOMPARE(l_Json.value(QStringLiteral("sounds")).toArray().at(0).toObject().value(QStringLiteral("soundID")).toInt(),
                 1);

        std::unique_ptr<ScratchStage> l_pRead = open(l_Path);
        QVERIFY(l_pRead);
        QCOMPARE(projectContent(l_pRead.get()), l_Before);
        QCOMPARE(l_pRead->m_quorin.robotType, 27);
        QCOMPARE(l_pRead->m_quorin.fileVersion, g_currentFileVer);
        QCOMPARE(l_pRead->m_sprites.size(), 2);
        QCOMPARE(l_pRead->m_sprites.at(0)->m_objName, QStringLiteral("机器人"));
        QCOMPARE(l_pRead->m_sprites.at(1)->m_objName, QStringLiteral("Helper"));

        // The objects read as the model holds them, not only as they are written.
        ScratchSprite* l_pRobot = l_pRead->m_sprites.at(0);
        QCOMPARE(l_pRobot->m_scratchX, 12.5);
        QCOMPARE(l_pRobot->m_direction, 45.5);
        QCOMPARE(l_pRobot->m_costumes.at(0).rotationCenterX, 47.5);
        QCOMPARE(l_pRobot->m_lists.at(0)->m_geometry, QRectF(-3, 4, 0, 0));
        QCOMPARE(l_pRead->m_lists.at(0)->m_geometry, QRectF(5, 6, 102, 202));
        QCOMPARE(l_pRead->m_lists.at(0)->m_contents, QList<QVariant>({QStringLiteral("a"), 2.5, QStringLiteral("")}));
        QCOMPARE(l_pRead->m_variables.at(0)->name, QStringLiteral("score"));
        QVERIFY(l_pRead->m_variables.at(0)->isPersistent);
        QCOMPARE(l_pRead->m_costumes.at(0).textLayerData, QuorinTest::pngBytes(2));
        QCOMPARE(l_pRead->m_costumes.at(0).textRect, (ScratchCostume::TextRect{10, 20, 30, 40}));
        QCOMPARE(l_pRead->m_sounds.at(0).soundData, QuorinTest::wavBytes(300));
        QCOMPARE(l_pRead->m_penLayerData, QuorinTest::pngBytes(1));
        QCOMPARE(l_pRobot->scripts().at(0)->pos(), QPointF(157.5, 106));

        // A comment finds its block by number: the forward block inside the loop.
        const QList<QGraphicsItem*> l_Blocks = l_pRobot->allBlocks();
        // This call fills in the reference from the list of blocks, so it has to come before the
        // checks, and the pointer is checked before m_op is read through it.
        l_pRobot->m_comments.at(0)->updateBlockRef(l_Blocks);
        QVERIFY(l_pRobot->m_comments.at(0)->m_pBlockRef);
        QCOMPARE(l_pRobot->m_comments.at(0)->m_pBlockRef->m_op, QStringLiteral("forward:"));
        QCOMPARE(l_pRobot->m_comments.at(1)->toJsonArray(),
                 QJsonArray({547, 111, 180, 200, false, -1, QStringLiteral("free note")}));
    }

    // Opening and saving keeps what the file holds: each row is a small file, a value in it,
    // the value as the file has it and as the saved file has it; every row runs with the
    // scripts' blocks built (as showing them builds them) and as read.
    void openAndSaveKeepValues_data()
    {
        QTest::addColumn<QByteArray>("project");
        QTest::addColumn<QStringList>("media");
        QTest::addColumn<bool>("build");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        // The path is a query for archiveValue(), and before and after are in the form it returns.
        // The first is checked against the file as made, the second against the file as saved.
        struct Row
        {
            const char* name;
            QByteArray project;
            QStringList media;
            const char* path;
            const char* before;
            const char* after;
        };
        // The two empty costumes give the index rows a costume 1 to point to. There 1.4 and 0.5
        // both become 1: the index goes to the nearest whole number, and the half goes up.
        const char* const l_Sprite = R"({"children": [{"objName": "A", "costumes": [{}, {}], %1}]})";
        const auto sprite = [l_Sprite](const char* p_Keys) {
            return QString::fromLatin1(l_Sprite).arg(QLatin1String(p_Keys)).toUtf8();
        };
        // Sets one key that the rows do not ask about, so visible, scale and direction are
        // missing, and the saved file shows the defaults true, 1 and 90.
        const QByteArray l_NoSpriteKeys = sprite(R"("scratchX": 1)");
        // A costume with a text but no textLayerID. The save must neither add that member nor
        // number an image for it, so the entries stay at the pen layer and the base image.
        const QByteArray l_TextCostume =
            R"({"children": [{"objName": "A", "costumes": [{"costumeName": "c", "baseLayerID": 1,
                "baseLayerMD5": "c.png", "text": "hi", "textRect": [0, 0, 10, 10]}]}],
                "penLayerID": 0, "penLayerMD5": "pen.png"})";
        // The row adds 1.png, 0.png and thumbnail.png with seeds 2, 1 and 3. After the save 0.png
        // must still hold seed 1; if a name without a number counted as id 0, seed 3 could turn up
        // there.
        const QByteArray l_Thumbnail =
            R"({"children": [{"objName": "A", "costumes": [{"baseLayerID": 1, "baseLayerMD5": "c.png"}]}],
                "penLayerID": 0, "penLayerMD5": "pen.png"})";
        const char* const l_Script = R"({"children": [], "quorin": {"fileVersion": %1}, "scripts": [[0, 0, [%2]]]})";
        // The version goes in first and the block last, so the block's own text is not searched
        // for places to fill. The version 2 rows give arguments as nested rows, the version 0 row
        // gives them flat: there "1" moves into the nested form, and the surplus "9" stays behind
        // it as an element of its own.
        const auto script = [l_Script](int p_Version, const char* p_Block) {
            return QString::fromLatin1(l_Script).arg(p_Version).arg(QLatin1String(p_Block)).toUtf8();
        };
        // Element 5 of a comment names its block. The file has null there, and the save writes -1,
        // the number of a comment on no block.
        const QByteArray l_Comment = R"({"children": [], "scripts": [[0, 0, [["doForever"], ["nextScene"]]]],
                                        "scriptComments": [[10, 20, 150, 80, true, null, "n"]]})";

        // clang-format off
        const QList<Row> l_Rows = {
            {"fractional tempo",           R"({"children": [], "tempoBPM": 62.5})", {}, "tempoBPM", "62.5", "62.5"},
            {"whole tempo",                R"({"children": [], "tempoBPM": 72})",   {}, "tempoBPM", "72",   "72"},
            {"no tempo",                   R"({"children": []})",                   {}, "tempoBPM", "absent", "60"},
            {"fractional costume index",   sprite(R"("currentCostumeIndex": 1.4)"), {}, "children/0/currentCostumeIndex", "1.4", "1"},
            {"costume index a half",       sprite(R"("currentCostumeIndex": 0.5)"), {}, "children/0/currentCostumeIndex", "0.5", "1"},
            {"list watcher x",             R"({"children": [], "lists": [{"listName": "l", "x": 5.5, "y": 32.25}]})", {}, "lists/0/x", "5.5", "5.5"},
            {"list watcher y",             R"({"children": [], "lists": [{"listName": "l", "x": 5.5, "y": 32.25}]})", {}, "lists/0/y", "32.25", "32.25"},
            {"sprite without visible",     l_NoSpriteKeys, {}, "children/0/visible",   "absent", "true"},
            {"sprite without scale",       l_NoSpriteKeys, {}, "children/0/scale",     "absent", "1"},
            {"sprite without direction",   l_NoSpriteKeys, {}, "children/0/direction", "absent", "90"},
            {"text without text layer",    l_TextCostume, {"0.png:1", "1.png:2"}, "children/0/costumes/0/textLayerID", "absent", "absent"},
            {"text layer adds no image",   l_TextCostume, {"0.png:1", "1.png:2"}, "#entries",
                                           R"(["project.json","0.png","1.png"])", R"(["project.json","0.png","1.png"])"},
            {"unnumbered image ignored",   l_Thumbnail, {"1.png:2", "0.png:1", "thumbnail.png:3"}, "#0.png", "png:1", "png:1"},
            {"nested row too long",        script(2, R"(["wait:elapsed:from:", [["1", "9"]]])"), {}, "scripts/0/2/0",
                                           R"(["wait:elapsed:from:",[["1","9"]]])", R"(["wait:elapsed:from:",[["1","9"]]])"},
            {"nested row short",           script(2, R"(["wait:elapsed:from:", [[]]])"), {}, "scripts/0/2/0",
                                           R"(["wait:elapsed:from:",[[]]])", R"(["wait:elapsed:from:",[[]]])"},
            {"nested second row short",    script(2, R"(["t5_startSmallMotor:", [["B", "20"], ["C"]]])"), {}, "scripts/0/2/0",
                                           R"(["t5_startSmallMotor:",[["B","20"],["C"]]])", R"(["t5_startSmallMotor:",[["B","20"],["C"]]])"},
            {"flat row too long",          script(0, R"(["wait:elapsed:from:", "1", "9"])"), {}, "scripts/0/2/0",
                                           R"(["wait:elapsed:from:","1","9"])", R"(["wait:elapsed:from:",[["1"]],"9"])"},
            {"comment on no block",        l_Comment, {}, "scriptComments/0/5", "null", "-1"},
        };
        // clang-format on
        for (const Row& l_Row : l_Rows) {
            // Each row runs with untouched scripts and with scripts whose blocks were built. The
            // expected value is the same for both, so building may not change what is written.
            for (const bool l_Build : {false, true}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(l_Row.name),
                                                                      l_Build ? QStringLiteral("built")
                                                                              : QStringLiteral("as read"))))
                    << l_Row.project << l_Row.media << l_Build << QString::fromLatin1(l_Row.path)
                    << QString::fromUtf8(l_Row.before) << QString::fromUtf8(l_Row.after);
            }
        }
    }
    void openAndSaveKeepValues()
    {
        QFETCH(QByteArray, project);
        QFETCH(QStringList, media);
        QFETCH(bool, build);
        QFETCH(QString, path);
        QFETCH(QString, before);
        QFETCH(QString, after);

        QuorinTest::SandboxScope l_Dir;
        const QString l_Original = l_Dir.filePath(QStringLiteral("original.sb2"));
        const QString l_Saved = l_Dir.filePath(QStringLiteral("saved.sb2"));
        QList<ZipIO::FileEntry> l_Entries{{QStringLiteral("project.json"), project}};
        l_Entries.append(mediaEntries(media));
        QVERIFY(writeFile(l_Original, archiveOf(l_Entries)));
        // Checks the row itself before the program is tested: a mistaken path would show up here
        // and not look like a value that the save lost.
        QCOMPARE(archiveValue(l_Original, path), before);

        std::unique_ptr<ScratchStage> l_pStage = open(l_Original);
        QVERIFY(l_pStage);
        if (build) {
            // scripts() is called for its effect, which is to build the object's blocks; the
            // result is not needed. Without the call the stage is saved with its scripts as read.
            for (ScratchObj* l_pObject : l_pStage->allObjects())
                l_pObject->scripts();
        }
        QVERIFY(save(l_pStage.get(), l_Saved));
        QCOMPARE(archiveValue(l_Saved, path), after);
    }

    // A text that begins with U+FEFF keeps it through a save and a reopen, as a name, a value and
    // a block's slot, whether the stacks were built or written as read.
    void leadingByteOrderMarkKept_data()
    {
        QTest::addColumn<bool>("build");
        QTest::newRow("as read") << false;
        QTest::newRow("built") << true;
    }
    void leadingByteOrderMarkKept()
    {
        QFETCH(bool, build);
        QuorinTest::SandboxScope l_Dir;
        const QString l_Original = l_Dir.filePath(QStringLiteral("original.sb2"));
        const QString l_Saved = l_Dir.filePath(QStringLiteral("saved.sb2"));
        QVERIFY(writeFile(l_Original, archiveOf({{QStringLiteral("project.json"), R"({"children": [{
            "objName": "\ufeffA", "costumes": [{}],
            "variables": [{"name": "\ufeffv", "value": "\ufeffx"}],
            "lists": [{"listName": "\ufeffl", "contents": ["\ufeffi"]}],
            "scripts": [[0, 0, [["whenGreenFlag"], ["say:", "\ufeffhi"]]]]}]})"}})));
        // The last path goes to sprite 0, its script 0, element 2 for the stack, block 1 for say:
        // and slot 1 for the text.
        const QStringList l_Paths{"children/0/objName", "children/0/variables/0/name", "children/0/variables/0/value",
                                  "children/0/lists/0/listName", "children/0/lists/0/contents/0",
                                  "children/0/scripts/0/2/1/1"};
        const QJsonObject l_Read = projectJsonOf(l_Original);
        // Makes sure that the marks are there to begin with. If reading had dropped them on both
        // sides, the comparison after the save would pass with nothing kept.
        for (const QString& l_Path : l_Paths)
            QVERIFY2(QuorinTest::valueAt(l_Read, l_Path.split(QLatin1Char('/'))).toString().startsWith(QChar(0xFEFF)),
                     qPrintable(l_Path));

        std::unique_ptr<ScratchStage> l_pStage = open(l_Original);
        QVERIFY(l_pStage);
        if (build) {
            for (ScratchObj* l_pObject : l_pStage->allObjects())
                l_pObject->scripts();
        }
        QVERIFY(save(l_pStage.get(), l_Saved));
        const QJsonObject l_Written = projectJsonOf(l_Saved);
        for (const QString& l_Path : l_Paths)
            QCOMPARE(QuorinTest::valueAt(l_Written, l_Path.split(QLatin1Char('/'))),
                     QuorinTest::valueAt(l_Read, l_Path.split(QLatin1Char('/'))));
        std::unique_ptr<ScratchStage> l_pAgain = open(l_Saved);
        QVERIFY(l_pAgain);
        QCOMPARE(l_pAgain->m_sprites.at(0)->m_objName, QString(QChar(0xFEFF)) + QLatin1Char('A'));
    }

    // What Scratch wrote and this program does not use survives opening, two saves and a reopen,
    // member by member: the members of "info" that the stage has no field for, a costume's text
    // layer whatever its text, and the elements of a procedure definition that are not of the
    // type the block holds.
    void unusedContentKept_data()
    {
        QTest::addColumn<bool>("build");
        QTest::newRow("as read") << false;
        QTest::newRow("built") << true;
    }
    void unusedContentKept()
    {
        QFETCH(bool, build);
        // The first six procedure definitions break the usual form: names given as a string, a
        // number among the names, defaults as an object, a text for the last flag, a record that
        // ends early, a number for the spec. The seventh is regular and goes through the same
        // check. Of the costumes the first has an empty text and the second none, yet both name a
        // text layer.
        const QByteArray l_Project = R"({
            "objName": "Stage", "penLayerID": 0, "penLayerMD5": "pen.png", "quorin": {"fileVersion": 2},
            "info": {"projectID": "1234567", "hasCloudData": true, "videoOn": false, "spriteCount": 1,
                     "scriptCount": 7, "flashVersion": "LNX 32,0,0,0", "swfVersion": "v461", "userAgent": "Mozilla",
                     "savedExtensions": [{"extensionName": "\ufeffPicoBoard ✓", "javascriptURL": "ext/x.js",
                                          "blockSpecs": [[" ", "beep %n \ud83d\ude00", "beep", 3]],
                                          "menus": {"m": ["a", "é"]}}],
                     "other": {"nested": [null, 1.5, "\ud83d\ude00\u0301"], "flag": false}},
            "children": [{"objName": "A",
                "costumes": [{"costumeName": "文字", "baseLayerID": 1, "baseLayerMD5": "c.png", "bitmapResolution": 1,
                              "rotationCenterX": 0, "rotationCenterY": 0, "text": "", "textRect": [1, 2, 30, 40],
                              "textColor": -16777216, "fontName": "\ufeffHelvetica \ud83d\ude00", "fontSize": 24,
                              "textLayerID": 2, "textLayerMD5": "t.png"},
                             {"costumeName": "b", "baseLayerID": 1, "baseLayerMD5": "c.png", "bitmapResolution": 1,
                              "rotationCenterX": 0, "rotationCenterY": 0, "textRect": [0, 0, 5, 5], "textColor": 0,
                              "fontName": "Serif", "fontSize": 12, "textLayerID": 3, "textLayerMD5": "t2.png"}],
                "scripts": [[0, 0, [["procDef", "a %n", "height", [""], false]]],
                            [0, 100, [["procDef", "b %n %s", ["x", 5], ["", ""], false]]],
                            [0, 200, [["procDef", "c %n", ["\ufeffx"], {"x": 1}, false]]],
                            [0, 300, [["procDef", "d %n", ["x"], [1], "yes"]]],
                            [0, 400, [["procDef", "e %n", ["x"], 1]]],
                            [0, 500, [["procDef", 7, [], [], false]]],
                            [0, 600, [["procDef", "f \ud83d\ude00 %s", ["é"], [""], true]]]]}]})";
        QuorinTest::SandboxScope l_Dir;
        const QString l_Original = l_Dir.filePath(QStringLiteral("original.sb2"));
        // The ids in the text are those that a save gives: 0 for the pen layer, 1 for the base
        // image that both costumes share, 2 and 3 for their text layers. The saved ids can
        // therefore be compared with them directly.
        QVERIFY(writeFile(l_Original, archiveOf({{QStringLiteral("project.json"), l_Project},
                                                 {QStringLiteral("0.png"), QuorinTest::pngBytes(1)},
                                                 {QStringLiteral("1.png"), QuorinTest::pngBytes(2)},
                                                 {QStringLiteral("2.png"), QuorinTest::pngBytes(3)},
                                                 {QStringLiteral("3.png"), QuorinTest::pngBytes(4)}})));
        const QJsonObject l_Read = projectJsonOf(l_Original);
        // Ten members show that the whole of info was read; against a smaller object the
        // comparisons below would prove less than they seem to.
        QCOMPARE(l_Read.value(QStringLiteral("info")).toObject().size(), 10);
        const QJsonValue l_Costumes = QuorinTest::valueAt(l_Read, {"children", "0", "costumes"});
        const QJsonValue l_Scripts = QuorinTest::valueAt(l_Read, {"children", "0", "scripts"});
        const QMap<QPair<int, int>, QByteArray> l_Media = mediaOf(l_Original);

        // Opened, saved twice, reopened and saved again.
        const auto l_Open = [build](const QString& p_Path) {
            std::unique_ptr<ScratchStage> l_pStage = open(p_Path);
            if (l_pStage && build) {
                for (ScratchObj* l_pObject : l_pStage->allObjects())
                    l_pObject->scripts();
            }
            return l_pStage;
        };
        const QString l_Saved = l_Dir.filePath(QStringLiteral("saved.sb2"));
        const QString l_Again = l_Dir.filePath(QStringLiteral("again.sb2"));
        std::unique_ptr<ScratchStage> l_pStage = l_Open(l_Original);
        QVERIFY(l_pStage);
        QVERIFY(save(l_pStage.get(), l_Saved));
        // The second save of the same stage shows that the first took nothing out of the model.
        QVERIFY(save(l_pStage.get(), l_Saved));
        std::unique_ptr<ScratchStage> l_pReopened = l_Open(l_Saved);
        QVERIFY(l_pReopened);
        // Image 2 of the file, seed 3, is the text layer of the costume with the empty text: it
        // has to be loaded although there is no text to go with it.
        QCOMPARE(l_pReopened->m_sprites.at(0)->m_costumes.at(0).textLayerData, QuorinTest::pngBytes(3));
        QVERIFY(save(l_pReopened.get(), l_Again));

        for (const QString& l_Path : {l_Saved, l_Again}) {
            const QJsonObject l_Written = projectJsonOf(l_Path);
            const QString l_Name = QFileInfo(l_Path).fileName();
            QCOMPARE(differences(l_Read.value(QStringLiteral("info")), l_Written.value(QStringLiteral("info")), l_Name),
                     QStringList());
            // differences() lets added members pass, and comparing the keys closes that gap for
            // info. QJsonObject gives its keys sorted, so their order in the file does not matter.
            QCOMPARE(QuorinTest::valueAt(l_Written, {"info"}).toObject().keys(),
                     l_Read.value(QStringLiteral("info")).toObject().keys());
            QCOMPARE(differences(l_Costumes, QuorinTest::valueAt(l_Written, {"children", "0", "costumes"}), l_Name),
                     QStringList());
            QCOMPARE(differences(l_Scripts, QuorinTest::valueAt(l_Written, {"children", "0", "scripts"}), l_Name),
                     QStringList());
            // The ids are kept, and each names the image it named.
            QCOMPARE(mediaOf(l_Path), l_Media);
        }
    }

    // A save whose archive reading would refuse (beyond the reader's limit, lowered here to one
    // byte under what the project saves to) fails with the reason and leaves the file it would
    // have replaced byte for byte; up to the limit it saves, and the file opens under the same
    // limit. Nested scripts take little room as compact text and much as a save indents them.
    void saveBeyondTheReadLimitKeepsTheOldFile()
    {
        QuorinTest::SandboxScope l_Dir;
        const QString l_Original = l_Dir.filePath(QStringLiteral("original.sb2"));
        // With 300 nested loops in place of STACK the project text is about 8,000 bytes. The file
        // version fits the nested form in which nestedLoops() writes its arguments.
        const QByteArray l_Project =
            QByteArray(R"({"children": [{"objName": "A", "costumes": [{}], "scripts": [[0, 0, STACK]]}],
                           "quorin": {"fileVersion": 2}})")
                .replace("STACK", nestedLoops(300));
        QVERIFY(writeFile(l_Original, archiveOf({{QStringLiteral("project.json"), l_Project}})));
        std::unique_ptr<ScratchStage> l_pStage = open(l_Original);
        QVERIFY(l_pStage);

        // What the save takes, written elsewhere.
        const QString l_Probe = l_Dir.filePath(QStringLiteral("probe.sb2"));
        QVERIFY(save(l_pStage.get(), l_Probe));
        // The size that counts against the limit is taken from a finished file, so the case does
        // not rest on how a save lays out its text. The check after it makes sure that the project
        // suits the purpose: it must take more than 100 times its compact form.
        const qint64 l_Size = QuorinTest::archiveReadSize(l_Probe);
        QVERIFY2(l_Size > 100 * l_Project.size(), qPrintable(QString::number(l_Size)));

        const QString l_Path = l_Dir.filePath(QStringLiteral("project.sb2"));
        QVERIFY(QFile::copy(l_Original, l_Path));
        const QByteArray l_Old = fileContents(l_Path);
        {
            // The limit is meant to hold while this object lives, which is why the two limits
            // stand in blocks of their own.
            const QuorinTest::ArchiveLimit l_Limit(l_Size - 1);
            // The writer is held here because errorString() is asked after the failure; save()
            // would have discarded it.
            ProjectIO l_Writer(nullptr, nullptr);
            QVERIFY(!l_Writer.encodeProjectAsZipFile(l_pStage.get(), l_Path));
            QCOMPARE(l_Writer.errorString(), QuorinTest::tooLargeReason());
            QCOMPARE(fileContents(l_Path), l_Old);
            // Hidden files are listed too, so a temporary file left beside the project would show.
            QCOMPARE(QDir(l_Dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList({"original.sb2", "probe.sb2", "project.sb2"}));
            // The same limit is reading's: the file it would have written does not open.
            QVERIFY(!open(l_Probe));
        }
        {
            // At l_Size the archive goes through, at l_Size - 1 it was refused: the limit is the
            // largest size allowed, and one byte decides.
            const QuorinTest::ArchiveLimit l_Limit(l_Size);
            QVERIFY(save(l_pStage.get(), l_Path));
            QCOMPARE(fileContents(l_Path).size(), QFileInfo(l_Probe).size());
            QVERIFY(open(l_Path));
        }
    }

    // A file of another tool whose texts begin with a raw U+FEFF (Qt's reader drops it from the
    // start of a string or key) keeps every one of them, code point for code point, through an
    // open, two saves and a reopen; "x" and "\ufeffx" stay two variables, also after a text
    // holding an escaped quote.
    void rawLeadingMarksKept_data()
    {
        QTest::addColumn<bool>("build");
        QTest::newRow("as read") << false;
        QTest::newRow("built") << true;
    }
    void rawLeadingMarksKept()
    {
        QFETCH(bool, build);
        // Each ~ is a raw U+FEFF, each ^ an escaped quote.
        const QByteArray l_Json = QByteArray(R"({"objName": "~the stage",
            "variables": [{"name": "height", "value": "5^ tall"}, {"name": "~stage var", "value": "~stage value"}],
            "lists": [{"listName": "~stage list", "contents": ["~stage item"]}],
            "costumes": [{"costumeName": "~backdrop", "baseLayerID": 0, "baseLayerMD5": "b.png",
                          "rotationCenterX": 0, "rotationCenterY": 0}],
            "sounds": [{"soundName": "~stage sound", "soundID": 0, "md5": "s.wav", "sampleCount": 0,
                        "rate": 22050, "format": ""}],
            "children": [{"objName": "~Sprite",
                "variables": [{"name": "~x", "value": "~marked"}, {"name": "x", "value": "plain"}],
                "lists": [{"listName": "~list", "contents": ["~item"]}],
                "scripts": [
                    [10, 10, [["whenGreenFlag"], ["say:", "~hello"], ["setVar:to:", "~x", "~one"],
                              ["setVar:to:", "x", "two"], ["append:toList:", "~thing", "~list"],
                              ["broadcast:", "~message"], ["~another tool block", "~its text"]]],
                    [10, 300, [["procDef", "~jump %s", ["~size"], ["~default"], false],
                               ["say:", ["getParam", "~size", "r"]], ["call", "~jump %s", "~argument"]]],
                    [300, 10, [["whenIReceive", "~message"], ["say:", ["readVariable", "~x"]],
                               ["say:", ["readVariable", "x"]]]]],
                "scriptComments": [[300, 300, 100, 50, true, -1, "~note"]],
                "costumes": [{"costumeName": "~costume", "baseLayerID": 0, "baseLayerMD5": "c.png",
                              "rotationCenterX": 0, "rotationCenterY": 0, "text": "~text layer",
                              "textRect": [0, 0, 10, 10], "textColor": 0, "fontName": "~font", "fontSize": 12,
                              "textLayerID": 1, "textLayerMD5": "t.png"}],
                "sounds": [{"soundName": "~sound", "soundID": 0, "md5": "s.wav", "sampleCount": 0,
                            "rate": 22050, "format": ""}],
                "currentCostumeIndex": 0,
                "spriteInfo": {"~info key": "~info value"}},
                {"target": "Stage", "cmd": "getVar:", "param": "~stage var", "label": "~watcher label",
                 "color": 0, "mode": 1, "sliderMin": 0, "sliderMax": 100, "isDiscrete": true,
                 "x": 5, "y": 5, "visible": true}],
            "info": {}})").replace('~', "\xEF\xBB\xBF").replace('^', "\\\"");
        // The texts that have a mark in the file, given here without it. Some of them, such as
        // message or size, stand in several places; one place that loses its mark is enough to
        // fail the case, because the bare text is then found.
        const QStringList l_Texts{"the stage", "stage var", "stage value", "stage list", "stage item", "backdrop",
                                  "stage sound", "watcher label", "Sprite", "x", "marked", "list", "item",
                                  "note", "costume", "text layer", "font", "sound", "info key", "info value",
                                  "hello", "one", "thing", "message", "another tool block", "its text",
                                  "jump %s", "size", "default", "argument"};
        const QString l_Mark(QChar(0xFEFF));

        QuorinTest::SandboxScope l_Dir;
        QString l_Path = l_Dir.filePath(QStringLiteral("other tool.sb2"));
        QVERIFY(writeFile(l_Path, archiveOf({{QStringLiteral("project.json"), l_Json},
                                             {QStringLiteral("0.png"), QuorinTest::pngBytes(1)},
                                             {QStringLiteral("1.png"), QuorinTest::pngBytes(2)},
                                             {QStringLiteral("0.wav"), QuorinTest::wavBytes(10)}})));
        QByteArray l_SavedText;
        // The first turn opens the other tool's file, the second the file just saved, because
        // l_Path moves on to the new name. After the loop it names the second save.
        for (int l_Save = 1; l_Save <= 2; ++l_Save) {
            std::unique_ptr<ScratchStage> l_pStage = open(l_Path);
            QVERIFY(l_pStage);
            if (build) {
                for (ScratchObj* l_pObject : l_pStage->allObjects())
                    l_pObject->scripts();
            }
            l_Path = l_Dir.filePath(QStringLiteral("saved %1.sb2").arg(l_Save));
            QVERIFY(save(l_pStage.get(), l_Path));
            const QByteArray l_Text = QuorinTest::projectTextOf(l_Path);
            // The mark has to be written as an escape, since Qt's reader would drop the raw form
            // from the start of a string at the next open.
            QVERIFY2(!l_Text.contains("\xEF\xBB\xBF"), "U+FEFF is written escaped");
            // Saving what was read from the first save must give the same text again, so marks
            // neither multiply nor disappear from one turn to the next.
            if (l_Save == 2)
                QCOMPARE(l_Text, l_SavedText);
            l_SavedText = l_Text;
        }

        std::unique_ptr<ScratchStage> l_pStage = open(l_Path);
        QVERIFY(l_pStage);
        if (build) {
            for (ScratchObj* l_pObject : l_pStage->allObjects())
                l_pObject->scripts();
        }
        // The model is written to an object in memory, with no file or parser in between, so a
        // text missing below is missing from the model itself.
        QJsonObject l_Project;
        l_pStage->writeJSON(l_Project);
        const QSet<QString> l_Found = textsOf(l_Project);
        for (const QString& l_Text : l_Texts) {
            // Each text must be there with its mark and, apart from x, nowhere without it. x is
            // exempt because the sprite has a second variable of that plain name.
            QVERIFY2(l_Found.contains(l_Mark + l_Text), qPrintable(codePoints(l_Mark + l_Text) + " lost"));
            if (l_Text != QLatin1String("x"))
                QVERIFY2(!l_Found.contains(l_Text), qPrintable(codePoints(l_Text) + " found"));
        }

        QCOMPARE(codePoints(l_pStage->m_objName), codePoints(l_Mark + "the stage"));
        ScratchSprite* l_pSprite = l_pStage->m_sprites.at(0);
        // The two variables stand in file order; without the mark both would have the name x.
        QCOMPARE(l_pSprite->m_variables.size(), 2);
        QCOMPARE(codePoints(l_pSprite->m_variables.at(0)->name), codePoints(l_Mark + "x"));
        QCOMPARE(codePoints(l_pSprite->m_variables.at(0)->value.toString()), codePoints(l_Mark + "marked"));
        QCOMPARE(codePoints(l_pSprite->m_variables.at(1)->name), codePoints("x"));
        QCOMPARE(l_pSprite->m_variables.at(1)->value.toString(), QStringLiteral("plain"));
        QCOMPARE(codePoints(l_pSprite->m_lists.at(0)->m_listName), codePoints(l_Mark + "list"));
        QCOMPARE(codePoints(l_pSprite->m_lists.at(0)->m_contents.at(0).toString()), codePoints(l_Mark + "item"));
        QCOMPARE(codePoints(l_pSprite->m_costumes.at(0).costumeName), codePoints(l_Mark + "costume"));
        QCOMPARE(codePoints(l_pSprite->m_comments.at(0)->toJsonArray().at(6).toString()), codePoints(l_Mark + "note"));
    }

    // Images and sounds are numbered in tables of their own; records share an entry only
    // when they carry the same non-empty md5 text and the same bytes.
    void mediaTables()
    {
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("media.sb2"));
        const QByteArray l_Png1 = QuorinTest::pngBytes(11);
        const QByteArray l_Png2 = QuorinTest::pngBytes(12);
        const QByteArray l_Wav1 = QuorinTest::wavBytes(10);
        const QByteArray l_Wav2 = QuorinTest::wavBytes(20);
        // The costumes get images 0, 1, 2 and 0. The second and third have no md5 text, so the
        // third gets an entry of its own although its bytes equal those of the first. The first
        // sound has the same md5 text as the first image and still starts at 0 in its own table.
        std::unique_ptr<ScratchStage> l_pStage = mediaStage(
            {costume(l_Png1, QStringLiteral("same")), costume(l_Png2, QString()), costume(l_Png1, QString()),
             costume(l_Png1, QStringLiteral("same"))},
            {sound(l_Wav1, QStringLiteral("same")), sound(l_Wav2, QString()), sound(l_Wav1, QString())});
        QVERIFY(save(l_pStage.get(), l_Path));
        // The stage has no pen layer: it takes no entry.
        QCOMPARE(entryNamesOf(l_Path), QStringList({"project.json", "0.png", "1.png", "2.png", "0.wav", "1.wav",
                                                    "2.wav"}));

        std::unique_ptr<ScratchStage> l_pRead = open(l_Path);
        QVERIFY(l_pRead);
        const ScratchSprite* l_pSprite = l_pRead->m_sprites.at(0);
        QCOMPARE(l_pSprite->m_costumes.at(0).baseLayerID, 0);
        QCOMPARE(l_pSprite->m_costumes.at(3).baseLayerID, 0);
        const QList<QByteArray> l_Images{l_Png1, l_Png2, l_Png1, l_Png1};
        for (int i = 0; i < l_Images.size(); ++i)
            QCOMPARE(l_pSprite->m_costumes.at(i).baseLayerData, l_Images.at(i));
        const QList<QByteArray> l_SoundBytes{l_Wav1, l_Wav2, l_Wav1};
        for (int i = 0; i < l_SoundBytes.size(); ++i)
            QCOMPARE(l_pSprite->m_sounds.at(i).soundData, l_SoundBytes.at(i));
    }

    // Records that carry the same md5 text but other bytes keep their own bytes: a record whose
    // entry was missing (no bytes) does not take the entry of one with bytes, nor the reverse.
    void sameMd5OtherBytes()
    {
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("md5.sb2"));
        const QByteArray l_Png1 = QuorinTest::pngBytes(11);
        const QByteArray l_Png2 = QuorinTest::pngBytes(12);
        const QByteArray l_Wav = QuorinTest::wavBytes(4);
        const QString l_Same = QStringLiteral("83a9787d4cb6f3b7632b4ddfebf74367.wav");
        // One md5 text stands on records without bytes, with bytes and with other bytes. The empty
        // records come before and after the filled ones, 0 and 2 against 1 and 3 in the sounds, so
        // a wrong match in either direction shows. Sharing by the text alone would mix up their
        // bytes.
        const QList<QByteArray> l_Images{QByteArray(), l_Png1, l_Png2, l_Png1};
        const QList<QByteArray> l_Sounds{QByteArray(), l_Wav, QByteArray(), l_Wav};
        QList<ScratchCostume> l_Costumes;
        for (const QByteArray& l_Bytes : l_Images)
            l_Costumes.append(costume(l_Bytes, QStringLiteral("same.png")));
        QList<ScratchSound> l_SoundRecords;
        for (const QByteArray& l_Bytes : l_Sounds)
            l_SoundRecords.append(sound(l_Bytes, l_Same));
        std::unique_ptr<ScratchStage> l_pStage = mediaStage(l_Costumes, l_SoundRecords);
        QVERIFY(save(l_pStage.get(), l_Path));

        std::unique_ptr<ScratchStage> l_pRead = open(l_Path);
        QVERIFY(l_pRead);
        const ScratchSprite* l_pSprite = l_pRead->m_sprites.at(0);
        for (int i = 0; i < l_Images.size(); ++i)
            QCOMPARE(l_pSprite->m_costumes.at(i).baseLayerData, l_Images.at(i));
        for (int i = 0; i < l_Sounds.size(); ++i)
            QCOMPARE(l_pSprite->m_sounds.at(i).soundData, l_Sounds.at(i));
        // Equal bytes still share one entry.
        QCOMPARE(l_pSprite->m_costumes.at(3).baseLayerID, l_pSprite->m_costumes.at(1).baseLayerID);
        QCOMPARE(l_pSprite->m_sounds.at(3).soundID, l_pSprite->m_sounds.at(1).soundID);
        // Two records without bytes share an id as well, since they agree in both text and bytes.
        QCOMPARE(l_pSprite->m_sounds.at(2).soundID, l_pSprite->m_sounds.at(0).soundID);
        QCOMPARE(l_pSprite->m_sounds.at(3).md5, l_Same);
    }

    // A text layer whose image the file lacked keeps its id, and no image of the save takes
    // that id: opened again, the text layer has no image rather than another costume's.
    void textLayerWithoutImageKeepsItsIdFree()
    {
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("text.sb2"));
        const QByteArray l_Png1 = QuorinTest::pngBytes(11);
        const QByteArray l_Png2 = QuorinTest::pngBytes(12);
        // The stage has no pen layer, so plain counting would give the first costume image 0 and
        // the second image 1, the id that this text layer names. The save has to step over 1 for
        // the second costume.
        ScratchCostume l_WithText = costume(l_Png1, QStringLiteral("a.png"));
        l_WithText.text = QStringLiteral("hello");
        l_WithText.textLayerID = 1;
        l_WithText.textLayerNamed = true;
        l_WithText.textLayerMD5 = QStringLiteral("gone.png");
        std::unique_ptr<ScratchStage> l_pStage = mediaStage({l_WithText, costume(l_Png2, QStringLiteral("b.png"))}, {});
        QVERIFY(save(l_pStage.get(), l_Path));
        QVERIFY(!entryNamesOf(l_Path).contains(QStringLiteral("1.png")));

        std::unique_ptr<ScratchStage> l_pRead = open(l_Path);
        QVERIFY(l_pRead);
        const QList<ScratchCostume>& l_Costumes = l_pRead->m_sprites.at(0)->m_costumes;
        QCOMPARE(l_Costumes.at(0).textLayerID, 1);
        QVERIFY(l_Costumes.at(0).textLayerData.isEmpty());
        QCOMPARE(l_Costumes.at(0).baseLayerData, l_Png1);
        QCOMPARE(l_Costumes.at(1).baseLayerData, l_Png2);
        QVERIFY(l_Costumes.at(1).baseLayerID != 1);
    }

    // Saving keeps the pen layer: the same document saved twice, and a saved document
    // reopened and saved again, still carry it.
    void penLayerKept()
    {
        QuorinTest::SandboxScope l_Dir;
        std::unique_ptr<ScratchStage> l_pStage(QuorinTest::makeSampleStage());
        const QByteArray l_Pen = l_pStage->m_penLayerData;
        QVERIFY(save(l_pStage.get(), l_Dir.filePath(QStringLiteral("first.sb2"))));
        // The stage in memory must be as before, bytes and md5 text, or the second save would have
        // no pen layer to write.
        QCOMPARE(l_pStage->m_penLayerData, l_Pen);
        QCOMPARE(l_pStage->m_penLayerMD5, QStringLiteral("pen.png"));
        QVERIFY(save(l_pStage.get(), l_Dir.filePath(QStringLiteral("second.sb2"))));
        QCOMPARE(fileContents(l_Dir.filePath(QStringLiteral("second.sb2"))).size(),
                 fileContents(l_Dir.filePath(QStringLiteral("first.sb2"))).size());

        std::unique_ptr<ScratchStage> l_pRead = open(l_Dir.filePath(QStringLiteral("second.sb2")));
        QVERIFY(l_pRead);
        QCOMPARE(l_pRead->m_penLayerData, l_Pen);
        // The third file is written from the reopened stage, so it can carry the layer only if
        // reading took in both the bytes and the md5 text.
        QVERIFY(save(l_pRead.get(), l_Dir.filePath(QStringLiteral("third.sb2"))));
        std::unique_ptr<ScratchStage> l_pAgain = open(l_Dir.filePath(QStringLiteral("third.sb2")));
        QCOMPARE(l_pAgain->m_penLayerData, l_Pen);
        QCOMPARE(l_pAgain->m_penLayerMD5, QStringLiteral("pen.png"));
        QCOMPARE(projectJsonOf(l_Dir.filePath(QStringLiteral("third.sb2"))).value(QStringLiteral("penLayerMD5")),
                 QJsonValue(QStringLiteral("pen.png")));
    }

    // A stage record without a pen-layer id takes image 0 as its pen layer when it names one.
    void penLayerWithoutId()
    {
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("pen.sb2"));
        const QByteArray l_Pen = QuorinTest::pngBytes(4);
        QVERIFY(writeFile(l_Path, archiveOf({{"project.json", R"({"children": [], "penLayerMD5": "p.png"})"},
                                              {"0.png", l_Pen}})));
        std::unique_ptr<ScratchStage> l_pRead = open(l_Path);
        QVERIFY(l_pRead);
        // The id stays at -1, the value for a missing one, while the bytes are those of image 0:
        // the md5 text is what makes the reader look there.
        QCOMPARE(l_pRead->m_penLayerID, -1);
        QCOMPARE(l_pRead->m_penLayerData, l_Pen);
    }

    // Images are named by what their bytes are; bytes of no known kind go under ".dat" and
    // come back on the next load.
    void imageKinds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("entry");
        // The length is given because the bytes contain zeros, at which the constructor would
        // otherwise stop. The literal is split after \x10, since the E of Exif is a hexadecimal
        // digit and would be read as part of the escape.
        QByteArray l_Exif("\xFF\xD8\xFF\xE1\x00\x10" "Exif\x00\x00", 12);
        l_Exif += randomBytes(200, 5);
        QTest::newRow("JPEG with Exif") << l_Exif << "1.jpg";
        QTest::newRow("JPEG with JFIF") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + randomBytes(50, 6)
                                        << "1.jpg";
        QTest::newRow("SVG after a byte-order mark") << QByteArray("\xEF\xBB\xBF") + QuorinTest::svgBytes("x")
                                                     << "1.svg";
        QTest::newRow("SVG after white space") << QByteArray("\n  \t") + QuorinTest::svgBytes("x") << "1.svg";
        QTest::newRow("GIF") << QByteArray("GIF89a") + randomBytes(40, 7) << "1.gif";
        QTest::newRow("unknown bytes") << randomBytes(300, 8) << "1.dat";
    }
    void imageKinds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, entry);
        QuorinTest::SandboxScope l_Dir;
        std::unique_ptr<ScratchStage> l_pStage = mediaStage({costume(bytes, QStringLiteral("c.img"))}, {});
        // The pen layer takes image 0, so the costume becomes image 1, as the names in the rows
        // expect.
        l_pStage->m_penLayerData = QuorinTest::pngBytes(1);

        // The second turn saves the stage opened from the first file, so an image must be found
        // again under the name it was written with, .dat included, and then get that name once
        // more.
        for (const QString& l_Name : {QStringLiteral("first.sb2"), QStringLiteral("second.sb2")}) {
            const QString l_Path = l_Dir.filePath(l_Name);
            QVERIFY(save(l_pStage.get(), l_Path));
            QCOMPARE(entryNamesOf(l_Path), QStringList({"project.json", "0.png", entry}));
            l_pStage = open(l_Path);
            QVERIFY(l_pStage);
            QCOMPARE(l_pStage->m_sprites.at(0)->m_costumes.at(0).baseLayerData, bytes);
        }
    }

    // Damaged or foreign files give no project at all, and the reader says why.
    void badFilesGiveNoProject_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("reason");

        std::unique_ptr<ScratchStage> l_pSample(QuorinTest::makeSampleStage());
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("good.sb2"));
        QVERIFY(save(l_pSample.get(), l_Path));
        const QByteArray l_Good = fileContents(l_Path);
        // The sample opens as it is, so a refusal in the rows made from it comes from the damage
        // or from the lowered limit.
        QVERIFY(open(l_Path));

        const auto l_Row = [](const char* p_Name, const QByteArray& p_File, ProjectLoadError::Kind p_Reason) {
            QTest::newRow(p_Name) << p_File << int(p_Reason);
        };
        // clang-format off
        l_Row("empty file",               QByteArray(),                                 ProjectLoadError::EmptyFile);
        l_Row("not a zip",                QByteArray("{\"children\": []}"),             ProjectLoadError::NotAnArchive);
        l_Row("truncated archive",        l_Good.left(l_Good.size() / 2),               ProjectLoadError::DamagedArchive);
        // The end record is 22 bytes long in an archive without a comment, so taking off 10 bytes
        // cuts into it, and the directory cannot be located through it.
        l_Row("directory cut off",        l_Good.left(l_Good.size() - 10),              ProjectLoadError::DamagedArchive);
        // Entry 2 is image 1, a costume.
        l_Row("size claims 4 GiB",        patched(l_Good, 2, 2, 0xFFFFFFF0u),           ProjectLoadError::DamagedArchive);
        l_Row("size claims 300 MiB",      patched(l_Good, 2, 2, 300u * 1024 * 1024),    ProjectLoadError::DamagedArchive);
        // Flipping the lowest bit gives a value that differs from the stored one, whatever that
        // is.
        l_Row("costume with a wrong CRC", patched(l_Good, 2, 0, fieldOf(l_Good, 2, 0) ^ 1u), ProjectLoadError::DamagedArchive);
        l_Row("no project text",          archiveOf({{"0.png", QuorinTest::pngBytes(1)}}), ProjectLoadError::NoProject);
        l_Row("project text no JSON",     archiveOf({{"project.json", "{\"children\": ["}}), ProjectLoadError::DamagedProjectText);
        l_Row("project text an array",    archiveOf({{"project.json", "[{\"children\": []}]"}}), ProjectLoadError::NoProject);
        l_Row("no children",              archiveOf({{"project.json", "{\"objName\": \"Stage\"}"}}), ProjectLoadError::NoProject);
        l_Row("a Scratch 3 project",
              archiveOf({{"project.json", R"({"targets": [{"isStage": true}], "meta": {"semver": "3.0.0"}})"}}),
              ProjectLoadError::Scratch3Project);
        // The file itself is good; badFilesGiveNoProject() recognizes this reason and lowers the
        // limit for the row.
        l_Row("beyond the size limit",    l_Good,                                       ProjectLoadError::TooLarge);
        // clang-format on
        // A sprite written on its own: its record has no "children".
        const QString l_SpritePath = l_Dir.filePath(QStringLiteral("sprite.sb2"));
        // A sprite archive starts with sprite.json in place of project.json and has no pen layer,
        // so the first costume is image 0 here.
        ProjectIO l_SpriteWriter(nullptr, nullptr);
        QVERIFY(l_SpriteWriter.encodeSpriteAsZipFile(l_pSample->m_sprites.at(0), l_SpritePath));
        QCOMPARE(entryNamesOf(l_SpritePath).mid(0, 3), QStringList({"sprite.json", "0.png", "1.svg"}));
        l_Row("only a sprite record", fileContents(l_SpritePath), ProjectLoadError::NoProject);
    }
    void badFilesGiveNoProject()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, reason);
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("bad.sb2"));
        QVERIFY(writeFile(l_Path, file));
        // The limit is one byte under the length of the file for the row that needs it. The other
        // rows pass 0 and must still reach their own reasons.
        const QuorinTest::ArchiveLimit l_Limit(reason == ProjectLoadError::TooLarge ? file.size() - 1 : 0);
        ProjectIO l_Reader(nullptr, nullptr);
        // The reader is held here and not made by open(), because loadError() is asked after the
        // refusal.
        QVERIFY(!l_Reader.decodeProjectFromZipFile(l_Path));
        QCOMPARE(int(l_Reader.loadError().kind), reason);
        QCOMPARE(fileContents(l_Path), file);
    }

    // A file that cannot be read is refused in the system's words.
    void unreadableFileSaysWhy()
    {
        QuorinTest::SandboxScope l_Dir;
        ProjectIO l_Reader(nullptr, nullptr);
        // The path is the sandbox folder itself. Reading a folder as a file fails for root as
        // well, which taking away permissions would not bring about.
        QVERIFY(!l_Reader.decodeProjectFromZipFile(l_Dir.path()));
        QCOMPARE(int(l_Reader.loadError().kind), int(ProjectLoadError::CannotRead));
        QVERIFY(!l_Reader.loadError().systemWords.isEmpty());
    }

    void missingFileGivesNoProject()
    {
        QVERIFY(!open(QStringLiteral("/nonexistent/project.sb2")));
        QVERIFY(!open(QString()));
    }

    // A save that cannot be carried out reports failure and leaves what was at the path.
    void unwritableDestination_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("folder is a regular file") << "plain.txt/project.sb2";
        QTest::newRow("missing folder") << "missing/project.sb2";
        QTest::newRow("destination is a folder") << "folder";
        QTest::newRow("no path") << "";
    }
    void unwritableDestination()
    {
        QFETCH(QString, destination);
        QuorinTest::SandboxScope l_Dir;
        QVERIFY(writeFile(l_Dir.filePath(QStringLiteral("plain.txt")), "not a folder"));
        // The inner folder makes the destination folder non-empty, so that a save which cleared
        // the way for its own file would be noticed below.
        QVERIFY(QDir(l_Dir.path()).mkpath(QStringLiteral("folder/inner")));
        std::unique_ptr<ScratchStage> l_pStage(QuorinTest::makeSampleStage());
        const QByteArray l_Pen = l_pStage->m_penLayerData;

        // An empty destination is passed on as no path at all: joined to the sandbox path it would
        // name the sandbox folder itself.
        QVERIFY(!save(l_pStage.get(), destination.isEmpty() ? QString() : l_Dir.filePath(destination)));
        QCOMPARE(fileContents(l_Dir.filePath(QStringLiteral("plain.txt"))), QByteArray("not a folder"));
        QVERIFY(QFileInfo(l_Dir.filePath(QStringLiteral("folder/inner"))).isDir());
        QVERIFY(!QFileInfo::exists(l_Dir.filePath(QStringLiteral("missing"))));
        // Nothing else appeared (the log folder holds the failure's record).
        QStringList l_Entries = QDir(l_Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        l_Entries.removeOne(QStringLiteral("log"));
        QCOMPARE(l_Entries, QStringList({"folder", "plain.txt"}));
        // A failed save must leave the stage fit for another attempt, pen layer included.
        QCOMPARE(l_pStage->m_penLayerData, l_Pen);
    }

    // A save onto a full disk (here: the file size limit of the process, which binds root too)
    // reports failure, and the file saved before stays whole: a small archive, which fails only
    // when it is flushed, as well as a large one, which fails while it is written.
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("addedBytes"); // random bytes of a costume added before the save
        QTest::addColumn<int>("room");       // bytes the new file may grow to
        // With room 0 the new file may not take a single byte; with 100000 a part of the 400000
        // added bytes gets through before the limit is met.
        QTest::newRow("small project, disk filled to the last byte") << 100 << 0;
        QTest::newRow("large project, part fits") << 400000 << 100000;
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(int, addedBytes);
        QFETCH(int, room);
        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("project.sb2"));
        std::unique_ptr<ScratchStage> l_pStage(QuorinTest::makeSampleStage());
        QVERIFY(save(l_pStage.get(), l_Path));
        const QByteArray l_Old = fileContents(l_Path);

        // Random bytes do not deflate.
        l_pStage->m_sprites.at(1)->m_costumes.append(costume(randomBytes(addedBytes, 9), QStringLiteral("big.dat")));
        // The result is carried out of the block and checked after it, so that the size limit no
        // longer applies when the test reports it or works with files again.
        bool l_Saved2 = true;
        {
            QuorinTest::FileSizeLimit l_Limit{rlim_t(room)};
            l_Saved2 = save(l_pStage.get(), l_Path);
        }

        QVERIFY(!l_Saved2);
        QCOMPARE(fileContents(l_Path), l_Old);
        QCOMPARE(QDir(l_Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("project.sb2")});
        std::unique_ptr<ScratchStage> l_pRead = open(l_Path);
        QVERIFY(l_pRead);
        // The second sprite has one costume, without the added one, so the file is the first save
        // and not a mixture of the two.
        QCOMPARE(l_pRead->m_sprites.at(1)->m_costumes.size(), 1);

        // Without the limit the same save succeeds.
        QVERIFY(save(l_pStage.get(), l_Path));
        // Now both costumes are there, which shows that the limit and not the stage made the save
        // fail.
        QCOMPARE(open(l_Path)->m_sprites.at(1)->m_costumes.size(), 2);
    }

    // The built-in empty project: one sprite without scripts, a backdrop and a pen layer.
    void emptyProject()
    {
        std::unique_ptr<ScratchStage> l_pStage = open(QStringLiteral(":/res/empty_project.sb2"));
        QVERIFY(l_pStage);
        QCOMPARE(l_pStage->m_sprites.size(), 1);
        ScratchSprite* l_pSprite = l_pStage->m_sprites.first();
        QVERIFY(l_pSprite->scripts().isEmpty());
        QCOMPARE(l_pSprite->m_costumes.size(), 1);
        // The kinds are judged from the bytes, not from the names in the archive: an SVG costume,
        // a PNG backdrop and a PNG pen layer.
        QCOMPARE(ScratchCostume::fileExtension(l_pSprite->m_costumes.first().baseLayerData), QStringLiteral(".svg"));
        QCOMPARE(l_pStage->m_costumes.size(), 1);
        QCOMPARE(ScratchCostume::fileExtension(l_pStage->m_costumes.first().baseLayerData), QStringLiteral(".png"));
        QCOMPARE(ScratchCostume::fileExtension(l_pStage->m_penLayerData), QStringLiteral(".png"));
        QCOMPARE(l_pStage->m_quorin.robotType, 27);
        QCOMPARE(l_pStage->m_quorin.fileVersion, g_currentFileVer);

        QuorinTest::SandboxScope l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("scratch_1.sb2"));
        QVERIFY(save(l_pStage.get(), l_Path));
        QCOMPARE(projectContent(open(l_Path).get()), projectContent(l_pStage.get()));
    }

    // Files of other Scratch 2.0 tools open or are refused whole; what opens holds what the
    // file holds and keeps it through a save and a reopen.
    void otherToolsFiles_data()
    {
        QTest::addColumn<QString>("path");
        const QDir l_Folder(QuorinTest::fixturesDir() + QStringLiteral("/sb2"));
        const QStringList l_Files = l_Folder.entryList({QStringLiteral("*.sb2")}, QDir::Files, QDir::Name);
        // A missing folder would give an empty list and no rows; the least number turns that into
        // a failure.
        QVERIFY(l_Files.size() >= 25);
        for (const QString& l_File : l_Files)
            QTest::newRow(qPrintable(l_File)) << l_Folder.filePath(l_File);
    }
    void otherToolsFiles()
    {
        QFETCH(QString, path);
        std::unique_ptr<ScratchStage> l_pStage = open(path);
        if (!l_pStage) {
            // Refused whole: the archive itself must be unreadable then.
            QList<ZipIO::FileEntry> l_Entries;
            // An archive that ZipIO can read but open() refuses fails here, so a readable fixture
            // may not be turned away for its contents.
            QVERIFY(!ZipIO::read(path, l_Entries));
            return;
        }

        // What the file holds is in the model.
        const QJsonObject l_Original = projectJsonOf(path);
        const QMap<QPair<int, int>, QByteArray> l_Media = mediaOf(path);
        const QList<QJsonObject> l_Records = objectRecords(l_Original);
        const QList<ScratchObj*> l_Objects = l_pStage->allObjects();
        // Records and objects are compared index by index below, which rests on equal numbers and
        // on the same order, the sprites first and the stage last.
        QCOMPARE(l_Objects.size(), l_Records.size());
        for (int i = 0; i < l_Objects.size(); ++i) {
            ScratchObj* l_pObject = l_Objects.at(i);
            const QJsonObject& l_Record = l_Records.at(i);
            QCOMPARE(l_pObject->m_objName, l_Record.value(QStringLiteral("objName")).toString());

            int l_Scripts = 0;
            // A script is an array with its stack at element 2. One with an empty stack is not
            // counted, because the model is expected to have no script for it.
            for (const QJsonValue& l_Script : l_Record.value(QStringLiteral("scripts")).toArray())
                l_Scripts += l_Script.toArray().at(2).toArray().isEmpty() ? 0 : 1;
            QCOMPARE(l_pObject->scripts().size(), l_Scripts);

            const QJsonArray l_Variables = l_Record.value(QStringLiteral("variables")).toArray();
            QCOMPARE(l_pObject->m_variables.size(), l_Variables.size());
            for (int v = 0; v < l_Variables.size(); ++v) {
                QJsonObject l_Written;
                l_pObject->m_variables.at(v)->writeJSON(l_Written);
                QCOMPARE(l_Written.value(QStringLiteral("name")), l_Variables.at(v)[QStringLiteral("name")]);
                QCOMPARE(l_Written.value(QStringLiteral("value")), l_Variables.at(v)[QStringLiteral("value")]);
            }
            const QJsonArray l_Lists = l_Record.value(QStringLiteral("lists")).toArray();
            QCOMPARE(l_pObject->m_lists.size(), l_Lists.size());
            for (int l = 0; l < l_Lists.size(); ++l) {
                QJsonObject l_Written;
                l_pObject->m_lists.at(l)->writeJSON(l_Written);
                // Goes through the members that the file has, so a member that the program adds is
                // no failure.
                for (const QString& l_Key : l_Lists.at(l).toObject().keys())
                    QCOMPARE(l_Written.value(l_Key), l_Lists.at(l)[l_Key]);
            }
            const QJsonArray l_Comments = l_Record.value(QStringLiteral("scriptComments")).toArray();
            QCOMPARE(l_pObject->m_comments.size(), l_Comments.size());
            for (int c = 0; c < l_Comments.size(); ++c) {
                QJsonArray l_Expected = l_Comments.at(c).toArray();
                // The first four elements are cut to whole numbers, toward zero and not rounded:
                // 10.7 becomes 10 and -3.5 becomes -3.
                for (int v = 0; v < 4; ++v)
                    l_Expected[v] = std::trunc(l_Expected.at(v).toDouble());
                // A comment with false at element 4 and 19 at element 3 comes back with 200 there,
                // so the expected record is changed in the same way before the comparison.
                if (!l_Expected.at(4).toBool() && l_Expected.at(3).toDouble() == 19)
                    l_Expected[3] = 200;
                QCOMPARE(l_pObject->m_comments.at(c)->toJsonArray(), l_Expected);
            }
            const QJsonArray l_Costumes = l_Record.value(QStringLiteral("costumes")).toArray();
            QCOMPARE(l_pObject->m_costumes.size(), l_Costumes.size());
            for (int c = 0; c < l_Costumes.size(); ++c) {
                const ScratchCostume& l_Costume = l_pObject->m_costumes.at(c);
                const QJsonObject l_CostumeRecord = l_Costumes.at(c).toObject();
                QCOMPARE(l_Costume.costumeName, l_CostumeRecord.value(QStringLiteral("costumeName")).toString());
                QCOMPARE(l_Costume.rotationCenterX, l_CostumeRecord.value(QStringLiteral("rotationCenterX")).toDouble());
                // value() gives empty bytes for an id that has no entry in the archive, so a
                // costume whose image is missing has to be empty in the model too.
                QCOMPARE(l_Costume.baseLayerData,
                         l_Media.value({Sb2EntryName::Image, l_CostumeRecord.value(QStringLiteral("baseLayerID")).toInt()}));
            }
            const QJsonArray l_Sounds = l_Record.value(QStringLiteral("sounds")).toArray();
            QCOMPARE(l_pObject->m_sounds.size(), l_Sounds.size());
            for (int s = 0; s < l_Sounds.size(); ++s) {
                QCOMPARE(l_pObject->m_sounds.at(s).soundName, l_Sounds.at(s)[QStringLiteral("soundName")].toString());
                QCOMPARE(l_pObject->m_sounds.at(s).soundData,
                         l_Media.value({Sb2EntryName::Sound, l_Sounds.at(s)[QStringLiteral("soundID")].toInt()}));
            }
            // Fractional positions, scales and directions as they stand in the file.
            if (auto* l_pSprite = qobject_cast<ScratchSprite*>(l_pObject)) {
                QCOMPARE(l_pSprite->m_scratchX, l_Record.value(QStringLiteral("scratchX")).toDouble());
                QCOMPARE(l_pSprite->m_scratchY, l_Record.value(QStringLiteral("scratchY")).toDouble());
                QCOMPARE(l_pSprite->m_scale, l_Record.value(QStringLiteral("scale")).toDouble());
                QCOMPARE(l_pSprite->m_direction, l_Record.value(QStringLiteral("direction")).toDouble());
            }
        }

        // And it survives a save and a reopen.
        QuorinTest::SandboxScope l_Dir;
        const QString l_Saved = l_Dir.filePath(QStringLiteral("saved.sb2"));
        // Taken before the save and after the checks above have called scripts() on each object,
        // so this round trip covers built scripts.
        const QJsonObject l_Content = projectContent(l_pStage.get());
        QVERIFY(save(l_pStage.get(), l_Saved));
        std::unique_ptr<ScratchStage> l_pRead = open(l_Saved);
        QVERIFY(l_pRead);
        QCOMPARE(projectContent(l_pRead.get()), l_Content);
        // Nothing of the file's scripts is lost on the way into the current array form.
        const QList<QJsonObject> l_SavedRecords = objectRecords(projectJsonOf(l_Saved));
        QCOMPARE(l_SavedRecords.size(), l_Records.size());
        // The scripts are not compared for equality, because a save may nest arguments that the
        // file has flat. The file's scripts go in first and the saved ones second, and an empty
        // list means that nothing of the first is missing from the second.
        for (int i = 0; i < l_Records.size(); ++i)
            QCOMPARE(QuorinTest::missingLeaves(l_Records.at(i).value(QStringLiteral("scripts")),
                                               l_SavedRecords.at(i).value(QStringLiteral("scripts"))),
                     QStringList());
        // Reached when the file opened and the checks above passed, since a failed check or a
        // refused archive returns earlier. cleanupTestCase() relies on that.
        ++m_opened;
    }

    // Compiling whole projects is not offered: nothing is written, and the answer says so.
    void projectAsProgramWritesNothing()
    {
        QTemporaryDir l_Dir;
        const QString l_Path = l_Dir.filePath(QStringLiteral("control.sb2"));
        QVERIFY(QFile::copy(QuorinTest::fixturesDir() + QStringLiteral("/sb2/control.sb2"), l_Path));
        const QByteArray l_Before = fileContents(l_Path);
        ProjectIO l_IO(nullptr, nullptr);
        // The answer is the same for a project that exists and for one that does not, and neither
        // call may add a file to the folder.
        QVERIFY(!l_IO.encodeProjectAsBin(l_Path));
        QVERIFY(!l_IO.encodeProjectAsBin(l_Dir.filePath(QStringLiteral("missing.sb2"))));
        QCOMPARE(QDir(l_Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("control.sb2")});
        QCOMPARE(fileContents(l_Path), l_Before);
    }

    void cleanupTestCase()
    {
        // Runs after the last case. At least 20 files must have opened, so that refusals, which
        // otherToolsFiles() accepts for unreadable archives, cannot leave it with little to test.
        // The count is reached when otherToolsFiles() has run with its rows.
        QVERIFY(m_opened >= 20);
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    int m_opened = 0;
};

QUORIN_TEST_MAIN(TestProjectIO)
#include "tst_projectio.moc"

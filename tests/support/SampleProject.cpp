/*
 * Builds a sample project in memory and gives tests the means to compare projects before and after
 * a save. The media makers produce the same bytes for the same argument, so the content can be
 * compared by digest. projectContent() reduces a stage and its objects to plain JSON without the
 * media ids, while valueAt(), writtenForm() and missingLeaves() look into such JSON or into the
 * text of a saved file. The archive helpers read files through ZipIO and set its limit, which is
 * shared by the whole process.
 */
#include "SampleProject.h"

#include "blocks/Block.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/Specs.h"
#include "blocks/ScratchComment.h"
#include "blocks/BlockIO.h"
#include "project/ListWatcher.h"
#include "project/Sb2EntryName.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "project/ZipIO.h"
#include "project/Variable.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

namespace QuorinTest {

// The seed picks the hue and the place of a black square, so different small seeds give different
// images: seed 1 has hue 47 and the square at x = 1, seed 3 has hue 141 and x = 3. The square
// starts at x = 19 at most and is 4 wide, so it stays inside the 24 pixels.
QByteArray pngBytes(int p_Seed)
{
    QImage l_Image(24, 16, QImage::Format_ARGB32);
    l_Image.fill(QColor::fromHsv((p_Seed * 47) % 360, 200, 220));
    QPainter l_Painter(&l_Image);
    l_Painter.fillRect(p_Seed % 20, 2, 4, 4, Qt::black);
    // The painter has to let go of the image before it is written out.
    l_Painter.end();
    QByteArray l_Bytes;
    QBuffer l_Buffer(&l_Bytes);
    l_Buffer.open(QIODevice::WriteOnly);
    l_Image.save(&l_Buffer, "PNG");
    return l_Bytes;
}

QByteArray svgBytes(const QString& p_Label)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                          "<rect width=\"40\" height=\"30\" fill=\"#4a90d9\"/><text x=\"4\" y=\"20\">%1</text></svg>")
        .arg(p_Label)
        .toUtf8();
}

// Writes a complete WAV file by hand: PCM, one channel, 22050 samples a second, 16 bits each,
// hence 44100 bytes a second and 2 bytes a frame. For 300 samples the data chunk holds 600 bytes
// and the RIFF size field says 636, which leaves out the eight bytes of "RIFF" and the size
// itself.
QByteArray wavBytes(int p_Samples)
{
    auto l_Le32 = [](quint32 p_Value) {
        QByteArray l_Bytes(4, '\0');
        qToLittleEndian(p_Value, l_Bytes.data());
        return l_Bytes;
    };
    auto l_Le16 = [](quint16 p_Value) {
        QByteArray l_Bytes(2, '\0');
        qToLittleEndian(p_Value, l_Bytes.data());
        return l_Bytes;
    };
    QByteArray l_Samples(p_Samples * 2, '\0');
    // A sawtooth that repeats every 50 samples, from -15000 up to 49 * 600 - 15000 = 14400, which
    // stays within 16 bits.
    for (int i = 0; i < p_Samples; ++i)
        qToLittleEndian(qint16((i % 50) * 600 - 15000), l_Samples.data() + 2 * i);
    QByteArray l_Format = l_Le16(1) + l_Le16(1) + l_Le32(22050) + l_Le32(44100) + l_Le16(2) + l_Le16(16);
    QByteArray l_Body = QByteArray("WAVE") + "fmt " + l_Le32(quint32(l_Format.size())) + l_Format + "data"
        + l_Le32(quint32(l_Samples.size())) + l_Samples;
    return QByteArray("RIFF") + l_Le32(quint32(l_Body.size())) + l_Body;
}

QByteArray mp3Bytes(int p_Seed)
{
    // A generator with a fixed seed gives the same bytes on every call, which the comparison by
    // digest depends on.
    QRandomGenerator l_Random{quint32(p_Seed)};
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end.
    QByteArray l_Bytes("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
    for (int i = 0; i < 600; ++i)
        l_Bytes.append(char(l_Random.bounded(256)));
    return l_Bytes;
}

namespace {

// Empty data has a digest too, so a costume without a text layer still gets a fixed value, and a
// layer that appears or vanishes shows up as a difference.
QString digest(const QByteArray& p_Bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(p_Bytes, QCryptographicHash::Sha1).toHex());
}

QJsonArray parseArray(const char* p_Json)
{
    return QJsonDocument::fromJson(QByteArray(p_Json)).array();
}

// The text must yield a block, as the position is set on the result at once. The numbers of the
// script's place belong to the top block only.
Block* stackAt(const char* p_Json, double p_X, double p_Y)
{
    QJsonArray l_Stack = parseArray(p_Json);
    Block* l_pTop = BlockIO::arrayToStack(l_Stack, g_currentFileVer, false);
    l_pTop->setPos(p_X, p_Y);
    return l_pTop;
}

// The MD5 field takes whatever name the caller gives; it is not worked out from the bytes.
// Costumes meant to share an image therefore need both the same bytes and the same name.
ScratchCostume costume(const QString& p_Name, const QByteArray& p_Bytes, const QString& p_MD5, double p_CenterX,
                       double p_CenterY)
{
    ScratchCostume l_Costume;
    l_Costume.costumeName = p_Name;
    l_Costume.baseLayerData = p_Bytes;
    l_Costume.baseLayerMD5 = p_MD5;
    l_Costume.bitmapResolution = 2;
    l_Costume.rotationCenterX = p_CenterX;
    l_Costume.rotationCenterY = p_CenterY;
    return l_Costume;
}

// The sample count is taken as given and not measured from the data, so for WAV bytes the caller
// passes the number given to wavBytes().
ScratchSound sound(const QString& p_Name, const QByteArray& p_Bytes, const QString& p_MD5, int p_Samples)
{
    ScratchSound l_Sound;
    l_Sound.soundName = p_Name;
    l_Sound.soundData = p_Bytes;
    l_Sound.md5 = p_MD5;
    l_Sound.sampleCount = p_Samples;
    l_Sound.rate = 22050;
    l_Sound.format = QStringLiteral("");
    return l_Sound;
}

// Sets only the link from the list to its owner; the caller still has to append the list to that
// owner's m_lists.
ListWatcher* list(ScratchObj* p_pOwner, const QString& p_Name, const QList<QVariant>& p_Contents, QRect p_Geometry)
{
    auto* l_pList = new ListWatcher();
    l_pList->m_listName = p_Name;
    l_pList->m_contents = p_Contents;
    l_pList->m_geometry = p_Geometry;
    l_pList->m_visible = true;
    l_pList->m_pOwner = p_pOwner;
    return l_pList;
}

// A block id of -1 is passed for a note that belongs to no block.
ScratchComment* comment(const QString& p_Text, double p_X, double p_Y, bool p_Open, int p_BlockID)
{
    auto* l_pComment = new ScratchComment(p_Text, p_Open, 180, p_BlockID);
    l_pComment->m_text = p_Text;
    l_pComment->setPos(p_X, p_Y);
    return l_pComment;
}

} // namespace

// The caller gets the stage and, through it, the sprites, variables and lists made here with new.
// Tests that look for fixed values, such as the tempo of 72 or the names, depend on what is set
// here.
ScratchStage* makeSampleStage()
{
    auto* l_pStage = new ScratchStage();
    l_pStage->m_objName = QStringLiteral("Stage");
    l_pStage->m_quorin.robotType = 27;
    l_pStage->m_tempoBPM = 72;
    l_pStage->m_videoAlpha = 0.25;
    l_pStage->m_info.userAgent = QStringLiteral("tests");
    // Has to agree with the two sprites put into m_sprites at the end.
    l_pStage->m_info.spriteCount = 2;
    l_pStage->m_penLayerData = pngBytes(1);
    l_pStage->m_penLayerMD5 = QStringLiteral("pen.png");
    l_pStage->m_variables.append(new Interpreter::Variable(QStringLiteral("score"), 3.0));
    l_pStage->m_variables.last()->isPersistent = true;
    l_pStage->m_variables.append(new Interpreter::Variable(QStringLiteral("名字"), QStringLiteral("Ana")));
    // A text, a real number and an empty text side by side: a change of type or a dropped empty
    // element alters the list.
    l_pStage->m_lists.append(list(l_pStage, QStringLiteral("items"), {QStringLiteral("a"), 2.5, QStringLiteral("")},
                                  QRect(5, 6, 102, 202)));
    l_pStage->m_rawWatchers.append(QJsonObject{{QStringLiteral("target"), QStringLiteral("Stage")},
                                               {QStringLiteral("cmd"), QStringLiteral("getVar:")},
                                               {QStringLiteral("param"), QStringLiteral("score")},
                                               {QStringLiteral("sliderMin"), 0},
                                               {QStringLiteral("sliderMax"), 100}});
    ScratchCostume l_Backdrop = costume(QStringLiteral("backdrop1"), svgBytes(QStringLiteral("stage")),
                                        QStringLiteral("backdrop.svg"), 240, 180);
    l_Backdrop.text = QStringLiteral("Hello");
    l_Backdrop.textRect = {10, 20, 30, 40};
    l_Backdrop.textColor = 0x102030;
    l_Backdrop.fontName = QStringLiteral("Helvetica");
    l_Backdrop.fontSize = 18;
    l_Backdrop.textLayerData = pngBytes(2);
    l_Backdrop.textLayerMD5 = QStringLiteral("text.png");
    l_pStage->m_costumes.append(l_Backdrop);
    l_pStage->m_sounds.append(sound(QStringLiteral("pop"), wavBytes(300), QStringLiteral("pop.wav"), 300));
    l_pStage->scripts().append(stackAt(R"([["whenGreenFlag",[[]]],["setVar:to:",[["score","0"]]]])", 20, 30));

    auto* l_pRobot = new ScratchSprite();
    l_pRobot->m_objName = QStringLiteral("机器人");
    l_pRobot->m_scratchX = 12.5;
    l_pRobot->m_scratchY = -30;
    l_pRobot->m_scale = 0.75;
    l_pRobot->m_direction = 45.5;
    l_pRobot->m_isDraggable = true;
    l_pRobot->m_indexInLibrary = 1;
    l_pRobot->m_spriteInfo = QJsonObject{{QStringLiteral("note"), QStringLiteral("kept")}};
    // Index 1 is the second costume appended below, "b", so the order of those appends matters.
    l_pRobot->m_currentCostumeIndex = 1;
    l_pRobot->m_variables.append(new Interpreter::Variable(QStringLiteral("speed"), QStringLiteral("fast")));
    l_pRobot->m_lists.append(list(l_pRobot, QStringLiteral("steps"), {1.0, 2.0}, QRect(-3, 4, 0, 0)));
    l_pRobot->m_costumes.append(costume(QStringLiteral("a"), pngBytes(3), QStringLiteral("a.png"), 47.5, 12));
    l_pRobot->m_costumes.append(costume(QStringLiteral("b"), svgBytes(QStringLiteral("b")), QStringLiteral("b.svg"), 8, 9));
    // Shares its image with the first costume.
    l_pRobot->m_costumes.append(costume(QStringLiteral("a again"), pngBytes(3), QStringLiteral("a.png"), 1, 2));
    l_pRobot->m_sounds.append(sound(QStringLiteral("beep"), mp3Bytes(4), QStringLiteral("beep.mp3"), 1000));
    // Same bytes and same name as the stage's sound, so one medium is used by two objects.
    l_pRobot->m_sounds.append(sound(QStringLiteral("pop"), wavBytes(300), QStringLiteral("pop.wav"), 300));
    // Each block holds its slots in grouped arrays after the selector, and the bodies of loops and
    // branches follow as arrays of blocks. The empty array that ends doIfElse is an else branch
    // without blocks.
    l_pRobot->scripts().append(stackAt(R"([
        ["whenGreenFlag", [[]]],
        ["doRepeat", [["10"]], [
            ["forward:", [[["+", [["2", ["readVariable", "score"]]]]]]],
            ["turnRight:", [["15"]]]]],
        ["doIfElse", [[["<", [[["readVariable", "score"], "5"]]]]], [["say:", [["hi"]]]], []],
        ["t5_startSmallMotor:", [["A", "30"], ["C", "-50"]]]
    ])", 157.5, 106));
    // A second, separate stack on the same sprite, with its own position.
    l_pRobot->scripts().append(stackAt(R"([["append:toList:", [["thing", "steps"]]]])", 400, 80));
    l_pRobot->m_comments.append(comment(QStringLiteral("loops ten times"), 276, 119, true, 2));
    l_pRobot->m_comments.append(comment(QStringLiteral("free note"), 547, 111, false, -1));

    auto* l_pHelper = new ScratchSprite();
    l_pHelper->m_objName = QStringLiteral("Helper");
    l_pHelper->m_costumes.append(costume(QStringLiteral("h"), pngBytes(5), QStringLiteral("h.png"), 0, 0));

    l_pStage->m_sprites = {l_pRobot, l_pHelper};
    return l_pStage;
}

QJsonObject projectContent(ScratchStage* p_pStage)
{
    QJsonArray l_Objects;
    for (ScratchObj* l_pObject : p_pStage->allObjects()) {
        // Called for its effect: the stacks are built before the object is written, so each object
        // is compared in the same state.
        l_pObject->scripts();
        QJsonObject l_Content;
        l_pObject->writeJSON(l_Content);
        // Every object gets an entry of its own in the result, so the nested copy would only
        // repeat it.
        l_Content.remove(QStringLiteral("children"));

        // Media by content; the ids are the save's business.
        QJsonArray l_Costumes;
        for (const ScratchCostume& l_Costume : qAsConst(l_pObject->m_costumes)) {
            QJsonObject l_Record;
            l_Costume.writeJSON(l_Record);
            l_Record.remove(QStringLiteral("baseLayerID"));
            l_Record.remove(QStringLiteral("textLayerID"));
            l_Record.insert(QStringLiteral("base bytes"), digest(l_Costume.baseLayerData));
            l_Record.insert(QStringLiteral("text bytes"), digest(l_Costume.textLayerData));
            l_Costumes.append(l_Record);
        }
        // Replaces the costume records that writeJSON() may have put under this key by the ones
        // without ids.
        l_Content.insert(QStringLiteral("costumes"), l_Costumes);
        QJsonArray l_Sounds;
        for (const ScratchSound& l_Sound : qAsConst(l_pObject->m_sounds)) {
            QJsonObject l_Record;
            l_Sound.writeJSON(l_Record);
            l_Record.remove(QStringLiteral("soundID"));
            l_Record.insert(QStringLiteral("bytes"), digest(l_Sound.soundData));
            l_Sounds.append(l_Record);
        }
        l_Content.insert(QStringLiteral("sounds"), l_Sounds);
        l_Content.remove(QStringLiteral("penLayerID"));
        // The pen layer and the raw watchers are read from the stage's own members, so only the
        // stage's entry has them.
        if (l_pObject == p_pStage) {
            l_Content.insert(QStringLiteral("pen bytes"), digest(p_pStage->m_penLayerData));
            l_Content.insert(QStringLiteral("raw watchers"), p_pStage->m_rawWatchers);
        }
        l_Objects.append(l_Content);
    }
    return QJsonObject{{QStringLiteral("objects"), l_Objects}};
}

namespace {
// Walks arrays to any depth and adds one tagged text per leaf. The tag keeps types apart: the text
// "5" becomes "s:5" and the number 5 becomes "n:5". Null and objects add nothing.
void collectLeaves(const QJsonValue& p_Value, QStringList& p_Leaves)
{
    if (p_Value.isArray()) {
        for (const QJsonValue& l_Entry : p_Value.toArray())
            collectLeaves(l_Entry, p_Leaves);
    } else if (p_Value.isString()) {
        p_Leaves.append(QStringLiteral("s:") + p_Value.toString());
    } else if (p_Value.isDouble()) {
        // 17 significant digits are enough to tell any two different doubles apart.
        p_Leaves.append(QStringLiteral("n:") + QString::number(p_Value.toDouble(), 'g', 17));
    } else if (p_Value.isBool()) {
        p_Leaves.append(p_Value.toBool() ? QStringLiteral("b:true") : QStringLiteral("b:false"));
    }
}
} // namespace

QStringList missingLeaves(const QJsonValue& p_Input, const QJsonValue& p_Output)
{
    QStringList l_Wanted;
    QStringList l_Present;
    collectLeaves(p_Input, l_Wanted);
    collectLeaves(p_Output, l_Present);
    QStringList l_Missing;
    for (const QString& l_Leaf : qAsConst(l_Wanted)) {
        // Each match is used up, which makes the count matter: for ["a","a"] against ["a"] the
        // second "a" finds nothing and "s:a" is reported.
        if (!l_Present.removeOne(l_Leaf))
            l_Missing.append(l_Leaf);
    }
    return l_Missing;
}

// Takes one step off its own copy of the path and calls itself with the rest. For the path
// costumes, *, costumeName it fetches the array, then collects the name of each element. "*" on
// something that is not an array gives an empty array.
QJsonValue valueAt(const QJsonValue& p_Value, QStringList p_Path)
{
    if (p_Path.isEmpty())
        return p_Value;
    const QString l_Step = p_Path.takeFirst();
    if (l_Step == QLatin1String("*")) {
        QJsonArray l_Mapped;
        for (const QJsonValue& l_Element : p_Value.toArray()) {
            const QJsonValue l_Found = valueAt(l_Element, p_Path);
            // An element without the value is entered as null, so results keep the positions of
            // the elements they came from.
            l_Mapped.append(l_Found.isUndefined() ? QJsonValue() : l_Found);
        }
        return l_Mapped;
    }
    bool l_IsIndex = false;
    const int l_Index = l_Step.toInt(&l_IsIndex);
    // A step that reads as a number is always an index, so an object key made of digits cannot be
    // reached. A wrong type or an index past the end gives undefined.
    const QJsonValue l_Next = l_IsIndex ? p_Value.toArray().at(l_Index) : p_Value.toObject().value(l_Step);
    return l_Next.isUndefined() ? l_Next : valueAt(l_Next, p_Path);
}

QString writtenForm(const QJsonValue& p_Value)
{
    if (p_Value.isUndefined())
        return QStringLiteral("absent");
    // A JSON document holds only an array or object at its top, so the value is wrapped and the
    // brackets are cut off again: 2.5 is written as "[2.5]" and returned as "2.5".
    QJsonArray l_Wrapper;
    l_Wrapper.append(p_Value);
    return QString::fromUtf8(QJsonDocument(l_Wrapper).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

QByteArray projectTextOf(const QString& p_Path)
{
    QList<ZipIO::FileEntry> l_Entries;
    ZipIO::read(p_Path, l_Entries);
    for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Entries)) {
        // The first entry recognised as project text wins; later ones are not looked at.
        if (Sb2EntryName::parse(l_Entry.name).kind == Sb2EntryName::ProjectText)
            return l_Entry.data;
    }
    return QByteArray();
}

QJsonObject projectJsonOf(const QString& p_Path)
{
    // Text that is empty or does not parse gives an empty object, so a test sees missing keys and
    // no error.
    return QJsonDocument::fromJson(projectTextOf(p_Path)).object();
}

QStringList entryNamesOf(const QString& p_Path)
{
    QList<ZipIO::FileEntry> l_Entries;
    ZipIO::read(p_Path, l_Entries);
    QStringList l_Names;
    for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Entries))
        l_Names.append(l_Entry.name);
    return l_Names;
}

qint64 archiveReadSize(const QString& p_Path)
{
    qint64 l_Total = 0;
    QList<ZipIO::FileEntry> l_Entries;
    if (ZipIO::read(p_Path, l_Entries)) {
        // Names count in UTF-8 bytes, not characters: a name of three Chinese characters counts as
        // nine.
        for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Entries))
            l_Total += ZipIO::entryCost(l_Entry.name.toUtf8().size(), l_Entry.data.size());
    }
    return qMax(l_Total, QFileInfo(p_Path).size());
}

ArchiveLimit::ArchiveLimit(qint64 p_Bytes)
{
    ZipIO::setArchiveLimit(p_Bytes);
}

ArchiveLimit::~ArchiveLimit()
{
    // Passes 0 whatever limit was set before, so two of these should not overlap: the end of the
    // inner one would also end the outer one's limit.
    ZipIO::setArchiveLimit(0);
}

QString tooLargeReason()
{
    // Uses ZipIO's own translation context and the limit in force now, so call it while the
    // ArchiveLimit still lives. A limit of 1572864 bytes is shown as 1.5.
    return ZipIO::tr("项目太大，保存后的文件将超过本程序能打开的 %1 MiB")
        .arg(QString::number(double(ZipIO::archiveLimit()) / (1024 * 1024), 'g', 4));
}

} // namespace QuorinTest

// Writes the built-in empty project: a white backdrop with a clear pen layer and one sprite
// without scripts, made for the default robot model. Usage: make_empty_project <output.sb2>
#include "project/ProjectIO.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QTextStream>

namespace {

constexpr int DefaultRobotType = 27;

// Encodes in memory: the buffer writes into the array that is returned, so the same bytes can be
// stored and then hashed for their name.
QByteArray pngOf(const QImage& p_Image)
{
    QByteArray l_Bytes;
    QBuffer l_Buffer(&l_Bytes);
    l_Buffer.open(QIODevice::WriteOnly);
    p_Image.save(&l_Buffer, "PNG");
    return l_Bytes;
}

// Scratch 2.0 names media by the MD5 digest of their bytes and their extension.
QString md5Name(const QByteArray& p_Bytes, const QString& p_Extension)
{
    // The digest gives 32 lower-case hex digits and the extension brings its own dot, so a PNG
    // gets a name of 36 characters.
    return QString::fromLatin1(QCryptographicHash::hash(p_Bytes, QCryptographicHash::Md5).toHex()) + p_Extension;
}

// Takes the name from the very bytes it stores, so the two agree. The centre is in the picture's
// own pixels: 240, 180 is the middle of the 480 by 360 backdrop, and 32, 32 that of the 64 by 64
// drawing.
ScratchCostume costume(const QString& p_Name, const QByteArray& p_Bytes, const QString& p_Extension, double p_CenterX,
                       double p_CenterY)
{
    ScratchCostume l_Costume;
    l_Costume.costumeName = p_Name;
    l_Costume.baseLayerData = p_Bytes;
    l_Costume.baseLayerMD5 = md5Name(p_Bytes, p_Extension);
    l_Costume.bitmapResolution = 1;
    l_Costume.rotationCenterX = p_CenterX;
    l_Costume.rotationCenterY = p_CenterY;
    return l_Costume;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication l_App(argc, argv);
    QTextStream l_Err(stderr);
    // Wrong usage ends with 2, a failed write with 1, so a build script can tell them apart.
    if (argc != 2) {
        l_Err << "usage: make_empty_project <output.sb2>\n";
        return 2;
    }

    ScratchStage l_Stage;
    l_Stage.m_objName = QStringLiteral("Stage");
    l_Stage.m_quorin.robotType = DefaultRobotType;

    QImage l_Backdrop(480, 360, QImage::Format_RGB32);
    l_Backdrop.fill(Qt::white);
    l_Stage.m_costumes.append(costume(QStringLiteral("backdrop1"), pngOf(l_Backdrop), QStringLiteral(".png"), 240, 180));

    // This format has an alpha channel, which the clear layer needs and the backdrop does without.
    // A new QImage holds undefined pixels, so both are filled before they are encoded.
    QImage l_Pen(480, 360, QImage::Format_ARGB32);
    l_Pen.fill(Qt::transparent);
    l_Stage.m_penLayerData = pngOf(l_Pen);
    l_Stage.m_penLayerMD5 = md5Name(l_Stage.m_penLayerData, QStringLiteral(".png"));

    auto* l_pSprite = new ScratchSprite();
    l_pSprite->m_objName = QStringLiteral("Sprite1");
    l_pSprite->m_indexInLibrary = 1;
    const QByteArray l_Svg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
        "<rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" rx=\"12\" fill=\"#25bdfc\" stroke=\"#1483b0\" "
        "stroke-width=\"4\"/></svg>");
    l_pSprite->m_costumes.append(costume(QStringLiteral("costume1"), l_Svg, QStringLiteral(".svg"), 32, 32));
    l_Stage.m_sprites.append(l_pSprite);
    // Set by hand to match the one sprite appended above; another sprite would need this number
    // raised too.
    l_Stage.m_info.spriteCount = 1;

    ProjectIO l_Writer(nullptr, nullptr);
    if (!l_Writer.encodeProjectAsZipFile(&l_Stage, QString::fromLocal8Bit(argv[1]))) {
        l_Err << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}

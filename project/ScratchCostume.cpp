/*
 * Moves a costume between its project.json record and plain fields, and tells an image's file
 * extension from its first bytes. Reading notes which text keys the record held and whether it
 * named a text layer; writing consults those notes, so a costume without a text layer gives back
 * just the text keys it came with. Image bytes never pass through the record, which carries ids
 * and MD5 texts alone.
 */
#include "project/ScratchCostume.h"

#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonObject>

ScratchCostume::ScratchCostume() = default;

void ScratchCostume::writeJSON(QJsonObject& p_Json) const
{
    p_Json.insert(QStringLiteral("costumeName"), costumeName);
    p_Json.insert(QStringLiteral("baseLayerID"), baseLayerID);
    p_Json.insert(QStringLiteral("baseLayerMD5"), baseLayerMD5);
    p_Json.insert(QStringLiteral("bitmapResolution"), bitmapResolution);
    p_Json.insert(QStringLiteral("rotationCenterX"), rotationCenterX);
    p_Json.insert(QStringLiteral("rotationCenterY"), rotationCenterY);
    const bool l_Layer = hasTextLayer();
    // Without a text layer and without text keys from the record, the base keys above are the
    // whole record.
    if (!l_Layer && textKeysRead == 0)
        return;
    // A text layer brings out all text keys, otherwise the bits decide. A record that held just
    // "text" and "fontSize" gives 1 | 16 = 17, and those two keys alone are written back.
    const auto l_Writes = [this, l_Layer](TextKey p_Key) { return l_Layer || (textKeysRead & p_Key); };
    if (l_Writes(TextKeyText))
        p_Json.insert(QStringLiteral("text"), text);
    if (l_Writes(TextKeyRect))
        p_Json.insert(QStringLiteral("textRect"),
                      QJsonArray{textRect.x, textRect.y, textRect.width, textRect.height});
    if (l_Writes(TextKeyColor))
        p_Json.insert(QStringLiteral("textColor"), textColor);
    if (l_Writes(TextKeyFontName))
        p_Json.insert(QStringLiteral("fontName"), fontName);
    if (l_Writes(TextKeyFontSize))
        p_Json.insert(QStringLiteral("fontSize"), fontSize);
    // Tied to the layer and not to a bit: readJSON sets textLayerNamed when it meets this key, so
    // a record that had it always counts as having a layer.
    if (l_Layer)
        p_Json.insert(QStringLiteral("textLayerID"), textLayerID);
    if (l_Writes(TextKeyMD5))
        p_Json.insert(QStringLiteral("textLayerMD5"), textLayerMD5);
}

void ScratchCostume::readJSON(const QJsonObject& p_Json)
{
    costumeName = JsonRead::string(p_Json.value(QStringLiteral("costumeName")));
    // "imageID" stands in for the base layer id only when "baseLayerID" is absent; with both
    // present, "baseLayerID" wins.
    if (!p_Json.contains(QStringLiteral("baseLayerID")) && p_Json.contains(QStringLiteral("imageID")))
        baseLayerID = JsonRead::integer(p_Json.value(QStringLiteral("imageID")));
    else
        baseLayerID = JsonRead::integer(p_Json.value(QStringLiteral("baseLayerID")));
    baseLayerMD5 = JsonRead::string(p_Json.value(QStringLiteral("baseLayerMD5")));
    if (p_Json.contains(QStringLiteral("bitmapResolution")))
        bitmapResolution = JsonRead::integer(p_Json.value(QStringLiteral("bitmapResolution")));
    rotationCenterX = JsonRead::number(p_Json.value(QStringLiteral("rotationCenterX")));
    rotationCenterY = JsonRead::number(p_Json.value(QStringLiteral("rotationCenterY")));

    // Reset first, so that bits from an earlier read cannot make writeJSON put out keys this
    // record lacks.
    textKeysRead = 0;
    const QPair<const char*, TextKey> l_TextKeys[] = {
        {"text", TextKeyText},          {"textRect", TextKeyRect},         {"textColor", TextKeyColor},
        {"fontName", TextKeyFontName}, {"fontSize", TextKeyFontSize}, {"textLayerMD5", TextKeyMD5},
    };
    for (const auto& l_Key : l_TextKeys) {
        if (p_Json.contains(QLatin1String(l_Key.first)))
            textKeysRead |= l_Key.second;
    }
    // The text layer is an image of its own, kept whatever its text (empty in some files).
    text = JsonRead::string(p_Json.value(QStringLiteral("text")));
    if (p_Json.contains(QStringLiteral("textRect"))) {
        const QJsonArray l_Rect = p_Json.value(QStringLiteral("textRect")).toArray();
        textRect = {JsonRead::integer(l_Rect.at(0)), JsonRead::integer(l_Rect.at(1)), JsonRead::integer(l_Rect.at(2)),
                    JsonRead::integer(l_Rect.at(3))};
    }
    textColor = JsonRead::integer(p_Json.value(QStringLiteral("textColor")));
    fontName = JsonRead::string(p_Json.value(QStringLiteral("fontName")));
    fontSize = JsonRead::integer(p_Json.value(QStringLiteral("fontSize")));
    // Without a "textLayerID" the costume has no text layer; one that is no whole number names no
    // image.
    textLayerNamed = p_Json.contains(QStringLiteral("textLayerID"));
    // The fallback is NoImage and not 0, because 0 is a valid image id and would tie the costume
    // to the archive's first image.
    textLayerID = JsonRead::integer(p_Json.value(QStringLiteral("textLayerID")), NoImage);
    textLayerMD5 = JsonRead::string(p_Json.value(QStringLiteral("textLayerMD5")));
}

void ScratchCostume::prepareToSave()
{
}

QString ScratchCostume::fileExtension(const QByteArray& p_Bytes)
{
    // JPEG data is known by "JFIF" at bytes 6 to 9 or by its three opening bytes, which also
    // covers files without a JFIF header. Shorter input is harmless here: mid() then returns fewer
    // bytes and the comparison fails.
    if (p_Bytes.mid(6, 4) == "JFIF" || p_Bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral(".jpg");
    if (p_Bytes.startsWith("GIF8"))
        return QStringLiteral(".gif");
    if (p_Bytes.startsWith("\x89PNG"))
        return QStringLiteral(".png");

    // SVG text may open with a byte-order mark and white space before its first tag.
    int l_Start = p_Bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The size test must come before at(), which needs a valid index. With a byte-order mark, one
    // newline and "<svg", l_Start goes from 3 to 4 and the head read below is "<svg".
    while (l_Start < p_Bytes.size() && QByteArrayLiteral(" \t\r\n").contains(p_Bytes.at(l_Start)))
        ++l_Start;
    const QByteArray l_Head = p_Bytes.mid(l_Start, 4);
    if (l_Head == "<?xm" || l_Head == "<svg")
        return QStringLiteral(".svg");
    return QStringLiteral(".dat");
}

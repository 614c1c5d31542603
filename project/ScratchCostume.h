#pragma once

#include "project/JsonSerializable.h"

#include <QByteArray>
#include <QString>

// A costume of the stage or a sprite: its project.json keys and the image bytes of its base and
// text layers. A plain value; the project keeps and writes it back but never draws it.
class ScratchCostume final : public JsonSerializable
{
public:
    ScratchCostume();

    void writeJSON(QJsonObject& p_Json) const override;
    void readJSON(const QJsonObject& p_Json) override;

    // Called by the project writer before media ids are assigned.
    void prepareToSave();

    // Extension of an image entry (".jpg", ".gif", ".png", ".svg", else ".dat") told by its bytes.
    static QString fileExtension(const QByteArray& p_Bytes);

    QString costumeName;
    // Image id in the archive: given anew by each save while the costume has base-layer bytes,
    // kept as read while it has none.
    int baseLayerID = 0;
    QByteArray baseLayerData;
    QString baseLayerMD5;
    int bitmapResolution = 0;
    // Kept as read, fractional or not.
    double rotationCenterX = 0;
    double rotationCenterY = 0;
    QString text;
    // The text layer's place and size as the record holds them. Four ints rather than a QRect,
    // which keeps right and bottom edges that values near the ends of the int range overflow.
    struct TextRect
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;

        bool operator==(const TextRect& p_Other) const
        {
            return x == p_Other.x && y == p_Other.y && width == p_Other.width && height == p_Other.height;
        }
        bool operator!=(const TextRect& p_Other) const { return !(*this == p_Other); }
    };
    TextRect textRect;
    int textColor = 0;
    QString fontName;
    int fontSize = 0;
    // Names no image: image ids are 0 or more.
    static constexpr int NoImage = -1;
    // NoImage until a record sets it. Like the base layer's id: given anew by each save while the
    // costume has text-layer bytes, kept as read while it has none.
    int textLayerID = NoImage;
    QByteArray textLayerData;
    QString textLayerMD5;
    // The record read named a text layer ("textLayerID", whatever its value), whose image the
    // archive may lack.
    bool textLayerNamed = false;

    // The text keys are written for a costume with a text layer: text-layer bytes, or one named
    // by the record read.
    bool hasTextLayer() const { return !textLayerData.isEmpty() || textLayerNamed; }

    // The text keys the record read held, as TextKey bits. A costume without a text layer writes
    // those back as read: a record may carry its text, and even its image's md5 text, without an
    // id.
    enum TextKey { TextKeyText = 1, TextKeyRect = 2, TextKeyColor = 4, TextKeyFontName = 8, TextKeyFontSize = 16,
                   TextKeyMD5 = 32 };
    int textKeysRead = 0;
};

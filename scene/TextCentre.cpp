#include "scene/TextCentre.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainterPath>
#include <QTextLayout>

namespace {

bool hasHan(const QString& p_Text)
{
    for (const QChar l_Char : p_Text) {
        if (l_Char.script() == QChar::Script_Han)
            return true;
    }
    return false;
}

// The ink of the text around its baseline, as the screens draw it. At one device pixel per unit
// glyphs are hinted onto whole pixels, which their tight bounds give. Scaled screens draw them
// from their unhinted outlines, whose tight bounds come rounded out to whole units (a capital H
// of 14 pixels a unit too tall, its middle half a unit too high): there the outlines' own extent
// is what is drawn.
QRectF inkOf(const QFont& p_Font, const QString& p_Text)
{
    if (qGuiApp && !qFuzzyCompare(qGuiApp->devicePixelRatio(), 1.0)) {
        QPainterPath l_Outline;
        l_Outline.addText(0, 0, p_Font, p_Text);
        return l_Outline.boundingRect();
    }
    return QFontMetricsF(p_Font).tightBoundingRect(p_Text);
}

// The line's ascent and the middle of the reference glyph's ink, below the line's top.
qreal referenceOffset(const QFont& p_Font, const QString& p_Reference)
{
    QTextLayout l_Layout(p_Reference, p_Font);
    l_Layout.beginLayout();
    const QTextLine l_Line = l_Layout.createLine();
    l_Layout.endLayout();
    return l_Line.ascent() + inkOf(p_Font, p_Reference).center().y();
}

qreal offsetFor(QHash<QString, qreal>& p_Offsets, const QFont& p_Font, bool p_Han)
{
    const QString l_Key = p_Font.key() + (p_Han ? QStringLiteral("|han") : QStringLiteral("|latin"));
    const auto l_Known = p_Offsets.constFind(l_Key);
    if (l_Known != p_Offsets.constEnd())
        return l_Known.value();
    const qreal l_Offset = referenceOffset(p_Font, p_Han ? QStringLiteral("中") : QStringLiteral("H"));
    p_Offsets.insert(l_Key, l_Offset);
    return l_Offset;
}

} // namespace

qreal TextCentre::offset(const QFont& p_Font, const QString& p_Text)
{
    // Measured once per font and kind of text: slots re-centre on every keystroke. The font of
    // the last call is compared first, since making a font's key costs more than the lookup.
    static QHash<QString, qreal> s_offsets;
    static QFont s_lastFont;
    static qreal s_lastOffsets[2] = {0, 0};
    static bool s_lastKnown[2] = {false, false};
    const bool l_Han = hasHan(p_Text);
    if (!(p_Font == s_lastFont)) {
        s_lastFont = p_Font;
        s_lastKnown[0] = s_lastKnown[1] = false;
    }
    if (!s_lastKnown[l_Han]) {
        s_lastOffsets[l_Han] = offsetFor(s_offsets, p_Font, l_Han);
        s_lastKnown[l_Han] = true;
    }
    return s_lastOffsets[l_Han];
}

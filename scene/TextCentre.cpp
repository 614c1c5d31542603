#include "scene/TextCentre.h"

#include <QFontMetricsF>
#include <QHash>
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

// The line's ascent and the middle of the reference glyph's ink, below the line's top.
qreal referenceOffset(const QFont& p_Font, const QString& p_Reference)
{
    QTextLayout l_Layout(p_Reference, p_Font);
    l_Layout.beginLayout();
    const QTextLine l_Line = l_Layout.createLine();
    l_Layout.endLayout();
    const QRectF l_Ink = QFontMetricsF(p_Font).tightBoundingRect(p_Reference);
    return l_Line.ascent() + l_Ink.center().y();
}

} // namespace

qreal TextCentre::offset(const QFont& p_Font, const QString& p_Text)
{
    // Measured once per font and kind of text: slots re-centre on every keystroke.
    static QHash<QString, qreal> s_offsets;
    const bool l_Han = hasHan(p_Text);
    const QString l_Key = p_Font.key() + (l_Han ? QStringLiteral("|han") : QStringLiteral("|latin"));
    const auto l_Known = s_offsets.constFind(l_Key);
    if (l_Known != s_offsets.constEnd())
        return l_Known.value();
    const qreal l_Offset = referenceOffset(p_Font, l_Han ? QStringLiteral("中") : QStringLiteral("H"));
    s_offsets.insert(l_Key, l_Offset);
    return l_Offset;
}

/*
 * Lays texts out with QTextLayout and shares the results through one static table. A request for a
 * known text, font and kind returns the stored handle; otherwise a new layout is built, inserted
 * and returned. The table owns one reference to each layout and callers own the others, so the
 * reference count tells which are unused. These are dropped only on a miss that finds the table at
 * its threshold, which each drop sets anew.
 */
#include "scene/TextLayoutCache.h"

#include <QTextOption>

namespace {

// The width a text document lays an unwrapped line out in.
const qreal s_unboundedWidth = 8388607;
// Layouts kept at least before unused ones are dropped.
const int s_leastDropSize = 512;

} // namespace

int TextLayoutCache::s_dropAt = s_leastDropSize;

uint qHash(const TextLayoutCache::Key& p_Key, uint p_Seed)
{
    // Must cover no field that operator== ignores, or equal keys could land in different buckets.
    return qHash(p_Key.text, p_Seed) ^ qHash(p_Key.font, p_Seed) ^ uint(p_Key.kind);
}

TextLayoutCache::Layout::Layout(const QString& p_Text, const QFont& p_Font, Kind p_Kind)
    : text(p_Text)
    , font(p_Font)
    , kind(p_Kind)
    , layout(p_Kind == Lines ? linesText(p_Text) : p_Text, p_Font)
{
    layout.setCacheEnabled(true);
    if (p_Kind == SingleLine) {
        QTextOption l_Option;
        l_Option.setWrapMode(QTextOption::ManualWrap);
        layout.setTextOption(l_Option);
        layout.beginLayout();
        QTextLine l_Line = layout.createLine();
        // Set before the height is read below, so that the extent counts the leading.
        l_Line.setLeadingIncluded(true);
        l_Line.setLineWidth(s_unboundedWidth);
        l_Line.setPosition(QPointF(0, 0));
        layout.endLayout();
        rect = QRectF(0, 0, l_Line.naturalTextWidth(), l_Line.height());
        return;
    }
    rect = layOutLines(layout, p_Text);
}

QString TextLayoutCache::linesText(const QString& p_Text)
{
    if (!p_Text.contains(QLatin1Char('\n')))
        return p_Text;
    QString l_Text = p_Text;
    // One character replaces another, so positions in the text stay the same.
    l_Text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return l_Text;
}

QRectF TextLayoutCache::layOutLines(QTextLayout& p_Layout, const QString& p_Text)
{
    p_Layout.beginLayout();
    // No width is set, so a line ends only at a line separator or the end of the text.
    while (p_Layout.createLine().isValid()) {
    }
    p_Layout.endLayout();
    qreal l_Width = 0;
    qreal l_Y = 0;
    for (int i = 0; i < p_Layout.lineCount(); ++i) {
        QTextLine l_Line = p_Layout.lineAt(i);
        l_Width = qMax(l_Width, l_Line.naturalTextWidth());
        l_Line.setPosition(QPointF(0, l_Y));
        l_Y += l_Line.height();
    }
    // An empty text still gets one line with a height, hence the explicit empty extent.
    return p_Text.isEmpty() ? QRectF() : QRectF(0, 0, l_Width, l_Y);
}

QHash<TextLayoutCache::Key, TextLayoutCache::Handle>& TextLayoutCache::layouts()
{
    static auto* s_layouts = new QHash<Key, Handle>();
    return *s_layouts;
}

TextLayoutCache::Handle TextLayoutCache::layout(const QString& p_Text, const QFont& p_Font, Kind p_Kind)
{
    const Key l_Key{p_Text, p_Font, p_Kind};
    QHash<Key, Handle>& l_Layouts = layouts();
    const auto l_Known = l_Layouts.constFind(l_Key);
    if (l_Known != l_Layouts.constEnd())
        return l_Known.value();
    if (l_Layouts.size() >= s_dropAt)
        dropUnused();
    Handle l_Layout = std::make_shared<const Layout>(p_Text, p_Font, p_Kind);
    l_Layouts.insert(l_Key, l_Layout);
    return l_Layout;
}

int TextLayoutCache::size()
{
    return layouts().size();
}

// With 600 layouts still held, the next drop waits for 1200; with 100, for 512.
void TextLayoutCache::dropUnused()
{
    QHash<Key, Handle>& l_Layouts = layouts();
    for (auto l_It = l_Layouts.begin(); l_It != l_Layouts.end();) {
        // A count of one is the table's own reference.
        if (l_It.value().use_count() == 1)
            l_It = l_Layouts.erase(l_It);
        else
            ++l_It;
    }
    // Dropping again only once as many new layouts were made as are held now: the work per
    // layout made stays bounded however many items hold layouts.
    s_dropAt = qMax(s_leastDropSize, 2 * l_Layouts.size());
}

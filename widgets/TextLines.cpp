#include "widgets/TextLines.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QChar kSeparator(QChar::LineSeparator);
const uint kZeroWidthJoiner = 0x200D;

uint codePointAt(const QString& text, int i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

uint codePointBefore(const QString& text, int i)
{
    const QChar c = text.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(i - 2), c);
    return c.unicode();
}

// A character that belongs to the one before it: a mark, a joiner, an emoji modifier or a tag.
bool extendsPrevious(uint codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        break;
    }
    return codePoint == 0x200C || codePoint == kZeroWidthJoiner || (codePoint >= 0x1F3FB && codePoint <= 0x1F3FF)
           || (codePoint >= 0xE0020 && codePoint <= 0xE007F);
}

// Whether a character may start at i: not the second half of a surrogate pair, and nothing that
// belongs to the character before.
bool startsCharacter(const QString& text, int i)
{
    if (i <= 0 || i >= text.size())
        return true;
    if (text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
        return false;
    return !extendsPrevious(codePointAt(text, i)) && codePointBefore(text, i) != kZeroWidthJoiner;
}

// A space that a line may end after (not a no-break space).
bool isBreakingSpace(QChar c)
{
    if (c == QLatin1Char('\t'))
        return true;
    if (c.category() != QChar::Separator_Space)
        return false;
    return c != QChar(0x00A0) && c != QChar(0x2007) && c != QChar(0x202F);
}

} // namespace

const QChar TextLines::LineEnd = kSeparator;

TextLines::TextLines(const QString& text, const QFont& font, int width)
    : m_text(text)
    , m_work(text)
    , m_font(font)
    , m_metrics(font)
    , m_width(qMax(1, width))
    , m_overhang(qMax<qreal>(0, -m_metrics.minRightBearing()))
{
    m_work.replace(QLatin1Char('\n'), kSeparator);
}

bool TextLines::atEnd() const
{
    return end() >= m_text.size();
}

int TextLines::end() const
{
    return m_lines.isEmpty() ? 0 : m_lines.last().end;
}

int TextLines::settledEnd() const
{
    if (m_lines.isEmpty() || atEnd() || m_lines.last().cut || endsHard(m_lines.last()))
        return end();
    return m_lines.last().start;
}

void TextLines::layOutTo(qreal height)
{
    while (!atEnd() && m_height <= height)
        layOutPart(height);
}

bool TextLines::endsHard(const Line& line) const
{
    return line.end > line.start && m_work.at(line.end - 1) == kSeparator;
}

void TextLines::addLine(int start, int end, qreal lineHeight, bool cut)
{
    // As the label places lines: each on a whole pixel, the font's leading between them.
    if (!m_lines.isEmpty())
        m_height = std::ceil(m_height + m_metrics.leading());
    m_height += lineHeight;
    m_lines.append({start, end, cut});
    if (cut)
        ++m_cuts;
}

void TextLines::layOutPart(qreal height)
{
    const int from = end();
    int partEnd = qMin(m_work.size(), from + m_part);
    while (!startsCharacter(m_work, partEnd))
        ++partEnd;
    const bool toTheEnd = partEnd == m_work.size();
    const int linesBefore = m_lines.size();

    QTextLayout layout(m_work.mid(from, partEnd - from), m_font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(m_width);
        const int start = from + line.textStart();
        const int end = start + line.textLength();
        // The part may end inside the last line's last word: that line waits for the next part.
        const bool complete = toTheEnd || end < partEnd;
        const qreal lineHeight = line.ascent() + line.descent();
        if (line.naturalTextWidth() > m_width) {
            const int lengthBefore = this->end();
            cutWideLine(start, end, lineHeight, complete);
            if (this->end() == lengthBefore)
                m_part *= 2;
            layout.endLayout();
            return;
        }
        if (!complete)
            break;
        addLine(start, end, lineHeight, false);
        if (m_height > height)
            break;
    }
    layout.endLayout();
    if (m_lines.size() == linesBefore)
        m_part *= 2;
}

void TextLines::cutWideLine(int start, int end, qreal lineHeight, bool complete)
{
    const QVector<int> bounds = characterBoundaries(m_work, start, end);
    int from = start;
    // About as many code units fit a line as the start of this one says: where to look first.
    const int sample = qMin(end - start, 64);
    const qreal unit = qMax<qreal>(0.5, m_metrics.horizontalAdvance(m_work.mid(start, sample)) / sample);
    const int perLine = qMax(1, int(m_width / unit));

    // The line before, ended at a place to break, takes what fits of the word first.
    if (!m_lines.isEmpty() && m_lines.last().end == start && !m_lines.last().cut && !endsHard(m_lines.last())) {
        Line& before = m_lines.last();
        const int room = qMax(0, perLine - (start - before.start));
        const int fill = lastFitting(before.start, bounds, start + room);
        if (fill > start && fill < end) {
            before.end = fill;
            before.cut = true;
            ++m_cuts;
            from = fill;
        }
    }
    while (from < end) {
        int cut = lastFitting(from, bounds, from + perLine);
        if (cut == end) {
            // The rest fits: it goes on with what follows it, laid out in the next part. A line
            // the layout found a hair too wide, though nothing of it was cut, is taken as it is.
            if (from == start && complete)
                addLine(start, end, lineHeight, false);
            return;
        }
        if (cut < 0) {
            // Not even one character fits: it takes a line of its own.
            cut = *std::upper_bound(bounds.cbegin(), bounds.cend(), from);
        } else {
            // Text after Thai may have spaces that the layout did not break at: the last of them
            // that fits ends the line.
            for (auto b = std::lower_bound(bounds.cbegin(), bounds.cend(), cut); *b > from; --b) {
                if (isBreakingSpace(m_work.at(*b - 1))) {
                    cut = *b;
                    break;
                }
                if (b == bounds.cbegin())
                    break;
            }
        }
        if (cut == end && !complete)
            return;
        addLine(from, cut, lineHeight, cut != end);
        from = cut;
    }
}

int TextLines::lastFitting(int from, const QVector<int>& bounds, int guess) const
{
    const auto first = std::upper_bound(bounds.cbegin(), bounds.cend(), from);
    if (first == bounds.cend())
        return -1;
    const int count = int(bounds.cend() - first);
    auto fitsAt = [&](int k) { return fits(from, first[k]); };
    // The last index known to fit and the first known not to, found by steps from the guess
    // that double, then halved between them.
    int k = int(std::lower_bound(first, bounds.cend(), guess) - first);
    k = qBound(0, k, count - 1);
    int fitting = -1;
    int failing = count;
    if (fitsAt(k)) {
        fitting = k;
        for (int step = 1; fitting + step < count; step *= 2) {
            if (!fitsAt(fitting + step)) {
                failing = fitting + step;
                break;
            }
            fitting += step;
        }
    } else {
        failing = k;
        for (int step = 1; failing - step >= 0; step *= 2) {
            if (fitsAt(failing - step)) {
                fitting = failing - step;
                break;
            }
            failing -= step;
        }
    }
    while (failing - fitting > 1) {
        const int middle = fitting + (failing - fitting) / 2;
        if (fitsAt(middle))
            fitting = middle;
        else
            failing = middle;
    }
    return fitting < 0 ? -1 : first[fitting];
}

bool TextLines::fits(int from, int to) const
{
    // Spaces at the end of a line hang past its width.
    while (to > from && (isBreakingSpace(m_work.at(to - 1)) || m_work.at(to - 1) == kSeparator))
        --to;
    return m_metrics.horizontalAdvance(m_work.mid(from, to - from)) + m_overhang <= m_width;
}

QString TextLines::shown(int from, int to) const
{
    QString text;
    auto line = std::lower_bound(m_lines.cbegin(), m_lines.cend(), from,
                                 [](const Line& l, int position) { return l.start < position; });
    for (auto first = line; line != m_lines.cend() && line->end <= to; ++line) {
        if (line != first && !endsHard(*(line - 1)))
            text += LineEnd;
        text += m_text.midRef(line->start, line->end - line->start);
    }
    return text;
}

QString TextLines::wrapped(const QString& text, const QFont& font, int width, bool* cut)
{
    TextLines lines(text, font, width);
    lines.layOutTo(std::numeric_limits<qreal>::max());
    if (cut)
        *cut = lines.hasCuts();
    return lines.shown(0, lines.end());
}

QVector<int> TextLines::characterBoundaries(const QString& text, int from, int to)
{
    // Qt's finder is tailored to a few scripts (Thai, Khmer, Myanmar, Indic scripts), and its
    // tailoring takes in the characters of other scripts that follow or precede them: it then
    // finds a boundary between every two code units, inside emoji too. Each run of one script is
    // therefore looked at alone, and what it still finds inside a character is left out.
    QVector<int> bounds;
    auto addRun = [&](int runStart, int runEnd) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + runStart, runEnd - runStart);
        for (int p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary()) {
            const int at = runStart + p;
            if (at == to || startsCharacter(text, at))
                bounds.append(at);
        }
    };
    int runStart = from;
    int runScript = -1;
    for (int i = from; i < to;) {
        const uint codePoint = codePointAt(text, i);
        if (startsCharacter(text, i)) {
            const int script = QChar::script(codePoint);
            if (runScript >= 0 && script != runScript) {
                addRun(runStart, i);
                runStart = i;
            }
            runScript = script;
        }
        i += QChar::requiresSurrogates(codePoint) ? 2 : 1;
    }
    if (runStart < to)
        addRun(runStart, to);
    return bounds;
}

#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QVector>

// The lines of a plain text in a word-wrapped label of a given width and font, laid out a part at
// a time, so that a long text costs only what is shown of it. Lines end where the label would end
// them, except where it would find no place to break a line that is too wide (a file name
// without spaces; or what follows Thai text, whose line breaking takes in the characters after
// it and drops their breaks): there the line is cut between two whole characters (grapheme
// clusters), filling the line before it first. shown() gives the label every line end as a line
// separator, so that it shows these very lines.
class TextLines
{
public:
    // Where shown() ends a line that the text does not end itself.
    static const QChar LineEnd;

    TextLines(const QString& text, const QFont& font, int width);

    int width() const { return m_width; }
    // Lays out further lines until those laid out take more than `height`, or the text ends.
    void layOutTo(qreal height);
    bool atEnd() const;
    // The height the lines laid out take in the label.
    qreal height() const { return m_height; }
    // Where the lines laid out end; those before settledEnd() stay as they are, the last one may
    // still take in the start of a word too wide for the line after it.
    int end() const;
    int settledEnd() const;
    // Whether a line had to be cut inside a word.
    bool hasCuts() const { return m_cuts > 0; }
    // The text from `from` to `to` (where lines start or end) with every line end in it that the
    // text does not have a LineEnd.
    QString shown(int from, int to) const;
    // The whole text so, laid out to its end.
    static QString wrapped(const QString& text, const QFont& font, int width, bool* cut = nullptr);

    // The places between whole characters after `from` up to `to` (which are such places),
    // whatever scripts the text mixes.
    static QVector<int> characterBoundaries(const QString& text, int from, int to);

private:
    struct Line
    {
        int start;
        int end;
        bool cut;
    };

    void layOutPart(qreal height);
    // Cuts the laid-out line from start to end, wider than the width and without a place to break.
    void cutWideLine(int start, int end, qreal lineHeight, bool complete);
    // The last of `bounds` (ascending) after `from` up to which the text fits the width; -1 when
    // none does. `guess` is where to look first.
    int lastFitting(int from, const QVector<int>& bounds, int guess) const;
    bool fits(int from, int to) const;
    bool endsHard(const Line& line) const;
    void addLine(int start, int end, qreal lineHeight, bool cut);

    QString m_text;
    // The text as a label lays it out: line feeds as line separators.
    QString m_work;
    QFont m_font;
    QFontMetricsF m_metrics;
    int m_width;
    // What the last glyph of a line may reach past its advance: a line is taken to fit only with
    // that much to spare, as the label takes it.
    qreal m_overhang;
    // The characters laid out at a time; more when a part gives no whole line.
    int m_part = 1024;
    QVector<Line> m_lines;
    qreal m_height = 0;
    int m_cuts = 0;
};

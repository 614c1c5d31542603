#pragma once

#include <QFont>
#include <QString>

// Where a one-line text looks centred: the middle of its capitals, or of its Chinese characters
// when it has any, as the fonts that draw it (fallback fonts included) give them. Chinese text
// is drawn in a fallback font whose line is taller than the interface font's, so centring the
// line box alone leaves it low.
class TextCentre
{
public:
    // Distance from the top of the text's line box (the baseline lies its ascent below) to that
    // middle.
    static qreal offset(const QFont& p_Font, const QString& p_Text);
};

/*
 * Fills g_css with the interface font, its family name and white in initialize(), which needs a
 * GUI application object and must run before the getters are used, as until then the family is
 * empty and the colour invalid.
 */
#include "core/CSS.h"

#include <QFontDatabase>

CSS g_css;

CSS::CSS(QObject* parent)
    : QObject(parent)
{
}

QString CSS::chooseFamily(const QStringList& installed, const QString& fallback)
{
    // The order is the preference: where both names are installed, the Chinese one wins.
    for (const QString& candidate : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei")}) {
        if (installed.contains(candidate, Qt::CaseSensitive))
            return candidate;
    }
    return fallback;
}

void CSS::initialize()
{
    g_css.m_white = QColor(255, 255, 255, 255);
    const QStringList families = QFontDatabase().families();
    g_css.m_family = chooseFamily(families, g_css.m_font.defaultFamily());
    g_css.m_font = QFont(g_css.m_family);
    g_css.m_font.setPixelSize(14);
}

QFont CSS::font()
{
    return g_css.m_font;
}

QColor CSS::white()
{
    return g_css.m_white;
}

QString CSS::fontStyleSheet(QString color, int size)
{
    return QStringLiteral(" color:%1; ").arg(color) + QStringLiteral(" font-size:%1px; ").arg(size)
           + QStringLiteral(" font-family:\"") + g_css.m_family + QStringLiteral("\"; ");
}

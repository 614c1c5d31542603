/*
 * Picks a wireless key out of the text of a profile listing, in Chinese or English, by collecting
 * the lines from the security heading on and searching them for the key line. Fetching a key here
 * runs no command and just clears the stored one.
 */
#include "net/WifiHelper.h"

#include "core/LogCategories.h"

#include <QStringList>
#include <QTextCodec>

namespace Net {

namespace {
// The command's output holds this many lines of the security section before the key line is
// looked for.
constexpr int kSectionLinesBeforeKey = 6;
}

WifiHelper::WifiHelper(QObject* parent)
    : QObject(parent)
{
}

void WifiHelper::getWlanPassword()
{
    m_key.clear();
    qCDebug(lcLink) << "WifiHelper: no stored-profile command on this platform for" << m_profileName;
}

QString WifiHelper::keyInProfileOutput(const QByteArray& output)
{
    QTextCodec* codec = QTextCodec::codecForName("GB18030");
    const QString text = codec ? codec->toUnicode(output) : QString::fromLocal8Bit(output);
    QStringList section;
    bool open = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.simplified();
        if (!open && (line.contains(QStringLiteral("安全设置")) || line.contains(QLatin1String("Security settings"))))
            open = true;
        if (!open)
            continue;
        // The heading line counts as the first of the six, so the search starts with the fifth
        // line after it; a section that ends sooner gives an empty string.
        section << line;
        if (section.size() < kSectionLinesBeforeKey)
            continue;
        // The whole section is searched again for each further line, so a key line collected
        // before the sixth is found too.
        for (const QString& collected : qAsConst(section)) {
            if (collected.contains(QStringLiteral("关键内容")) || collected.contains(QLatin1String("Key Content"))) {
                const QStringList parts = collected.split(QLatin1Char(':'));
                return parts.size() > 1 ? parts.at(1).simplified() : QString();
            }
        }
    }
    return QString();
}

bool WifiHelper::parseSSIDName(const QString& name)
{
    return !name.contains(QLatin1String("Quorin"));
}

} // namespace Net

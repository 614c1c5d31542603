/*
 * Compares a controller version with a table of lowest versions per project type, and formats
 * versions as dotted bytes. Both checks share one comparison and differ only in their table. The
 * formatting comes in two forms: one rewrites a dotted decimal text for the CoreZ models, the
 * other splits a 32-bit number into its four bytes.
 */
#include "update/VersionCheck.h"

#include "core/CommonHelper.h"
#include "core/ProjectType.h"

#include <QStringList>
#include <QVector>

namespace {

// The lowest controller version accepted for one project type.
struct VersionFloor
{
    int projectType;
    quint32 lowest;
};

// 0xFFFFFFFF is the largest unsigned value: every version but 0xFFFFFFFF itself is too old.
const QVector<VersionFloor>& compatibleFloors()
{
    static const QVector<VersionFloor> table = {
        // project type, lowest accepted version
        {8, 0x04080102},
        {73, 0x04080102},
        {75, 0x04080102},
        {25, 10181},
        {26, 10181},
        {27, 10181},
        {28, 10181},
        {29, 10181},
        {30, 10181},
        {10, 10136},
    };
    return table;
}

const QVector<VersionFloor>& firmwareUpdateFloors()
{
    static const QVector<VersionFloor> table = {
        // project type, lowest version that can take a firmware update
        {8, 0xFFFFFFFF},
        {73, 0xFFFFFFFF},
        {75, 0xFFFFFFFF},
        {25, 10181},
        {26, 10181},
        {27, 10181},
        {28, 10181},
        {29, 10181},
        {30, 10181},
        {10, 0xFFFFFFFF},
    };
    return table;
}

bool versionAccepted(const QVector<VersionFloor>& table, int p_projectType, int p_version)
{
    // Unsigned, so that a top byte of 0x80 or more does not turn the version negative and below
    // every floor; -1 becomes 0xFFFFFFFF.
    const quint32 version = static_cast<quint32>(p_version);
    for (const VersionFloor& row : table) {
        // Only a matching row can refuse: type 25 fails with 10180 and passes with 10181, and a
        // type without a row falls through to true.
        if (row.projectType == p_projectType && row.lowest > version)
            return false;
    }
    return true;
}

QString dottedBytes(int p_value, int base)
{
    const quint32 value = static_cast<quint32>(p_value);
    QStringList parts;
    // Two is the least width, not the greatest: in base 10 the byte 5 gives "05" and 192 gives
    // "192".
    for (int shift = 24; shift >= 0; shift -= 8)
        parts << QStringLiteral("%1").arg((value >> shift) & 0xFF, 2, base, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char('.'));
}

} // namespace

bool checkCoreboxVersionCompatiable(int p_projectType, int p_version)
{
    return versionAccepted(compatibleFloors(), p_projectType, p_version);
}

bool checkFrimwareUpdateVersionCompatiable(int p_projectType, int p_version)
{
    return versionAccepted(firmwareUpdateFloors(), p_projectType, p_version);
}

QString toCoreboxVersionHex(QString p_version)
{
    if (!isCoreZModel(CommonHelper::getInstance()->getProjectType()))
        return p_version;
    if (p_version.isEmpty())
        return QStringLiteral("00.00.00.00");

    QStringList bytes;
    const QStringList parts = p_version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        // Parts are read as decimal and cut to their low byte: "10" gives "0A" and "300" gives
        // "2C" (300 - 256 = 44). An empty or non-numeric part gives "00", so "4..1" becomes
        // "04.00.01" and the number of parts stays the same.
        const qlonglong number = part.toLongLong(&ok, 10);
        const uint byte = ok ? static_cast<uint>(number & 0xFF) : 0;
        bytes << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return bytes.join(QLatin1Char('.'));
}

QString toDottedDec(int p_value)
{
    return dottedBytes(p_value, 10);
}

QString toDottedHex(int p_value)
{
    return dottedBytes(p_value, 16);
}

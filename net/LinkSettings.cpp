/*
 * Reads link settings from JSON, writes them back and holds the one process-wide copy. Two tables
 * tie key names to struct members and drive both directions, so a port or interval in a table is
 * read, range-checked and written by the same loops. The settings in force are loaded lazily:
 * current() goes through fromFile() and fromJson() while the store is empty and hands out copies
 * afterwards. A failed load leaves the store empty.
 */
#include "net/LinkSettings.h"

#include "core/JsonTextReader.h"
#include "core/LogCategories.h"
#include "core/RegularFile.h"
#include "core/VisibleText.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonParseError>

#include <cmath>
#include <optional>

namespace Net {

namespace {

// Pairs a JSON key with the member it fills, through a pointer to member, so that one loop serves
// every port.
struct PortKey
{
    const char* key;
    quint16 LinkSettings::*member;
};
const PortKey kPortKeys[] = {
    {"pcUdpPort", &LinkSettings::pcUdpPort},
    {"robotDiscoveryPort", &LinkSettings::robotDiscoveryPort},
    {"robotUdpPort", &LinkSettings::robotUdpPort},
    {"robotCommandPort", &LinkSettings::robotCommandPort},
    {"robotFilePort", &LinkSettings::robotFilePort},
    {"usbCommandPort", &LinkSettings::usbCommandPort},
    {"usbFilePort", &LinkSettings::usbFilePort},
};

// Kept apart from the ports because the members are int and the permitted range differs.
struct IntervalKey
{
    const char* key;
    int LinkSettings::*member;
};
const IntervalKey kIntervalKeys[] = {
    {"discoveryIntervalMs", &LinkSettings::discoveryIntervalMs},
    {"wifiWatchdogMs", &LinkSettings::wifiWatchdogMs},
    {"usbWatchdogMs", &LinkSettings::usbWatchdogMs},
    {"usbListingTimeoutMs", &LinkSettings::usbListingTimeoutMs},
    {"usbForwardTimeoutMs", &LinkSettings::usbForwardTimeoutMs},
    {"serialHeartbeatMs", &LinkSettings::serialHeartbeatMs},
    {"serialWatchdogMs", &LinkSettings::serialWatchdogMs},
    {"fileReplyTimeoutMs", &LinkSettings::fileReplyTimeoutMs},
};

constexpr const char* kTargetsKey = "discoveryTargets";
constexpr const char* kSerialKey = "serialPort";
// One hour, 3,600,000 ms.
constexpr int kLongestIntervalMs = 3600 * 1000;

// A whole number within [low, high], or nothing. The range is checked before the conversion:
// converting a number that no int holds is undefined.
std::optional<int> wholeNumber(const QJsonValue& value, int low, int high)
{
    // A number in quotes, such as "9999", is refused and not converted.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 9999.0 passes and 9999.5 does not. Written as a negated range test so that NaN, for which
    // every comparison is false, would be refused as well.
    if (!(number >= low && number <= high) || std::trunc(number) != number)
        return std::nullopt;
    return static_cast<int>(number);
}

struct Store
{
    // Empty until settings are loaded or set, which is how current() tells whether to read the
    // file.
    std::optional<LinkSettings> settings;
    bool loopbackOnly = false;
};

Store& store()
{
    // Created at first use, so it does not depend on the order in which static objects of the
    // program are initialised.
    static Store s_store;
    return s_store;
}

} // namespace

// Stops at the first problem. Values are gathered in a local object and copied out at the very
// end, so on failure the caller's settings are unchanged; the error text is written only on
// failure.
bool LinkSettings::fromJson(const QByteArray& json, LinkSettings* settings, QString* error)
{
    QJsonParseError parseError;
    const QJsonValue root = JsonTextReader::read(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not JSON (%1 at offset %2)").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    if (!root.isObject()) {
        *error = QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject object = root.toObject();
    LinkSettings result;
    // Collects each accepted key, present or not, for the check for unknown keys at the end. A new
    // key must be added here too, or files using it are refused.
    QStringList known;
    for (const PortKey& port : kPortKeys) {
        known << QLatin1String(port.key);
        // An absent key leaves the member's default in place.
        if (!object.contains(QLatin1String(port.key)))
            continue;
        const std::optional<int> value = wholeNumber(object.value(QLatin1String(port.key)), 1, 65535);
        if (!value) {
            *error = QStringLiteral("\"%1\" must be a port number from 1 to 65535").arg(QLatin1String(port.key));
            return false;
        }
        // The range check above makes this narrowing lossless.
        result.*port.member = static_cast<quint16>(*value);
    }
    for (const IntervalKey& interval : kIntervalKeys) {
        known << QLatin1String(interval.key);
        if (!object.contains(QLatin1String(interval.key)))
            continue;
        const std::optional<int> value = wholeNumber(object.value(QLatin1String(interval.key)), 1, kLongestIntervalMs);
        if (!value) {
            *error = QStringLiteral("\"%1\" must be a number of milliseconds from 1 to %2")
                         .arg(QLatin1String(interval.key))
                         .arg(kLongestIntervalMs);
            return false;
        }
        result.*interval.member = *value;
    }
    known << QLatin1String(kTargetsKey) << QLatin1String(kSerialKey);
    if (object.contains(QLatin1String(kTargetsKey))) {
        const QJsonValue targets = object.value(QLatin1String(kTargetsKey));
        if (!targets.isArray()) {
            *error = QStringLiteral("\"discoveryTargets\" must be a list of addresses");
            return false;
        }
        // An empty list passes and means the same as no key: the default broadcast targets.
        for (const QJsonValue& target : targets.toArray()) {
            const QHostAddress address(target.toString());
            // Host names and IPv6 addresses are refused. The type is tested as well because
            // toString() gives an empty string for a value that is not a string; the message goes
            // through a variant so that a number still shows up in it.
            if (!target.isString() || address.protocol() != QAbstractSocket::IPv4Protocol) {
                *error = QStringLiteral("\"discoveryTargets\" holds \"%1\", which is no IPv4 address")
                             .arg(VisibleText::escapeUnseen(target.toVariant().toString()));
                return false;
            }
            // Stores the address as QHostAddress prints it, not as it was typed.
            result.discoveryTargets << address.toString();
        }
    }
    if (object.contains(QLatin1String(kSerialKey))) {
        const QJsonValue port = object.value(QLatin1String(kSerialKey));
        if (!port.isString()) {
            *error = QStringLiteral("\"serialPort\" must be a port name or path");
            return false;
        }
        result.serialPort = port.toString();
    }
    // Catches misspelt keys, which would otherwise leave a default in force unnoticed. It runs
    // last, so a bad value under a known key is reported first.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!known.contains(it.key())) {
            *error = QStringLiteral("unknown key \"%1\"").arg(VisibleText::escapeUnseen(it.key()));
            return false;
        }
    }
    *settings = result;
    return true;
}

// Puts the path in front of either kind of failure, from opening or from parsing. The settings are
// passed straight to fromJson(), so they too stay unchanged on failure.
bool LinkSettings::fromFile(const QString& path, LinkSettings* settings, QString* error)
{
    QFile file(path);
    QString why;
    if (RegularFile::open(file, QIODevice::ReadOnly, &why) != RegularFile::Result::Opened) {
        *error = QStringLiteral("%1: %2").arg(VisibleText::escapeUnseen(path), why);
        return false;
    }
    QString reason;
    if (!fromJson(file.readAll(), settings, &reason)) {
        *error = QStringLiteral("%1: %2").arg(VisibleText::escapeUnseen(path), reason);
        return false;
    }
    return true;
}

// Leaves out empty targets and an empty serial port, which read back as the defaults. The serial
// request, serial package and rejection waits are not written either; fromJson() would refuse
// their names as unknown keys.
QJsonObject LinkSettings::toJson() const
{
    QJsonObject object;
    for (const PortKey& port : kPortKeys)
        object.insert(QLatin1String(port.key), int(this->*port.member));
    for (const IntervalKey& interval : kIntervalKeys)
        object.insert(QLatin1String(interval.key), this->*interval.member);
    if (!discoveryTargets.isEmpty())
        object.insert(QLatin1String(kTargetsKey), QJsonArray::fromStringList(discoveryTargets));
    if (!serialPort.isEmpty())
        object.insert(QLatin1String(kSerialKey), serialPort);
    return object;
}

bool LinkSettings::onlyLoopbackTargets() const
{
    // An empty list stands for the machine's own networks, so it must not count as loopback;
    // without this test the loop would fall through to true.
    if (discoveryTargets.isEmpty())
        return false;
    for (const QString& target : discoveryTargets) {
        if (!QHostAddress(target).isLoopback())
            return false;
    }
    return true;
}

bool LinkSettings::current(LinkSettings* settings, QString* error)
{
    Store& s = store();
    if (!s.settings) {
        // The variable is consulted only while the store is empty, so a later change to it has no
        // effect until resetCurrent(). Unset and empty are treated alike: the defaults are stored.
        const QString path = qEnvironmentVariable(EnvironmentVariable);
        LinkSettings read;
        // Returns before anything is stored, so the next call tries the file again and the
        // caller's settings are not touched.
        if (!path.isEmpty() && !fromFile(path, &read, error))
            return false;
        if (!path.isEmpty())
            qCInfo(lcLink) << "link settings from" << path;
        s.settings = read;
    }
    *settings = *s.settings;
    return true;
}

void LinkSettings::setCurrent(const LinkSettings& settings)
{
    store().settings = settings;
}

// Clears only the settings; the loopback-only flag stays as it was.
void LinkSettings::resetCurrent()
{
    store().settings.reset();
}

// Only records the flag. Code that creates connectors has to ask loopbackOnly() and act on it.
void LinkSettings::setLoopbackOnly(bool on)
{
    store().loopbackOnly = on;
}

bool LinkSettings::loopbackOnly()
{
    return store().loopbackOnly;
}

} // namespace Net

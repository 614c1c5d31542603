/*
 * Holds what the robot links have in common: the loopback guard at construction, the cancel flag,
 * hex logging and the check that a reply fits the upload's stage. The stage itself is only read
 * here, in cancel through transferPastReturn and in atStage. Sending a frame does nothing at this
 * level.
 */
#include "net/Connector.h"

#include "core/Log.h"
#include "core/LogCategories.h"

#include <QCoreApplication>
#include <QMetaEnum>

#include <utility>

namespace Net {

const QString Attribute_t::SSID = QStringLiteral("SSID");
const QString Attribute_t::SSID_PWD = QStringLiteral("SSID_PWD");

Connector::Connector(Attribute_t attributes, LinkSettings settings, QObject* parent)
    : QObject(parent)
    , m_attribute(std::move(attributes))
    , m_settings(std::move(settings))
{
    // Tests m_settings, not the parameter, which has been moved from by now. qFatal ends the
    // process, so such a link never gets as far as sending.
    if (LinkSettings::loopbackOnly() && !m_settings.onlyLoopbackTargets()) {
        qFatal("A connector was made with discovery targets outside 127.0.0.0/8 (%s): set loopback link "
               "settings first",
               qPrintable(m_settings.usesDefaultTargets() ? QStringLiteral("the machine's broadcast addresses")
                                                          : m_settings.discoveryTargets.join(QLatin1Char(' '))));
    }
}

Connector::~Connector() = default;

bool Connector::cancel()
{
    // Set before the stage is looked at, so the flag is up even when the answer is false.
    m_bCanceled = true;
    qCDebug(lcLink) << "Connector::cancel: m_bCanceled " << m_bCanceled;
    if (!transferPastReturn())
        return true;
    qCInfo(lcLink) << "cancel: the finished frame has gone, the robot may hold the file: its answer ends the upload";
    return false;
}

QString Connector::endedUnconfirmedMessage()
{
    // The context in full: lupdate files a tr() of this class under its bare name.
    return QCoreApplication::translate("Net::Connector",
                                       "连接在机器人确认收到文件前断开，机器人上可能已有该文件，请检查或重新下载");
}

void Connector::ByteArrayPrint(const QByteArray& bytes)
{
    qCDebug(lcLinkTrace) << "****************  qrevdata.size() = " << bytes.size();
    qCDebug(lcLinkTrace).noquote() << "****************  str=" + Log::hexText(bytes);
}

void Connector::sendPacket(QByteArray*, Net::Channel)
{
}

bool Connector::atStage(std::initializer_list<TransferStage> stages, const char* reply) const
{
    for (const TransferStage stage : stages) {
        if (m_transferStage == stage)
            return true;
    }
    // At Sending, a reply that belongs to Finishing matches nothing in the list: it is logged with
    // the stage's name, and the stage stays as it was.
    WRITE_LOG(1, QStringLiteral("%1 ignored: the upload is at stage %2")
                     .arg(QLatin1String(reply), QLatin1String(QMetaEnum::fromType<TransferStage>().valueToKey(m_transferStage))));
    return false;
}

} // namespace Net

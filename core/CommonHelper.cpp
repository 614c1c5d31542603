/*
 * Shares one helper object that runs delayed callbacks, checks name lookup and maps values. wait()
 * files a callback under its own timer, and onTimeout() finds it again through sender(). A network
 * check returns at once; its answer comes later as sigLookUpHostResult. Both need a running event
 * loop.
 */
#include "core/CommonHelper.h"

#include "core/Config.h"
#include "core/LogCategories.h"
#include "core/ProjectType.h"

#include <QTimer>

#include <algorithm>

const QString CommonHelper::ReachabilityHostKey = QStringLiteral("network.checkHost");
const QString CommonHelper::DefaultReachabilityHost = QStringLiteral("www.debian.org");

CommonHelper* CommonHelper::getInstance()
{
    static CommonHelper s_instance;
    return &s_instance;
}

void CommonHelper::setProjectType(int type)
{
    // Stored before the signal, so directly connected slots already read the new type.
    m_projectType = type;
    emit projectTypeChanged(type);
}

void CommonHelper::wait(int ms, std::function<void()> callback)
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CommonHelper::onTimeout);
    timer->setSingleShot(true);
    m_waits.insert(timer, std::move(callback));
    timer->start(ms);
}

void CommonHelper::onTimeout()
{
    auto* timer = qobject_cast<QTimer*>(sender());
    if (!timer)
        return;
    // Copied first: the callback may start further waits and so change the map.
    const std::function<void()> callback = m_waits.value(timer);
    if (callback)
        callback();
    // Removed only after the callback, so pendingWaits() still counts a wait while it runs.
    m_waits.remove(timer);
    delete timer;
}

QString CommonHelper::reachabilityHost()
{
    // A setting of blanks alone trims to empty and so gives the default host.
    const QString host = Config::getValue(ReachabilityHostKey).trimmed();
    return host.isEmpty() ? DefaultReachabilityHost : host;
}

void CommonHelper::checkNetWorkOnline()
{
    QHostInfo::lookupHost(reachabilityHost(), this, SLOT(onLookupHost(QHostInfo)));
}

void CommonHelper::onLookupHost(QHostInfo host)
{
    if (host.error() != QHostInfo::NoError) {
        qCDebug(lcCore) << "Lookup failed:" << host.errorString();
        emit sigLookUpHostResult(false);
        return;
    }
    qCDebug(lcCore) << "Lookup successful:" << host.errorString();
    emit sigLookUpHostResult(true);
}

QColor CommonHelper::colorWithBrightness(QColor color, int brightness)
{
    int hue = 0;
    int saturation = 0;
    int value = 0;
    color.getHsv(&hue, &saturation, &value);
    // Greys have hue -1, which fromHsv() accepts; the alpha of the input is dropped for full
    // opacity.
    return QColor::fromHsv(hue, saturation, brightness, 255);
}

QString CommonHelper::mapProjectTypeName(int type)
{
    const QString series = tr(seriesName(getRobotFamily(type)));
    const QString model = modelNumber(type);
    return model.isEmpty() ? series : series + QLatin1Char(' ') + model;
}

int clamp(int value, int low, int high)
{
    // With low above high, high wins: clamp(5, 10, 3) gives 3.
    return std::min(std::max(value, low), high);
}

int intervalMap(int inLow, int inHigh, int outLow, int outHigh, int value)
{
    // Avoids a division by zero; the result is 0 whatever outLow is.
    if (inLow == inHigh)
        return 0;
    const int limited = std::min(std::max(value, inLow), inHigh);
    // The cast keeps the fraction: 5 from 0..10 onto 0..255 gives 127.5, cut to 127.
    const double result = outLow + (outHigh - outLow) * (static_cast<double>(limited - inLow) / (inHigh - inLow));
    return static_cast<int>(result);
}

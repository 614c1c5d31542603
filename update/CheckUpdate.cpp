/*
 * Asks the update service on a worker thread whether a newer release exists and turns the JSON
 * answer into an error flag, an update flag and a download address. gotoCheck marks the check as
 * failed, makes a fresh Reply and starts the worker, which fills that Reply and nothing else. The
 * watcher's finished signal then runs getmyReply, which judges the body through parseJson, words
 * the failure and emits checkFinished.
 */
#include "update/CheckUpdate.h"

#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/JsonRead.h"
#include "core/VisibleText.h"
#include "update/AsyncJob.h"
#include "update/UpdateSettings.h"

#include <QJsonObject>
#include <QUrl>

#include <memory>

const int VERSION_NUMBER = 10;

const int CheckUpdate::DefaultTimeoutMs = 30000;

CheckUpdate::CheckUpdate(QObject* parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &CheckUpdate::getmyReply);
}

QString CheckUpdate::requestUrl()
{
    // The package name is percent-encoded so that a character such as & or = in it cannot start
    // another parameter. With VERSION_NUMBER 10 the address ends in "&version_code=10".
    return UpdateSettings::serviceRoot() + QStringLiteral("/api/fablepc/updateandnews?package_name=")
        + QString::fromLatin1(QUrl::toPercentEncoding(UpdateSettings::bundleId()))
        + QStringLiteral("&version_code=") + QString::number(VERSION_NUMBER);
}

bool CheckUpdate::isReleaseAddress(const QString& p_address)
{
    return UpdateRequest::isWebAddress(p_address);
}

void CheckUpdate::gotoCheck()
{
    // Until its reply has been judged, a check counts as failed.
    setOutcome(true, false, QString());
    m_failureText.clear();
    m_requestUrl = requestUrl();
    // Each check gets a Reply of its own: the worker of an earlier check may still be writing into
    // its old one, which its shared pointer keeps alive.
    m_pReply = std::make_shared<Reply>();
    m_watcher.setFuture(Utils::runAsync(nullptr, QThread::InheritPriority, &CheckUpdate::checkFableVersion, this,
                                        m_requestUrl, m_timeoutMs, m_pReply));
}

void CheckUpdate::cannel()
{
    m_watcher.cancel();
}

void CheckUpdate::checkFableVersion(QString p_address, int p_timeoutMs, std::shared_ptr<Reply> p_reply) const
{
    p_reply->body = UpdateRequest::get(p_address, p_timeoutMs, UpdateRequest::SafeRedirects, &p_reply->failure);
}

void CheckUpdate::getmyReply()
{
    const Reply reply = m_pReply ? *m_pReply : Reply();
    // The judging comes first because it sets m_error, on which the failure text below depends.
    parseJson(reply.body);
    m_failureText = m_error ? requestFailureText(reply.failure, m_timeoutMs) : QString();
    if (!m_failureText.isEmpty()) {
        // The log takes the request's own words where there are any; the user sees the shorter
        // m_failureText.
        const QString words = reply.failure.words.isEmpty() ? m_failureText : reply.failure.words;
        WRITE_LOG(1, QStringLiteral("CheckUpdate: no answer to judge from %1: %2").arg(m_requestUrl, words));
    }
    emit checkFinished(m_error, m_needUpdate, m_fileUrl);
}

QString CheckUpdate::requestFailureText(const UpdateRequest::Failure& p_failure, int p_timeoutMs)
{
    switch (p_failure.kind) {
    case UpdateRequest::Failure::NotFetched: return tr("更新服务的地址不是 http 或 https 地址");
    case UpdateRequest::Failure::NoAnswer:
        // Three significant digits in seconds: 30000 ms reads "30", 2500 ms reads "2.5".
        return tr("更新服务在 %1 秒内没有应答").arg(QString::number(p_timeoutMs / 1000.0, 'g', 3));
    // A status without a reason phrase would leave a space at the end, as in "404 ", which
    // trimmed() removes.
    case UpdateRequest::Failure::NetworkError:
        // The network's words for an error status hold the whole address, which the log keeps.
        if (p_failure.status > 0)
            return tr("更新服务回答 %1 %2")
                .arg(QString::number(p_failure.status), VisibleText::escapeControls(p_failure.reason))
                .trimmed();
        return p_failure.words;
    case UpdateRequest::Failure::None: break;
    }
    return QString();
}

void CheckUpdate::setOutcome(bool p_error, bool p_needUpdate, const QString& p_fileUrl)
{
    m_error = p_error;
    m_needUpdate = p_needUpdate;
    m_fileUrl = p_fileUrl;
}

void CheckUpdate::parseJson(QByteArray p_json)
{
    // Failure is the starting point here too, so each early return below leaves the check failed
    // with no address.
    setOutcome(true, false, QString());
    QJsonObject reply;
    if (!UpdateRequest::readObject(p_json, &reply))
        return;

    if (JsonRead::integer(reply.value(QStringLiteral("code"))) != 100) {
        qCDebug(lcUpdate) << "message = " << JsonRead::string(reply.value(QStringLiteral("message")));
        return;
    }

    // From here the service has accepted the request: code 100 without a data object is a
    // successful check that found no update.
    m_error = false;
    const QJsonValue dataValue = reply.value(QStringLiteral("data"));
    if (dataValue.isObject()) {
        const QJsonObject data = dataValue.toObject();
        if (data.contains(QStringLiteral("code"))) {
            const int code = JsonRead::integer(data.value(QStringLiteral("code")));
            m_needUpdate = code == 1;
            qCDebug(lcUpdate) << "data : code = " << code;
        }
        if (data.contains(QStringLiteral("file_url"))) {
            m_fileUrl = JsonRead::string(data.value(QStringLiteral("file_url")));
            qCDebug(lcUpdate) << "fileurl = " << m_fileUrl;
        }
        qCDebug(lcUpdate) << "updatedetail = " << JsonRead::string(data.value(QStringLiteral("update_detail")));
        qCDebug(lcUpdate) << "forceupdateflag = " << JsonRead::integer(data.value(QStringLiteral("force_update")));
    }

    // The address goes to the browser: anything but a plain web address fails the check.
    if (m_needUpdate && !isReleaseAddress(m_fileUrl)) {
        // The address is cut to 300 characters and percent-encoded, so control characters in it
        // cannot break the log line. The characters listed stay readable, and % among them keeps
        // existing escapes from being encoded twice.
        WRITE_LOG(1, QStringLiteral("CheckUpdate: the release address \"%1\" is not an http or https address; "
                                    "the check counts as failed")
                         .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_fileUrl.left(300), ":/?&=#%@+"))));
        // The address is cleared along with the flag, so receivers of checkFinished never get the
        // refused one.
        setOutcome(true, false, QString());
    }
    qCDebug(lcUpdate) << "updateflag = " << m_needUpdate;
    qCDebug(lcUpdate) << "updatefileurl = " << m_fileUrl;
}

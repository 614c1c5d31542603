/*
 * Fetches an address with a GET whose outcome it waits for in place, and turns a reply body into a
 * JSON object. A fetch first passes the address through the web address rule, then runs a local
 * event loop until the reply finishes or the timer fires, and last sorts the outcome into a
 * Failure and a body. The two results are independent: an error status fills the Failure and can
 * still return the body. Parsing is a separate step for the caller.
 */
#include "update/UpdateRequest.h"

#include "core/JsonTextReader.h"
#include "core/LogCategories.h"

#include <QEventLoop>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

QByteArray UpdateRequest::get(const QString& p_address, int p_timeoutMs, Redirects p_redirects, Failure* p_pFailure)
{
    const auto fail = [p_pFailure](Failure::Kind p_kind, const QString& p_words, int p_status = 0,
                                   const QString& p_reason = QString()) {
        if (p_pFailure)
            *p_pFailure = Failure{p_kind, p_words, p_status, p_reason};
    };
    // Clears the caller's Failure first, so that one reused from an earlier GET keeps no old
    // error.
    fail(Failure::None, QString());
    qCDebug(lcUpdate) << "UpdateRequest: thread" << QThread::currentThread() << "\n requesturl =" << p_address;
    if (!isWebAddress(p_address)) {
        qCDebug(lcUpdate) << "UpdateRequest: not an http or https address, nothing fetched";
        fail(Failure::NotFetched, QString());
        return QByteArray();
    }

    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(p_address, QUrl::StrictMode)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         p_redirects == SafeRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                      : QNetworkRequest::ManualRedirectPolicy);
    // Declared after the manager and so destroyed before it: the manager is the reply's parent and
    // would otherwise delete it a second time.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(p_timeoutMs);
    // A reply that is already finished sends no further finished signal, and the loop would then
    // run until the timeout.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    QByteArray body;
    if (!reply->isFinished()) {
        qCDebug(lcUpdate) << "UpdateRequest: no answer within" << p_timeoutMs << "ms";
        // abort() emits finished itself; the loop has ended by now and needs no more of it.
        QObject::disconnect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        reply->abort();
        fail(Failure::NoAnswer, QString());
        return body;
    }
    // No return here: the body of an error answer is still read below. A 404 gives status 404,
    // while a refused connection has no status attribute, which toInt() turns into 0.
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcUpdate) << "UpdateRequest: reply error" << reply->error() << reply->errorString();
        fail(Failure::NetworkError, reply->errorString(),
             reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    }
    if (reply->isReadable()) {
        body = reply->readAll();
        qCDebug(lcUpdate) << "json = " << QString::fromUtf8(body);
    }
    return body;
}

bool UpdateRequest::readObject(const QByteArray& p_body, QJsonObject* p_object)
{
    if (p_body.isEmpty())
        return false;
    QJsonParseError parseError;
    const QJsonValue root = JsonTextReader::read(p_body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCDebug(lcUpdate) << "json_error =" << parseError.errorString();
        return false;
    }
    // Valid JSON such as [1,2] ends here; on each false return *p_object keeps what it held.
    if (!root.isObject())
        return false;
    *p_object = root.toObject();
    return true;
}

bool UpdateRequest::isWebAddress(const QString& p_address)
{
    const QUrl url(p_address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

#pragma once

#include "update/UpdateRequest.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <memory>

// The application's version code as the update service knows it; the text shown to the user is
// g_scratchVersion.
extern const int VERSION_NUMBER;

// Asks the update service whether a newer release of this application exists and where it can
// be downloaded. The request waits on a worker thread of its own; the reply is judged on the GUI
// thread, and every check ends in exactly one checkFinished.
class CheckUpdate : public QObject
{
    Q_OBJECT
public:
    // How long a check waits for the service before it counts as failed.
    static const int DefaultTimeoutMs;

    explicit CheckUpdate(QObject* parent = nullptr);

    // Starts a check and returns at once; a check still under way is no longer watched.
    void gotoCheck();
    // Cancels the watched check: one that has not begun is skipped, one under way runs on. Either
    // way checkFinished still comes.
    void cannel();

    // What the request of a check brought back: the body of the service's answer (empty when none
    // came within the time-out or it could not be read) and what went wrong with the request.
    struct Reply
    {
        QByteArray body;
        UpdateRequest::Failure failure;
    };

    // The request of a check, blocking, on the worker thread: fills p_reply. The reply travels
    // beside the future, so a check cancelled while its request runs still reports what came
    // back. It touches no member, so the object may go while a request runs.
    void checkFableVersion(QString p_address, int p_timeoutMs, std::shared_ptr<Reply> p_reply) const;

    // Judges a reply body into the outcome below.
    void parseJson(QByteArray p_json);

    bool hasError() const { return m_error; }
    // Why the last check failed, for the user; empty when it did not, or when the service
    // answered but the answer said no update could be checked.
    QString failureText() const { return m_failureText; }
    bool needUpdate() const { return m_needUpdate; }
    QString fileUrl() const { return m_fileUrl; }
    QString lastRequestUrl() const { return m_requestUrl; }

    void setTimeout(int p_ms) { m_timeoutMs = p_ms; }

    // The service's address for this application's version.
    static QString requestUrl();
    // Whether a release address may be opened in the browser: a valid absolute http or https
    // address with a host.
    static bool isReleaseAddress(const QString& p_address);
    // What went wrong with a check's request, for the user; empty when nothing did. An error
    // status is told by its number and the server's reason phrase.
    static QString requestFailureText(const UpdateRequest::Failure& p_failure, int p_timeoutMs);

signals:
    void checkFinished(bool p_error, bool p_needUpdate, QString p_fileUrl);

private slots:
    void getmyReply();

private:
    void setOutcome(bool p_error, bool p_needUpdate, const QString& p_fileUrl);

    bool m_needUpdate = false;
    bool m_error = false;
    QString m_fileUrl;
    QString m_failureText;
    QString m_requestUrl;
    int m_timeoutMs = DefaultTimeoutMs;
    // The reply of the watched check, filled by its worker before the future finishes.
    std::shared_ptr<Reply> m_pReply;
    QFutureWatcher<void> m_watcher;
};

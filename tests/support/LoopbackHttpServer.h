#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 with a free port for tests: records every request it
// receives and answers each path with a canned reply (a body with a status, a redirect, a file's
// bytes), after a delay, or not at all. Paths without a reply get 404. It lives in the thread
// that made it, whose event loop must run for it to answer.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QUrl url; // path and query as the client sent them
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QString path() const { return url.path(); }
        QUrlQuery query() const { return QUrlQuery(url); }
        QByteArray header(const QByteArray& name) const;
    };

    struct Reply
    {
        int status = 200;
        // The status line's reason phrase; empty: the usual one of the status.
        QByteArray reason;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;
        bool silent = false;       // accept the request and never answer
        bool sendLength = true;    // false: no Content-Length, the body ends with the connection
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>", without a trailing "/".
    QString baseUrl() const;
    QString url(const QString& path) const { return baseUrl() + path; }

    void setReply(const QString& path, const Reply& reply);
    void setJson(const QString& path, const QByteArray& json, int status = 200);
    void setFile(const QString& path, const QByteArray& bytes, int status = 200);
    void setRedirect(const QString& path, const QString& location, int status = 302);
    void setSilent(const QString& path);

    QList<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Connections still open (a silent path keeps its client's open).
    int openConnections() const { return m_buffers.size(); }

signals:
    void requestReceived();

private slots:
    void onNewConnection();

private:
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    static void send(QTcpSocket* socket, const Reply& reply);

    QTcpServer m_server;
    QHash<QString, Reply> m_replies;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
};

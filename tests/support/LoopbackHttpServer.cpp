/*
 * Accepts connections on a free loopback port, gathers each one's bytes until a whole request is
 * there, records it and answers with the reply stored for its path. Control passes from
 * onNewConnection through onReadyRead and answer to send, which closes the connection. The buffer
 * map also serves as the list of open connections, so a socket's entry stays from its acceptance
 * until it disconnects. A reply is looked up when the request is complete, so it must be set by
 * then; setting a path again replaces its reply.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

QByteArray LoopbackHttpServer::Request::header(const QByteArray& name) const
{
    // The first header of that name wins, whatever its case. A missing header and one with an
    // empty value both give an empty result.
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // keys() returns a copy, which the loop needs: abort() emits disconnected, and its handler
    // removes the socket from the map.
    for (QTcpSocket* socket : m_buffers.keys())
        socket->abort();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void LoopbackHttpServer::setReply(const QString& path, const Reply& reply)
{
    m_replies.insert(path, reply);
}

void LoopbackHttpServer::setJson(const QString& path, const QByteArray& json, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = json;
    setReply(path, reply);
}

void LoopbackHttpServer::setFile(const QString& path, const QByteArray& bytes, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = bytes;
    reply.contentType = "application/octet-stream";
    setReply(path, reply);
}

void LoopbackHttpServer::setRedirect(const QString& path, const QString& location, int status)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    reply.headers.append({"Location", location.toUtf8()});
    setReply(path, reply);
}

void LoopbackHttpServer::setSilent(const QString& path)
{
    Reply reply;
    reply.silent = true;
    setReply(path, reply);
}

void LoopbackHttpServer::onNewConnection()
{
    // Several connections may be waiting when the signal comes, so the queue is emptied.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    if (!m_buffers.contains(socket))
        return;
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();

    // One request per connection; the client reads the answer until the connection closes.
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Splitting at the newline leaves a carriage return at each line's end, which trimmed() takes
    // off. value() gives an empty string where a part is missing.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.url = QUrl::fromEncoded(requestLine.value(1));
    int contentLength = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines.at(i).left(colon).trimmed();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toInt();
    }
    // Waits for the rest of the body; the headers are parsed again when more arrives. With the
    // blank line found at 120 and a Content-Length of 10, 120 + 4 + 10 = 134 bytes are needed.
    if (buffer.size() < headerEnd + 4 + contentLength)
        return;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    buffer.clear();
    // Later bytes are ignored from here on. Only readyRead is disconnected, so the handler that
    // cleans up after the connection still runs.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    // Stored before the signal, so a slot finds the request in requests(), and before answering,
    // so silent paths are recorded too.
    m_requests.append(request);
    emit requestReceived();
    answer(socket, request);
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    Reply reply;
    // The query takes no part in the match: "/a?x=1" gets the reply of "/a".
    const auto found = m_replies.constFind(request.path());
    if (found != m_replies.constEnd()) {
        reply = found.value();
    } else {
        reply.status = 404;
        reply.contentType = "text/plain";
        reply.body = "not found";
    }
    if (reply.silent)
        return;
    if (reply.delayMs <= 0) {
        send(socket, reply);
        return;
    }
    // The client may leave during the delay and its socket be deleted; the guard is null then and
    // nothing is sent. The reply is captured by value, so changing the path's reply meanwhile has
    // no effect on this answer.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(reply.delayMs, this, [guard, reply] {
        if (guard)
            send(guard, reply);
    });
}

void LoopbackHttpServer::send(QTcpSocket* socket, const Reply& reply)
{
    const QByteArray reason = reply.reason.isEmpty() ? reasonPhrase(reply.status) : reply.reason;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    if (reply.sendLength)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(reply.body);
    // Data still waiting is written out before the socket closes. For a reply without a length,
    // this close marks the body's end.
    socket->disconnectFromHost();
}

#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// A GET of the update service or its file server, made and waited for on a worker thread of the
// update checks, and the rule for which addresses may be fetched at all.
class UpdateRequest
{
public:
    enum Redirects { NoRedirects, SafeRedirects };

    // Why a GET went wrong.
    struct Failure
    {
        enum Kind {
            None,
            NotFetched,   // the address is no http or https address
            NoAnswer,     // nothing complete came in time
            NetworkError  // the network or the server refused (an error status too)
        };
        Kind kind = None;
        // NetworkError: the network's own words (an error status's name the whole address).
        QString words;
        // NetworkError from an error status: the status and the server's reason phrase; 0 and
        // empty when no status came.
        int status = 0;
        QString reason;
    };

    // Blocks until the answer to a GET of p_address is complete or p_timeoutMs have passed, with
    // its own network manager and event loop. Returns the body, also of an error answer; empty when
    // nothing came in time (the request is then abandoned), the address may not be fetched, or the
    // body cannot be read. SafeRedirects follows redirects except from https to http. p_pFailure
    // (if given) says what went wrong; None when the answer came without an error.
    static QByteArray get(const QString& p_address, int p_timeoutMs, Redirects p_redirects,
                          Failure* p_pFailure = nullptr);

    // Reads a reply body that must be a JSON object; false for an empty body, a parse error
    // (written to the debug output) or another JSON value.
    static bool readObject(const QByteArray& p_body, QJsonObject* p_object);

    // A valid absolute http or https address with a host: the only kind fetched or opened.
    static bool isWebAddress(const QString& p_address);
};

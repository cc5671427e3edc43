#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A small HTTP/1.1 server on 127.0.0.1 for download tests. Each path (with its
// query) is given an answer; every request is counted, so a test can tell
// "fetched once" from "fetched again". Unknown paths get 404.
namespace testsupport {

struct Answer
{
    int status = 200;
    QByteArray contentType = "image/png"; // empty: no Content-Type header
    QByteArray body = "picture";
    QByteArray location;                  // a Location header when set
    int delayMs = 0;                      // before the status line
    bool silent = false;                  // read the request, never answer
    int chunks = 1;                       // the body in this many pieces...
    int chunkGapMs = 0;                   // ...sent this far apart
    int stopAfter = -1;                   // send this many body bytes only, then:
    bool hangUp = true;                   // close the connection (or keep it open, silent)
};

class HttpFixture : public QObject
{
    Q_OBJECT

public:
    HttpFixture();

    QString url(const QString &pathAndQuery) const;
    void serve(const QString &pathAndQuery, const Answer &answer);
    // A redirect from `from` to `to` (a path here or a whole link).
    void redirect(const QString &from, const QString &to, int status = 302);
    int hits(const QString &pathAndQuery) const;
    int totalHits() const;

private:
    void onConnection();
    void respond(class QTcpSocket *socket, const QString &target);

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, int> m_hits;
};

} // namespace testsupport

#pragma once

#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>

// How long a download may wait. Reaching the final response headers (connecting
// and every redirect included) has a limit; a body that keeps arriving has none,
// but one that falls silent is given up, so a dead connection cannot hold the
// media store forever.
struct DownloadLimits
{
    std::chrono::milliseconds headers = std::chrono::seconds(15);
    std::chrono::milliseconds silence = std::chrono::seconds(60);
};

// A waiting fetch's wake-up call.
class Turn : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void come();
};

// Fetches links into files. The body goes to "<target>.part" as it arrives and
// replaces the target in one rename when complete; a body served as video leaves
// an empty "<target>.video" marker beside it.
class Downloader : public QObject
{
    Q_OBJECT

public:
    explicit Downloader(DownloadLimits limits, QObject *parent = nullptr);

    // Never throws: a failure leaves the target as it was and removes the
    // ".part" file that it wrote.
    // Two fetches of one target run one after the other, never into one file.
    QCoro::Task<> fetch(QString link, QString target);

private:
    QNetworkAccessManager m_network;
    DownloadLimits m_limits;
    QSet<QString> m_targets;
    // Fetches waiting for their target to be free. QCoro resumes a signal's waiter
    // through one queued call per emission, so a signal emitted twice before the
    // first call runs would resume a wait that has already ended: each waiter has
    // a signal of its own that is emitted once.
    QList<Turn *> m_waiting;
};

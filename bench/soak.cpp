// Soak: the real program under a till's ordinary day, sped up. Pushes every
// 100 ms (orders growing line by line, payments, idle), a new ad playlist every
// 20 s from a local media server (now and then with an ad never seen before), a
// logo change every 30 s (a link, an upload, a stored upload), and a look at
// /v1/info every 5 s. Each minute it samples the program's open files, memory,
// threads and cache folder, and the answer times of that minute; at the end it
// says whether anything kept growing.
#include "support/httpfixture.h"
#include "support/procstatus.h"
#include "support/program.h"
#include "support/timedclient.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace testsupport;

namespace {

constexpr int poolSize = 12;

volatile std::sig_atomic_t interrupted = 0;

QByteArray png(int seed, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 180, 220));
    QPainter painter(&image);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(seed));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Answer picture(const QByteArray &bytes)
{
    Answer answer;
    answer.body = bytes;
    return answer;
}

QByteArray request(const QByteArray &method, const QByteArray &target, const QByteArray &body = {})
{
    QByteArray out = method + ' ' + target + " HTTP/1.1\r\nHost: display\r\n";
    if (method == "POST")
        out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

struct Minute
{
    qint64 rssKiB = 0;
    qint64 files = 0;
    qint64 threads = 0;
    qint64 cacheFiles = 0;
    qint64 cacheKiB = 0;
    QList<qint64> times;
    int failures = 0;
};

qint64 percentile(QList<qint64> times, double p)
{
    if (times.isEmpty())
        return 0;
    std::sort(times.begin(), times.end());
    return times[std::min<qsizetype>(times.size() - 1, qsizetype(p * times.size()))];
}

} // namespace

int main(int argc, char *argv[])
{
    // The driver only paints its ad pictures; it needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_soak LUMARO [MINUTES]\n");
        return 2;
    }
    const int minutes = args.value(2, QStringLiteral("30")).toInt();

    HttpFixture media;
    for (int i = 0; i < poolSize; ++i)
        media.serve(QStringLiteral("/ad/%1.png").arg(i), picture(png(i, 640)));
    for (int i = 0; i < 4; ++i)
        media.serve(QStringLiteral("/logo/%1.png").arg(i), picture(png(100 + i, 256)));

    QTemporaryDir home;
    Program display(home.path());
    if (RawClient(Program::port).isConnected()) {
        std::fprintf(stderr, "port %d is taken by another program\n", Program::port);
        return 2;
    }
    display.start(args.at(1));
    if (!display.waitUntilServing()) {
        std::fprintf(stderr, "the program did not start serving\n");
        return 2;
    }
    const qint64 pid = display.process().processId();
    const QString cache = display.adsFolder();

    QRandomGenerator random(7428);
    QStringList playlist;
    QByteArray logo = "\"logo\":\"\"";
    int freshAds = 0;
    int uploads = 0;
    const auto newPlaylist = [&] {
        playlist.clear();
        const int count = 3 + int(random.bounded(4));
        for (int i = 0; i < count; ++i)
            playlist.append(media.url(QStringLiteral("/ad/%1.png").arg(random.bounded(poolSize))));
        if (random.bounded(6) == 0) {
            // An ad never shown before: the cache must let go of old ones.
            const QString path = QStringLiteral("/new/%1.png").arg(freshAds);
            media.serve(path, picture(png(1000 + freshAds, 640)));
            playlist.append(media.url(path));
            ++freshAds;
        }
    };
    newPlaylist();

    TimedClient till(Program::port);
    QList<Minute> samples(1);
    till.answered = [&](const TimedClient::Answer &answer) {
        samples.last().times.append(answer.ms);
        if (answer.status != 200)
            ++samples.last().failures;
    };

    int tick = 0;
    int lines = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (till.isBusy())
            return;
        ++tick;
        const bool fresh = tick % 10 == 0;
        if (tick % 50 == 25) {
            till.send(request("GET", "/v1/info"), fresh);
            return;
        }
        if (tick % 200 == 0)
            newPlaylist();
        if (tick % 300 == 150) {
            // Cycles through a link, an upload and a stored upload.
            const int kind = (tick / 300) % 3;
            if (kind == 0) {
                logo = "\"logo\":\"" + media.url(QStringLiteral("/logo/%1.png").arg(random.bounded(4))).toUtf8() + "\"";
            } else if (kind == 2) {
                // A stored upload that may be gone by now: the till is told, nothing breaks.
                logo = "\"logo\":\"local:brand" + QByteArray::number((uploads + 3) % 5) + "\"";
            } else {
                const QByteArray id = "brand" + QByteArray::number(uploads++ % 5);
                const QByteArray upload = "{\"id\":\"" + id + "\",\"data\":\"" + png(200 + uploads, 128).toBase64() + "\"}";
                logo = "\"logo\":\"local:" + id + "\"";
                till.send(request("POST", "/v1/logo?account=soak&tablet=1", upload), fresh);
                return;
            }
        }
        // An order grows line by line, is paid, and the till goes idle.
        QByteArray state;
        if (lines < 25) {
            ++lines;
            QByteArray items;
            for (int i = 0; i < lines; ++i)
                items += (i ? "," : "") + QByteArray("{\"name\":\"Item ") + QByteArray::number(i)
                    + "\",\"qty\":1,\"unitPrice\":2.5,\"sum\":2.5}";
            state = "{\"state\":\"order\",\"lang\":\"en\",\"currency\":{\"symbol\":\"$\"},\"order\":{\"number\":\""
                + QByteArray::number(tick) + "\",\"items\":[" + items + "],\"subtotal\":" + QByteArray::number(lines * 2.5)
                + ",\"total\":" + QByteArray::number(lines * 2.5) + "}";
        } else if (lines < 35) {
            ++lines;
            state = "{\"state\":\"paid\",\"lang\":\"en\",\"order\":{\"number\":\"1\",\"items\":[],\"total\":62.5,"
                    "\"paid\":{\"total\":62.5,\"method\":\"card\"}}";
        } else {
            lines = (lines + 1) % 45;
            state = "{\"state\":\"idle\",\"lang\":\"de\"";
        }
        state += ",\"ads\":{\"urls\":[\"" + playlist.join(QStringLiteral("\",\"")).toUtf8() + "\"],\"seconds\":3}," + logo + "}";
        till.send(request("POST", "/v1/state?account=soak&tablet=1", state), fresh);
    });
    driver.start(100);

    std::printf("minute  rss_KiB  fds  threads  cache_files  cache_KiB  answers  failed  p50_ms  p99_ms  max_ms\n");
    std::fflush(stdout);
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        Minute &m = samples.last();
        m.rssKiB = statusField(pid, "VmRSS:");
        m.files = openFiles(pid);
        m.threads = statusField(pid, "Threads:");
        const QFileInfoList entries = QDir(cache).entryInfoList(QDir::Files);
        m.cacheFiles = entries.size();
        for (const QFileInfo &entry : entries)
            m.cacheKiB += entry.size() / 1024;
        std::printf("%6lld  %7lld  %3lld  %7lld  %11lld  %9lld  %7lld  %6d  %6lld  %6lld  %6lld\n",
                    qint64(samples.size()), m.rssKiB, m.files, m.threads, m.cacheFiles, m.cacheKiB,
                    qint64(m.times.size()), m.failures, percentile(m.times, 0.5), percentile(m.times, 0.99),
                    percentile(m.times, 1.0));
        std::fflush(stdout);
        if (samples.size() >= minutes || display.process().state() != QProcess::Running)
            app.quit();
        else
            samples.append(Minute {});
    });
    sampler.start(60000);
    // Ctrl-C ends the run early, with the program stopped and the minutes so far judged.
    std::signal(SIGINT, [](int) { interrupted = 1; });
    std::signal(SIGTERM, [](int) { interrupted = 1; });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (interrupted)
            app.quit();
    });
    watch.start(200);
    app.exec();
    driver.stop();

    // Growth is judged after a warm-up: the second half may not climb past
    // what the first half reached, beyond a small margin.
    const bool alive = display.process().state() == QProcess::Running;
    int failures = 0;
    for (const Minute &m : samples)
        failures += m.failures;
    if (samples.last().rssKiB == 0) // a minute cut short by Ctrl-C
        samples.removeLast();
    if (samples.size() < 2) {
        std::printf("verdict: too short to judge growth (at least two whole minutes)\n");
        return alive && failures == 0 ? 0 : 1;
    }
    const qsizetype warm = samples.size() >= 4 ? 1 : 0;
    const qsizetype half = std::max(warm + 1, samples.size() / 2);
    const auto peak = [&](qsizetype from, qsizetype to, auto field) {
        qint64 top = 0;
        for (qsizetype i = from; i < to; ++i)
            top = std::max(top, samples[i].*field);
        return top;
    };
    const qint64 rssFirst = peak(warm, half, &Minute::rssKiB);
    const qint64 rssSecond = peak(half, samples.size(), &Minute::rssKiB);
    const qint64 filesFirst = peak(warm, half, &Minute::files);
    const qint64 filesSecond = peak(half, samples.size(), &Minute::files);
    const qint64 cacheFirst = peak(warm, half, &Minute::cacheFiles);
    const qint64 cacheSecond = peak(half, samples.size(), &Minute::cacheFiles);

    QStringList growth;
    if (!alive)
        growth.append(QStringLiteral("the program ended"));
    if (rssSecond > rssFirst + std::max<qint64>(8 * 1024, rssFirst / 20))
        growth.append(QStringLiteral("memory %1 -> %2 KiB").arg(rssFirst).arg(rssSecond));
    if (filesSecond > filesFirst + 4)
        growth.append(QStringLiteral("open files %1 -> %2").arg(filesFirst).arg(filesSecond));
    if (cacheSecond > cacheFirst + 4)
        growth.append(QStringLiteral("cache files %1 -> %2").arg(cacheFirst).arg(cacheSecond));
    if (failures > 0)
        growth.append(QStringLiteral("%1 requests failed").arg(failures));
    std::printf("peaks, first half / second half: rss %lld / %lld KiB, fds %lld / %lld, cache files %lld / %lld\n",
                rssFirst, rssSecond, filesFirst, filesSecond, cacheFirst, cacheSecond);
    std::printf("verdict: %s\n", growth.isEmpty() ? "nothing grew without bound"
                                                   : qPrintable(QStringLiteral("FAULT: ") + growth.join(QStringLiteral("; "))));
    return growth.isEmpty() ? 0 : 1;
}

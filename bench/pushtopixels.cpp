// Push to pixels, in one process with the software renderer: the time from a
// state push written to the API's socket to the first frame swapped after the
// display took it.
//
//   bench_pushtopixels WIDTH HEIGHT PUSHES           a line added to or removed from a 30-line order
//   bench_pushtopixels WIDTH HEIGHT PUSHES 2000      a 2,000-line order: decode, first frame, scroll to the end
#include "orderjson.h"
#include "services/adsservice.h"
#include "services/displaycontroller.h"
#include "services/displayserver.h"
#include "services/settingsservice.h"
#include "ui/glassbackground.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

// Imports the statically linked QML plugin, so the module loaded from qrc below can be resolved.
Q_IMPORT_QML_PLUGIN(LumaroPlugin)

namespace {

struct Figures
{
    QList<double> samples;

    // Sorts in place on each call. An empty list gives 0, and q = 1.0 clamps to the last index,
    // the maximum; with 300 samples, q = 0.5 picks index 150.
    double at(double q)
    {
        std::sort(samples.begin(), samples.end());
        return samples.isEmpty() ? 0.0
                                 : samples[std::min<qsizetype>(samples.size() - 1, qsizetype(q * samples.size()))];
    }
    QByteArray line()
    {
        return QStringLiteral("n=%1 p50_ms=%2 p99_ms=%3 max_ms=%4")
            .arg(samples.size())
            .arg(at(0.5), 0, 'f', 2)
            .arg(at(0.99), 0, 'f', 2)
            .arg(at(1.0), 0, 'f', 2)
            .toUtf8();
    }
};

// Spins the event loop for the given time so sockets, timers and rendering keep running; each turn
// waits at most 5 ms.
void settle(int ms)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Sums the render counts of every GlassBackground under the root; main subtracts a count taken
// before the pushes to get the redraws they caused.
int backdropRenders(QQuickView &view)
{
    int renders = 0;
    for (GlassBackground *b : view.rootObject()->findChildren<GlassBackground *>())
        renders += b->renderCount();
    return renders;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before QGuiApplication exists. The offscreen platform is used only when the
    // caller chose none.
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Missing arguments default to 1920×1080, 300 pushes and small-order mode; text that is not a
    // number gives 0.
    const int width = args.value(1, QStringLiteral("1920")).toInt();
    const int height = args.value(2, QStringLiteral("1080")).toInt();
    const int pushes = args.value(3, QStringLiteral("300")).toInt();
    const int bigLines = args.value(4, QStringLiteral("0")).toInt();

    QTemporaryDir dir;
    // waitFor runs each coroutine to completion before the next line.
    auto settings = QCoro::waitFor(SettingsService::load(dir.path()));
    auto ads = QCoro::waitFor(AdsService::load(settings->preferences(), dir.filePath(QStringLiteral("ads"))));
    DisplayController controller(*settings, *ads);
    // The payload hook hands each decoded push straight to the controller, so the API and the
    // display share this one process.
    DisplayServer server(*settings, DisplayServer::Hooks {
                                        .onPayload = [&](const DisplayPayload &payload) { controller.apply(payload); },
                                        .onLogo = {},
                                        .logoId = [] { return QString(); },
                                        .onFocus = {},
                                    },
                         0);
    QCoro::waitFor(server.start());

    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Set before setSource, so the root object is created with these properties already in place.
    view.setInitialProperties({ { QStringLiteral("controller"), QVariant::fromValue(&controller) },
                                { QStringLiteral("settings"), QVariant::fromValue(settings.get()) },
                                { QStringLiteral("server"), QVariant::fromValue(&server) },
                                { QStringLiteral("ads"), QVariant::fromValue(ads.get()) } });
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Lumaro/LumaroApp.qml")));
    view.resize(width, height);
    view.show();

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.port());
    if (!client.waitForConnected(5000)) {
        std::fprintf(stderr, "cannot connect to the API\n");
        return 1;
    }
    QByteArray answers;
    QObject::connect(&client, &QTcpSocket::readyRead, &client, [&] { answers += client.readAll(); });

    // A sample runs from the write to the first frame swapped after the display took the push.
    QElapsedTimer clock;
    clock.start();
    // -1 means no push is outstanding; waitForFrame loops while a timestamp is set.
    qint64 sentAt = -1;
    bool taken = false;
    double lastMs = 0;
    // A change marks the push as taken only while one is outstanding, so frames swapped before the
    // display took the push are not counted. The next swap then records the latency and clears
    // both flags.
    QObject::connect(&controller, &DisplayController::changed, &view, [&] { taken = sentAt >= 0; });
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (taken) {
            lastMs = (clock.nsecsElapsed() - sentAt) / 1e6;
            sentAt = -1;
            taken = false;
        }
    });
    // Gives up after 5 s and returns false; push's caller then appends no sample.
    auto waitForFrame = [&] {
        QElapsedTimer wait;
        wait.start();
        while (sentAt >= 0 && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return sentAt < 0;
    };
    auto push = [&](const std::string &body) {
        taken = false;
        sentAt = clock.nsecsElapsed();
        client.write(QByteArray::fromStdString(pushRequest(body)));
        return waitForFrame();
    };

    const std::string order30 = orderJson(30);
    const std::string order31 = orderJson(31);
    // An untimed first push puts the order screen up before measuring.
    push(order30);
    settle(1500); // the order screen is up and its backdrop drawn

    if (bigLines <= 0) {
        const int rendersBefore = backdropRenders(view);
        Figures frames;
        for (int i = 0; i < pushes; ++i) {
            // Alternating between 31 and 30 lines means each push adds or removes exactly one
            // line.
            if (push(i % 2 == 0 ? order31 : order30))
                frames.samples.append(lastMs);
            settle(20);
        }
        std::printf("push_to_pixels %dx%d %s backdrop_redraws=%d\n", width, height, frames.line().constData(),
                    backdropRenders(view) - rendersBefore);
        return 0;
    }

    const std::string big = orderJson(bigLines);
    Figures decode;
    for (int i = 0; i < pushes; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Decoding is timed alone, with no socket or display involved.
        const DisplayPayload payload = DisplayPayload::fromJson(nlohmann::json::parse(big));
        decode.samples.append(timer.nsecsElapsed() / 1e6);
        if (!payload.order || payload.order->items.size() != bigLines) {
            std::fprintf(stderr, "the order did not decode whole\n");
            return 1;
        }
    }

    // If no item carries this name, the scroll figures stay empty and print n=0 with zeros.
    QQuickItem *list = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("orderLines"));
    Figures first;
    Figures scroll;
    for (int i = 0; i < pushes; ++i) {
        if (push(big))
            first.samples.append(lastMs);
        settle(200);
        if (list) {
            taken = false;
            // The scroll involves no controller change, so taken is set by hand, and the next
            // swapped frame ends the sample.
            sentAt = clock.nsecsElapsed();
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            taken = true;
            if (waitForFrame())
                scroll.samples.append(lastMs);
        }
        // Going back to 30 lines makes the next big push a real change again; this push is not
        // sampled.
        push(order30);
        settle(200);
    }
    std::printf("big_order lines=%d %dx%d decode %s\n", bigLines, width, height, decode.line().constData());
    std::printf("big_order lines=%d %dx%d push_to_first_frame %s\n", bigLines, width, height, first.line().constData());
    std::printf("big_order lines=%d %dx%d scroll_to_end %s\n", bigLines, width, height, scroll.line().constData());
    return 0;
}

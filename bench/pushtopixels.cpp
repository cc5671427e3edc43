// Push to pixels: the time from a state push that adds a line to a 30-line
// order to the frame that shows it, with the software renderer.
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
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(LumaroPlugin)

namespace {

DisplayPayload orderOf(int lines)
{
    DisplayPayload payload;
    payload.state = DisplayState::order;
    payload.currency = QStringLiteral("€");
    DisplayOrder order;
    order.number = QStringLiteral("1042");
    for (int i = 0; i < lines; ++i) {
        const double price = 2.5 + i % 7;
        order.items.append(DisplayItem { QStringLiteral("Item number %1").arg(i + 1), 1.0 + i % 3, price, {},
                                         price * (1 + i % 3) });
        order.subtotal += order.items.last().sum;
    }
    order.total = order.subtotal;
    payload.order = order;
    return payload;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int width = args.value(1, QStringLiteral("1920")).toInt();
    const int height = args.value(2, QStringLiteral("1080")).toInt();
    const int pushes = args.value(3, QStringLiteral("300")).toInt();

    QTemporaryDir dir;
    auto settings = QCoro::waitFor(SettingsService::load(dir.path()));
    auto ads = QCoro::waitFor(AdsService::load(settings->preferences(), dir.filePath(QStringLiteral("ads"))));
    DisplayController controller(*settings, *ads);
    DisplayServer server(*settings, {}, 0);

    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setInitialProperties({ { QStringLiteral("controller"), QVariant::fromValue(&controller) },
                                { QStringLiteral("settings"), QVariant::fromValue(settings.get()) },
                                { QStringLiteral("server"), QVariant::fromValue(&server) },
                                { QStringLiteral("ads"), QVariant::fromValue(ads.get()) } });
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Lumaro/LumaroApp.qml")));
    view.resize(width, height);
    view.show();

    QElapsedTimer clock;
    clock.start();
    qint64 pushedAt = -1;
    QList<double> samples;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (pushedAt >= 0) {
            samples.append((clock.nsecsElapsed() - pushedAt) / 1e6);
            pushedAt = -1;
        }
    });

    auto settle = [&](int ms) {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };

    controller.apply(orderOf(30));
    settle(1500); // the order screen is up and its backdrop drawn
    int rendersBefore = 0;
    for (GlassBackground *b : view.rootObject()->findChildren<GlassBackground *>())
        rendersBefore += b->renderCount();

    for (int i = 0; i < pushes; ++i) {
        pushedAt = clock.nsecsElapsed();
        controller.apply(orderOf(i % 2 == 0 ? 31 : 30));
        QElapsedTimer wait;
        wait.start();
        while (pushedAt >= 0 && wait.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        settle(20);
    }

    int rendersAfter = 0;
    for (GlassBackground *b : view.rootObject()->findChildren<GlassBackground *>())
        rendersAfter += b->renderCount();

    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples.isEmpty() ? 0.0 : samples[std::min<qsizetype>(samples.size() - 1, qsizetype(q * samples.size()))]; };
    std::printf("push_to_pixels %dx%d pushes=%lld p50_ms=%.2f p99_ms=%.2f max_ms=%.2f backdrop_redraws=%d\n", width,
                height, static_cast<long long>(samples.size()), at(0.5), at(0.99), samples.isEmpty() ? 0.0 : samples.last(),
                rendersAfter - rendersBefore);
    return 0;
}

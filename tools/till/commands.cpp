/*
 * Runs the command named in Options as one or more requests to the display and yields the process
 * exit code: 0 on success, refused (1) when the display says no, cannot be reached or media cannot
 * be served, and unusable (2) for a local file or folder that cannot be used. runCommand builds
 * one Display and the Scene for the chosen language and currency, then dispatches to a helper.
 * Each helper builds a state with statePush and awaits Display::pushState, judging only
 * Answer::ok(). The serving commands start a MediaServer on the local address that faces the
 * display and keep it alive: serveAds until the application is about to quit, demo until every
 * slide is fetched or about 30 seconds pass.
 */
#include "commands.h"

#include "console.h"
#include "display.h"
#include "mediaserver.h"
#include "scene.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using nlohmann::json;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Exit code for a refusal by the display, no answer at all, or a media server that could not
// start.
constexpr int refused = 1;
// Exit code for a local file or folder that cannot be read or holds nothing usable.
constexpr int unusable = 2;

// Yields the file's content only when it parses to a JSON object; an unreadable file, bad syntax,
// an array or a scalar each give nullopt after a warning.
std::optional<json> readOrderFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(u"Cannot read %1: %2"_s.arg(fileName, file.errorString()));
        return std::nullopt;
    }
    // With exceptions off, bad syntax yields a discarded value, which is not an object, so the
    // check below also catches it.
    json value = json::parse(file.readAll().toStdString(), nullptr, false);
    if (!value.is_object()) {
        warn(u"%1 does not hold a JSON object."_s.arg(fileName));
        return std::nullopt;
    }
    return value;
}

// Without arguments the scene's full order is pushed; otherwise only the first argument is read,
// as a JSON file.
QCoro::Task<int> order(const Options &options, Display &display, const Scene &scene)
{
    json push;
    if (options.arguments.isEmpty()) {
        push = statePush("order", scene, orderJson(scene, fullOrder(scene)));
    } else {
        const auto file = readOrderFile(options.arguments.first());
        if (!file)
            co_return unusable;
        // A whole state push is sent as it is; a bare order is wrapped in one.
        push = file->contains("state") ? *file : statePush("order", scene, *file);
    }
    co_return (co_await display.pushState(push)).ok() ? 0 : refused;
}

QCoro::Task<int> paid(const Options &options, Display &display, const Scene &scene)
{
    json sample = orderJson(scene, fullOrder(scene));
    // An explicit --total wins; otherwise totalOf computes it from the sample order just built.
    sample["paid"] = { { "total", options.total.value_or(totalOf(sample)) }, { "method", options.method.toStdString() } };
    co_return (co_await display.pushState(statePush("paid", scene, sample))).ok() ? 0 : refused;
}

QCoro::Task<int> logo(const Options &options, Display &display)
{
    // arguments[0] is the logo id and arguments[1] the image path, so this command needs at least
    // two arguments.
    QFile file(options.arguments[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(u"Cannot read %1: %2"_s.arg(file.fileName(), file.errorString()));
        co_return unusable;
    }
    co_return (co_await display.uploadLogo(options.arguments[0], file.readAll())).ok() ? 0 : refused;
}

QCoro::Task<int> ads(const Options &options, Display &display, const Scene &scene)
{
    // Only a warning: every argument, passing or not, still goes into the playlist below.
    for (const QString &url : options.arguments) {
        if (!url.startsWith(u"http"))
            warn(u"The display ignores %1: links must start with http:// or https://."_s.arg(url));
    }
    // Idle carries no order; the arguments become the playlist, sent with options.seconds.
    const json push = statePush("idle", scene, std::nullopt, options.arguments, options.seconds);
    co_return (co_await display.pushState(push)).ok() ? 0 : refused;
}

// Starts serving `files` on the address that faces the display; none when that fails (said why).
QCoro::Task<std::unique_ptr<MediaServer>> startServing(const Options &options, const QStringList &files)
{
    // An empty address means the display could not be reached, so nothing is served.
    const auto address = co_await addressFacing(options.host, options.port);
    if (!address) {
        warn(u"Could not reach Lumaro at %1:%2: is it running there, and does that computer's firewall let port %2 in?"_s
                 .arg(options.host).arg(options.port));
        co_return std::unique_ptr<MediaServer>();
    }
    // The caller owns the returned server, which lives only as long as the caller keeps the
    // pointer.
    auto server = std::make_unique<MediaServer>(files);
    if (!server->listen(*address)) {
        warn(u"Cannot serve the files on %1: %2"_s.arg(address->toString(), server->errorString()));
        co_return std::unique_ptr<MediaServer>();
    }
    co_return server;
}

QCoro::Task<int> serveAds(const Options &options, Display &display, const Scene &scene)
{
    if (!QFileInfo(options.serveFolder).isDir()) {
        warn(u"%1 is not a folder."_s.arg(QDir::toNativeSeparators(options.serveFolder)));
        co_return unusable;
    }
    // With no media found the command ends before any network request is made.
    const QStringList files = MediaServer::mediaIn(options.serveFolder);
    if (files.isEmpty()) {
        warn(u"%1 holds no pictures or videos (png, jpg, webp, gif, bmp, mp4, m4v, mov, webm, mkv)."_s
                 .arg(QDir::toNativeSeparators(options.serveFolder)));
        co_return unusable;
    }
    const auto server = co_await startServing(options, files);
    if (!server)
        co_return refused;
    const QStringList links = server->links();
    for (const QString &link : links)
        say(u"Serving %1"_s.arg(link));
    // On a refusal the server is dropped with this frame and the command ends with refused.
    if (!(co_await display.pushState(statePush("idle", scene, std::nullopt, links, options.seconds))).ok())
        co_return refused;
    say(u"Keep this running until the display has downloaded every file (each download is listed below); Ctrl+C ends it."_s);
    // Suspends until aboutToQuit, keeping the server and its links alive while the display
    // downloads.
    co_await qCoro(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
    co_return 0;
}

QCoro::Task<int> demo(const Options &options, Display &display, const Scene &scene)
{
    // pause(n) sleeps n times options.stepMs; with stepMs 1500, pause(2) waits 3 s.
    const auto pause = [&](int steps = 1) { return QCoro::sleepFor(std::chrono::milliseconds(options.stepMs) * steps); };
    // Prints the caption first, then yields true only for status 200; each step below ends the
    // demo with refused on the first false.
    const auto push = [&](QString caption, json state) -> QCoro::Task<bool> {
        say(caption);
        co_return (co_await display.pushState(state)).ok();
    };

    // A display that does not answer info ends the demo before any server is started.
    if (!(co_await display.info()).ok())
        co_return refused;
    const QStringList slides { u":/slides/slide1.jpg"_s, u":/slides/slide2.jpg"_s, u":/slides/slide3.jpg"_s };
    const auto server = co_await startServing(options, slides);
    if (!server)
        co_return refused;
    const QStringList links = server->links();

    // An empty playlist first, so that the welcome screen shows and not an old slideshow.
    if (!co_await push(u"Welcome screen."_s, statePush("idle", scene, std::nullopt, QStringList())))
        co_return refused;
    co_await pause(2);

    // The first order push also hands over the slides, which download while the order is up.
    OrderStage stage;
    // One more order line per scene item: with three items the order is pushed with 1, 2 and then
    // 3 lines.
    for (const SceneItem &item : scene.items) {
        ++stage.lines;
        if (!co_await push(u"The order grows: %1."_s.arg(item.name), statePush("order", scene, orderJson(scene, stage), links)))
            co_return refused;
        co_await pause();
    }
    // client, discount and service are switched on one at a time, each followed by its own push,
    // so every change shows as a separate screen.
    stage.client = true;
    if (!co_await push(u"The guest shows a loyalty card (%1)."_s.arg(scene.client), statePush("order", scene, orderJson(scene, stage), links)))
        co_return refused;
    co_await pause();
    stage.discount = true;
    if (!co_await push(u"The card's discount applies."_s, statePush("order", scene, orderJson(scene, stage), links)))
        co_return refused;
    co_await pause();
    stage.service = true;
    if (!co_await push(u"A service charge is added."_s, statePush("order", scene, orderJson(scene, stage), links)))
        co_return refused;
    co_await pause(2);

    json order = orderJson(scene, stage);
    // totalOf works on the final order, after client, discount and service are all on.
    order["paid"] = { { "total", totalOf(order) }, { "method", "card" } };
    if (!co_await push(u"Paid by card: the thank-you screen."_s, statePush("paid", scene, order, links)))
        co_return refused;
    co_await pause();
    // The display keeps the thank-you screen for its own time and then turns to the slideshow.
    if (!co_await push(u"Back to idle: the slideshow follows the thank-you screen."_s, statePush("idle", scene, std::nullopt, links)))
        co_return refused;

    // Polls every 100 ms, at most 300 times (about 30 s), and stops early once every slide is
    // fetched.
    for (int waited = 0; !server->allFetched() && waited < 300; ++waited)
        co_await QCoro::sleepFor(100ms);
    if (!server->allFetched()) {
        warn(u"The display has not downloaded the slides: can it reach this computer (%1)? A firewall may be in the way."_s
                 .arg(links.first().section(u'/', 2, 2)));
        co_return refused;
    }
    say(u"Done. The thank-you screen stays as long as the display's settings say (8 s unless changed), then the slideshow plays."_s);
    co_return 0;
}

} // namespace

// Order matters: ads with a serve folder must be tested before plain ads, and any other command,
// an empty one included, runs the demo.
QCoro::Task<int> runCommand(const Options &options)
{
    // Display keeps a reference to options, which outlives it here.
    Display display(options);
    const Scene scene = sceneFor(options.lang, options.currency);
    const QString &command = options.command;
    if (command == u"info")
        co_return (co_await display.info()).ok() ? 0 : refused;
    if (command == u"idle")
        co_return (co_await display.pushState(statePush("idle", scene))).ok() ? 0 : refused;
    if (command == u"order")
        co_return co_await order(options, display, scene);
    if (command == u"paid")
        co_return co_await paid(options, display, scene);
    if (command == u"logo")
        co_return co_await logo(options, display);
    if (command == u"ads" && !options.serveFolder.isEmpty())
        co_return co_await serveAds(options, display, scene);
    if (command == u"ads")
        co_return co_await ads(options, display, scene);
    co_return co_await demo(options, display, scene);
}

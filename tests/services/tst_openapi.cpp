/*
 * Checks that the routes in the OpenAPI document and the server match in both directions. Routes
 * are read from the document by a line-based scan and from the server source by a regular
 * expression over its dispatch conditions. Each route is then sent as a bare HTTP request to a
 * live DisplayServer. initTestCase starts that server once, on settings in a temporary folder with
 * no-op hooks, and every check reuses it. The two file paths come from the OPENAPI_FILE and
 * DISPLAYSERVER_SOURCE macros, and a file that cannot be read ends the run through qFatal.
 */
#include "services/displayserver.h"
#include "services/settingsservice.h"
#include "support/await.h"
#include "support/rawhttp.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

using Route = QPair<QByteArray, QByteArray>; // method, path

QByteArray readAll(const char *fileName)
{
    QFile file(QString::fromUtf8(fileName));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", fileName);
    return file.readAll();
}

// The routes under "paths:" of the OpenAPI document: a path at two spaces'
// indent, its operations at four.
QSet<Route> documentedRoutes()
{
    // Only the two-space and four-space indents match, so deeper keys such as parameters are
    // ignored. A method line seen before any path is paired with an empty path.
    static const QRegularExpression pathLine(u"^  (/\\S*):\\s*$"_s);
    static const QRegularExpression methodLine(u"^    (get|put|post|delete|options|head|patch|trace):\\s*$"_s);
    QSet<Route> routes;
    bool inPaths = false;
    QByteArray path;
    for (const QByteArray &line : readAll(OPENAPI_FILE).split('\n')) {
        const QString text = QString::fromUtf8(line);
        // Any line starting in column one ends the previous top-level block, so only lines between
        // paths: and the next top-level key count. Empty lines keep the current state.
        if (!text.isEmpty() && !text.front().isSpace()) {
            inPaths = text.startsWith(u"paths:");
            continue;
        }
        if (!inPaths)
            continue;
        if (const auto match = pathLine.match(text); match.hasMatch())
            path = match.captured(1).toUtf8();
        else if (const auto match = methodLine.match(text); match.hasMatch())
            routes.insert({ match.captured(1).toUpper().toUtf8(), path });
    }
    return routes;
}

// The routes that the server's dispatch names.
QSet<Route> routesInServer()
{
    // Finds only conditions written with the path compared before the method. The method is
    // captured second but stored first, to match the Route pair.
    static const QRegularExpression dispatch(u"request\\.path == \"(/[^\"]*)\" && request\\.method == \"([A-Z]+)\""_s);
    QSet<Route> routes;
    for (const auto &match : dispatch.globalMatch(QString::fromUtf8(readAll(DISPLAYSERVER_SOURCE))))
        routes.insert({ match.captured(2).toUtf8(), match.captured(1).toUtf8() });
    return routes;
}

} // namespace

// docs/openapi.yaml against the real server: neither may name a route the other lacks.
class TestOpenApi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<DisplayServer> m_server;

    int status(const Route &route)
    {
        // A fresh connection for each request, sent with an empty body and an explicit
        // Content-Length of 0.
        RawClient client(m_server->port());
        client.send(route.first + ' ' + route.second + " HTTP/1.1\r\nHost: test\r\nContent-Length: 0\r\n\r\n");
        // An HTTP HEAD response has no body, so the reader is told which method was sent. Getting
        // no response at all counts as status 0.
        const auto response = client.read(5000, route.first == "HEAD");
        return response ? response->status : 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = await(SettingsService::load(m_dir.path()));
        DisplayServer::Hooks hooks {
            .onPayload = [](const DisplayPayload &) {},
            .onLogo = [](QString, QByteArray) -> QCoro::Task<> { co_return; },
            .logoId = [] { return QString(); },
            .onFocus = []() -> QCoro::Task<> { co_return; },
        };
        // Port 0 is passed, and the client later connects to whatever port() reports.
        m_server = std::make_unique<DisplayServer>(*m_settings, hooks, 0);
        await(m_server->start());
        QVERIFY(m_server->isListening());
    }

    void documentedRoutesAreServed()
    {
        const QSet<Route> documented = documentedRoutes();
        // A floor on the count catches a scan that finds nothing, which would otherwise let the
        // loop pass without checking anything.
        QVERIFY(documented.size() >= 4);
        for (const Route &route : documented) {
            const int answer = status(route);
            // 0 means no response, while 404 and 405 mean the route or the method is unknown.
            QVERIFY2(answer != 0 && answer != 404 && answer != 405,
                     qPrintable(u"%1 %2 answers %3"_s.arg(QString::fromUtf8(route.first), QString::fromUtf8(route.second)).arg(answer)));
        }
    }

    void servedRoutesAreDocumented()
    {
        const QSet<Route> documented = documentedRoutes();
        const QSet<Route> served = routesInServer();
        QVERIFY(!served.isEmpty());
        for (const Route &route : served) {
            const QString name = QString::fromUtf8(route.first + ' ' + route.second);
            QVERIFY2(status(route) != 404, qPrintable(name + u" is in the dispatch but not served"_s));
            QVERIFY2(documented.contains(route), qPrintable(name + u" is served but not documented"_s));
        }
    }

    // A documented path lists all its methods: the others are not found.
    void otherMethodsAreNotFound()
    {
        const QSet<Route> documented = documentedRoutes();
        QSet<QByteArray> paths;
        for (const Route &route : documented)
            paths.insert(route.second);
        for (const QByteArray &path : paths) {
            // Every method a path does not document must give 404 rather than 405.
            for (const QByteArray method : { "GET", "POST", "PUT", "DELETE", "PATCH", "HEAD" }) {
                if (documented.contains({ method, path }))
                    continue;
                QVERIFY2(status({ method, path }) == 404, qPrintable(QString::fromUtf8(method + ' ' + path) + u" is served but not documented"_s));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestOpenApi)
#include "tst_openapi.moc"

/*
 * Turns a failed Answer into one line of advice chosen by its status. path separates a refused
 * logo from a refused state on 400, keyGiven separates a wrong code from a missing one on 401, and
 * address supplies host:port and the port. Statuses without a case fall back to the bare status
 * followed by the body's "error" string.
 */
#include "explain.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

// Yields the body's "error" member only when the body is a JSON object and that member is a
// string; otherwise empty.
QString errorCode(const QByteArray &body)
{
    const auto value = nlohmann::json::parse(body.toStdString(), nullptr, false);
    if (value.is_object() && value.contains("error") && value["error"].is_string())
        return QString::fromStdString(value["error"].get<std::string>());
    return {};
}

} // namespace

QString explain(const Answer &answer, const QString &path, bool keyGiven, const QString &address)
{
    switch (answer.status) {
    case 0:
        return u"Could not reach Lumaro at %1 (%2): is it running there, and does that computer's firewall let port %3 in?"_s
            .arg(address, answer.failure, address.section(u':', -1));
    case 400:
        if (path == u"/v1/logo")
            return u"The display refused the logo: the id must be 1 to 32 lower-case letters or digits, and the image a PNG, JPEG or WebP file of at most 2 MiB."_s;
        return u"The display could not read the state: it must be a JSON object whose \"state\" is idle, order or paid, and order and paid need an \"order\" object."_s;
    case 401:
        if (keyGiven)
            return u"Wrong pairing code: use the six-digit code on the display's welcome screen (it changes when staff unpair the display), with --key CODE or LUMARO_KEY."_s;
        return u"The display wants its pairing code from another computer: pass the six-digit code on its welcome screen with --key CODE or in LUMARO_KEY."_s;
    case 404:
        return u"The display does not serve %1: is %2 really a Lumaro display?"_s.arg(path, address);
    case 409:
        return u"The display is bound to another till: use that till's --account and --tablet, or unpair the display in its settings (long press in the top-right corner, or the S key) and pair again with its new code."_s;
    case 413:
        return u"Too large: the display takes at most 8 MiB in one request, and a logo of at most 2 MiB."_s;
    case 429:
        return u"Too many wrong pairing codes from this computer: wait %1 seconds, then try again with the code on the welcome screen."_s
            .arg(answer.retryAfter > 0 ? answer.retryAfter : 60);
    case 431:
        return u"The request head was too large (over 16 KiB): shorten --account and --tablet."_s;
    case 500:
        return u"The display failed while handling the request; try again, and if it keeps failing, report it with what you sent."_s;
    default:
        // E.g. status 418 with body {"error":"busy"} gives "Unexpected answer 418 busy from the
        // display."; a body without such a member leaves the status alone.
        return u"Unexpected answer %1 %2 from the display."_s.arg(answer.status).arg(errorCode(answer.body));
    }
}

/*
 * Turns lumaro-till's arguments into an Options value or a one-line error message, with an empty
 * message meaning --help. Checks run in a fixed order, so the first failing check decides the
 * message: Qt's own parse errors, then --help, the command name, each option's value, and last the
 * number of positional arguments each command takes.
 */
#include "options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The only command names, languages and payment methods the parser accepts; anything else is
// refused with a message.
const QStringList commands { u"info"_s, u"idle"_s, u"order"_s, u"paid"_s, u"logo"_s, u"ads"_s, u"demo"_s };
const QStringList languages { u"en"_s, u"ru"_s, u"uk"_s, u"pl"_s, u"et"_s };
const QStringList methods { u"cash"_s, u"card"_s, u"bonus"_s };

} // namespace

// The help text; the exit codes it lists match main, which returns 0 after printing it and 2 on a
// bad command line.
QString usage()
{
    return u"Usage: lumaro-till [options] COMMAND [arguments]\n"
           "\n"
           "Speaks to Lumaro like a till does, and prints each answer.\n"
           "\n"
           "Commands:\n"
           "  info                  ask the display who it is\n"
           "  idle                  show the welcome screen (or the slideshow)\n"
           "  order [FILE.json]     show an order: FILE holds an order object (or a whole\n"
           "                        state push); without FILE, a sample order\n"
           "  paid                  show the thank-you screen for the sample order\n"
           "      --method M        cash, card or bonus (default card)\n"
           "      --total N         the amount paid (default the order's total)\n"
           "  logo ID IMAGE         upload a PNG, JPEG or WebP logo (at most 2 MiB) named ID\n"
           "                        (1 to 32 lower-case letters and digits)\n"
           "  ads URL...            push a slideshow of these links (none: no slideshow)\n"
           "      --seconds N       how long each picture stays (default 8)\n"
           "  ads --serve FOLDER    serve the pictures and videos of FOLDER from this\n"
           "                        computer and push their links; runs until Ctrl+C\n"
           "  demo                  a scripted scene: welcome, an order rung up line by line,\n"
           "                        payment, thank-you, slideshow. It replaces the display's\n"
           "                        slideshow with its own pictures.\n"
           "      --step MS         pause between steps in milliseconds (default 2000)\n"
           "\n"
           "Options:\n"
           "  --host HOST[:PORT]    the display's computer (default 127.0.0.1, port 7428)\n"
           "  --key CODE            the six-digit pairing code on the welcome screen, needed\n"
           "                        from another computer (or set LUMARO_KEY)\n"
           "  --account A           this till's account (default demo)\n"
           "  --tablet T            this till's tablet (default 1)\n"
           "  --lang L              en, ru, uk, pl or et (default en)\n"
           "  --currency CODE       such as EUR, USD, UAH, PLN (default: the language's)\n"
           "  --help                show this text\n"
           "\n"
           "Exit codes: 0 done, 1 the display refused or could not be reached, 2 bad command line.\n"_s;
}

std::variant<Options, QString> parseOptions(const QStringList &arguments, const QString &environmentKey)
{
    QCommandLineParser parser;
    // Lets -host and the other words be written with one dash, read as long options rather than
    // bundles of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(u"help"_s);
    const QCommandLineOption host(u"host"_s, {}, u"HOST"_s);
    const QCommandLineOption key(u"key"_s, {}, u"CODE"_s);
    const QCommandLineOption account(u"account"_s, {}, u"A"_s);
    const QCommandLineOption tablet(u"tablet"_s, {}, u"T"_s);
    const QCommandLineOption lang(u"lang"_s, {}, u"L"_s);
    const QCommandLineOption currency(u"currency"_s, {}, u"CODE"_s);
    const QCommandLineOption method(u"method"_s, {}, u"M"_s);
    const QCommandLineOption total(u"total"_s, {}, u"N"_s);
    const QCommandLineOption serve(u"serve"_s, {}, u"FOLDER"_s);
    const QCommandLineOption seconds(u"seconds"_s, {}, u"N"_s);
    const QCommandLineOption step(u"step"_s, {}, u"MS"_s);
    parser.addOptions({ help, host, key, account, tablet, lang, currency, method, total, serve, seconds, step });
    if (!parser.parse(arguments))
        return parser.errorText();
    // Checked before the command, so lumaro-till --help works with nothing else given.
    if (parser.isSet(help))
        return QString();

    Options options;
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return u"No command given."_s;
    // The first positional word is the command and the rest are its arguments, e.g. logo shop1
    // logo.png gives command logo and arguments shop1 and logo.png.
    options.command = positional.first();
    options.arguments = positional.mid(1);
    if (!commands.contains(options.command))
        return u"Unknown command \"%1\"."_s.arg(options.command);

    if (parser.isSet(host)) {
        // HOST:PORT splits at the last colon followed by one to five digits, e.g. cafe.local:8080
        // gives host cafe.local and port 8080. A value with a bracket, such as [::1]:7428, is not
        // split and becomes the host whole.
        static const QRegularExpression withPort(u"^(.+):(\\d{1,5})$"_s);
        const QString value = parser.value(host);
        const auto match = withPort.match(value);
        if (match.hasMatch() && !value.contains(u'[')) {
            const uint port = match.captured(2).toUInt();
            // Five digits can still exceed the port range, so 99999 and 0 are refused here.
            if (port == 0 || port > 65535)
                return u"--host: %1 is not a port."_s.arg(match.captured(2));
            options.host = match.captured(1);
            options.port = quint16(port);
        } else {
            options.host = value;
        }
        // Catches an empty value such as --host=.
        if (options.host.isEmpty())
            return u"--host needs the display's address."_s;
    }
    // An explicit --key is taken even when empty, so it also overrides LUMARO_KEY.
    options.key = parser.isSet(key) ? parser.value(key) : environmentKey;
    if (parser.isSet(account))
        options.account = parser.value(account);
    if (parser.isSet(tablet))
        options.tablet = parser.value(tablet);
    if (parser.isSet(lang)) {
        options.lang = parser.value(lang);
        if (!languages.contains(options.lang))
            return u"--lang must be one of %1."_s.arg(languages.join(u", "_s));
    }
    // When not set this gives an empty code, which means the language's usual currency. A given
    // code is only upper-cased, e.g. eur becomes EUR, and is not checked against any list.
    options.currency = parser.value(currency).toUpper();
    if (parser.isSet(method)) {
        options.method = parser.value(method);
        if (!methods.contains(options.method))
            return u"--method must be cash, card or bonus."_s;
    }
    if (parser.isSet(total)) {
        bool ok = false;
        options.total = parser.value(total).toDouble(&ok);
        if (!ok || *options.total < 0)
            return u"--total must be an amount such as 12.50."_s;
    }
    options.serveFolder = parser.value(serve);
    if (parser.isSet(seconds)) {
        bool ok = false;
        options.seconds = parser.value(seconds).toInt(&ok);
        if (!ok || options.seconds < 3 || options.seconds > 120)
            return u"--seconds must be a whole number from 3 to 120."_s;
    }
    if (parser.isSet(step)) {
        bool ok = false;
        // Zero is accepted; only negative or non-numeric values are refused.
        options.stepMs = parser.value(step).toInt(&ok);
        if (!ok || options.stepMs < 0)
            return u"--step must be a number of milliseconds."_s;
    }

    // Argument counts are checked last, per command; ads without --serve accepts any number of
    // links, including none.
    const qsizetype count = options.arguments.size();
    if (options.command == u"order" && count > 1)
        return u"order takes at most one file."_s;
    if (options.command == u"logo" && count != 2)
        return u"logo needs an id and an image file: logo ID IMAGE."_s;
    // With --serve the links come from the folder, so extra positional links are refused.
    if (options.command == u"ads" && parser.isSet(serve) && count > 0)
        return u"ads --serve takes a folder and no links."_s;
    if ((options.command == u"info" || options.command == u"idle" || options.command == u"paid"
         || options.command == u"demo") && count > 0)
        return u"%1 takes no arguments."_s.arg(options.command);
    return options;
}

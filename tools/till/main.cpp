/*
 * Reads the options, with LUMARO_KEY as the fallback key, and runs the chosen command on Qt's
 * event loop. The command's integer result becomes the exit code, and an exception that escapes it
 * becomes code 1.
 */
#include "commands.h"
#include "console.h"
#include "options.h"

#include <QCoreApplication>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"lumaro-till"_s);

    const auto parsed = parseOptions(QCoreApplication::arguments(), qEnvironmentVariable("LUMARO_KEY"));
    if (const QString *message = std::get_if<QString>(&parsed)) {
        // An empty message is the request for --help, which succeeds with code 0; any other
        // message is a command-line error and exits with code 2.
        if (message->isEmpty()) {
            say(usage());
            return 0;
        }
        warn(*message + u" See lumaro-till --help."_s);
        return 2;
    }
    const Options options = std::get<Options>(parsed);

    // Started from the running event loop, so that the command's end can end it.
    QTimer::singleShot(0, &app, [&options] {
        [](QCoro::Task<int> command) -> QCoro::Task<> {
            try {
                QCoreApplication::exit(co_await std::move(command));
            } catch (const std::exception &error) {
                warn(u"lumaro-till failed: %1"_s.arg(QString::fromLocal8Bit(error.what())));
                QCoreApplication::exit(1);
            }
        }(runCommand(options));
    });
    return app.exec();
}

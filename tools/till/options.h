#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The command line of lumaro-till. The pairing key lives here and nowhere is
// it printed.
struct Options
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 7428;
    QString key;
    QString account = QStringLiteral("demo");
    QString tablet = QStringLiteral("1");
    QString lang = QStringLiteral("en");
    QString currency; // a code such as EUR; empty: the language's usual one

    QString command;
    QStringList arguments;

    QString method = QStringLiteral("card");
    std::optional<double> total;
    QString serveFolder;
    int seconds = 8;
    int stepMs = 2000;
};

// The options, or the message that says what is wrong with the command line;
// an empty message asks for the help text.
// `environmentKey` is LUMARO_KEY's value; --key wins over it.
std::variant<Options, QString> parseOptions(const QStringList &arguments, const QString &environmentKey);

// The text of --help.
QString usage();

// Writes the settings over and over until it is killed; the crash-safety test
// kills it at random moments and then reads what is left.
#include "services/settingsservice.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString folder = app.arguments().value(1);
    auto settings = QCoro::waitFor(SettingsService::load(folder));
    const QString padding(64 * 1024, u'x');
    for (qint64 round = 1;; ++round) {
        const QString value = QString::number(round) + u'-' + padding;
        QCoro::waitFor(settings->update({ .displayName = value, .welcomeTitle = value }));
        if (round == 1) {
            fputs("writing\n", stdout);
            fflush(stdout);
        }
    }
}

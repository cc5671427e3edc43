#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// Starts a program with these arguments and completes when it has ended, or at
// once when it cannot start. Never throws.
using ProcessRunner = std::function<QCoro::Task<>(QString program, QStringList arguments)>;

// The real runner: the program is started directly (no shell), its output is
// thrown away and its exit code ignored. "reg" ends in a moment; the limit only
// keeps a hung tool from holding start-up forever, and ends it when reached.
QCoro::Task<> runProgram(QString program, QStringList arguments,
                         std::chrono::milliseconds limit = std::chrono::seconds(30));

// The arguments for Windows' "reg" tool that write or delete the sign-in entry.
// The data is the path in double quotes, so a path with spaces starts as one program.
QStringList windowsAutostartArguments(bool enabled, const QString &executable);

// The text of an XDG autostart entry that starts this executable.
QByteArray desktopEntry(const QString &executable);

// Keeps the "start at sign-in" entry in line with the setting: the Run key of the
// registry on Windows, an XDG autostart entry elsewhere. Every failure is
// swallowed; the next start tries again.
class Autostart
{
public:
    struct Options
    {
        ProcessRunner runner = [](QString program, QStringList arguments) {
            return runProgram(std::move(program), std::move(arguments));
        };
        // Empty: this program's own file, found when applying so that a moved
        // program registers its new place.
        QString executable;
        // Empty: "autostart" in the user's config folder.
        QString autostartFolder;
    };

    Autostart();
    explicit Autostart(Options options);

    // This system's own way.
    QCoro::Task<> apply(bool enabled);

    // Both ways are built everywhere, so that each can be tried on any system.
    QCoro::Task<> applyRegistry(bool enabled);
    void applyDesktopEntry(bool enabled);

    QString executable() const;
    QString autostartFolder() const;

private:
    Options m_options;
};

// The one call the rest of the program makes, at every start and when staff flip
// the switch. Completes when the registration has been attempted; never throws.
QCoro::Task<> applyWindowsAutostart(bool enabled);

/*
 * Tests Autostart's two ways of starting the program at login: the registry way, checked through a
 * ProcessRunner that records each call instead of running it, and the desktop-entry way, checked
 * by reading back the file written in a temporary autostart folder. Further slots drive runProgram
 * with real shell commands to show it passes arguments unchanged, waits for the program to end,
 * swallows failures and ends a hung tool at its time limit. Helpers read the written entry back as
 * a desktop environment would, so the tests compare the resulting argument list with the
 * executable path. init empties the temporary directory before every slot, so no slot sees an
 * entry left by another.
 */
#include "platform/autostart.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// One runner call as the runner received it.
struct Call
{
    QString program;
    QStringList arguments;
};

// calls is captured by reference, so it must outlive every task the runner returns; each task
// records its call and finishes at once without starting any program.
ProcessRunner recordingRunner(QList<Call> &calls)
{
    return [&calls](QString program, QStringList arguments) -> QCoro::Task<> {
        calls.append({ std::move(program), std::move(arguments) });
        co_return;
    };
}

// runProgram called with its default limit, in the two-argument shape Autostart's runner takes.
QCoro::Task<> realRunner(QString program, QStringList arguments)
{
    return runProgram(std::move(program), std::move(arguments));
}

// A missing or unreadable file reads as empty, so checks on it fail by comparison rather than by
// an error.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

// Reads an Exec value back into arguments the way a desktop environment does:
// the string escapes first, then "%%", then the quoting of arguments. A field
// code is kept as "<%x>" so that a stray one cannot pass for part of a path.
QStringList execArguments(const QString &value)
{
    // First pass: a backslash before s, n, t, r or another backslash becomes that character
    // ("a\sb" gives "a b"); any other pair is kept as written, and a lone trailing backslash is
    // kept.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            unescaped += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == u's')
            unescaped += u' ';
        else if (next == u'n')
            unescaped += u'\n';
        else if (next == u't')
            unescaped += u'\t';
        else if (next == u'r')
            unescaped += u'\r';
        else if (next == u'\\')
            unescaped += u'\\';
        else
            unescaped += QString(u'\\') + next;
    }

    // Second pass: "%%" becomes one "%", and any other "%x" becomes "<%x>", so "/opt/100%%/%%u"
    // reads back as "/opt/100%/%u" while a bare "%u" would read as "<%u>" and no longer match the
    // path.
    QString expanded;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        if (unescaped.at(i) != u'%' || i + 1 == unescaped.size()) {
            expanded += unescaped.at(i);
            continue;
        }
        const QChar code = unescaped.at(++i);
        expanded += code == u'%' ? QString(u'%') : u"<%"_s + code + u'>';
    }

    // Third pass splits on spaces outside double quotes. Inside quotes a backslash takes the next
    // character literally, and the closing quote ends only the quoted part, not the argument; an
    // opening quote starts an argument, so "" alone yields one empty argument.
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < expanded.size(); ++i) {
        const QChar c = expanded.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < expanded.size())
                current += expanded.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u' ') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            if (c == u'"')
                quoted = true;
            else
                current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.append(current);
    // An unclosed quote adds a marker argument, so the comparison fails instead of passing with a
    // cut-off path.
    if (quoted)
        arguments.append(u"<unclosed quote>"_s);
    return arguments;
}

// The entry's lines as key and value; the group header is kept under "[group]".
QList<std::pair<QString, QString>> entryLines(const QString &path)
{
    QList<std::pair<QString, QString>> lines;
    const QString text = QString::fromUtf8(readFile(path));
    // Empty lines are skipped; a line without "=" gives the whole line as key and an empty value.
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'[')) {
            lines.append({ u"[group]"_s, line });
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        lines.append({ line.left(equals), equals < 0 ? QString() : line.mid(equals + 1) });
    }
    return lines;
}

QString execValue(const QString &path)
{
    // The first Exec line's value, or empty when the entry has none or cannot be read.
    for (const auto &[key, value] : entryLines(path)) {
        if (key == u"Exec")
            return value;
    }
    return {};
}

// A program that records that it ran, and from where, in "ran" beside the test folder.
QString makeProgram(const QString &folder, const QString &marker)
{
    QDir().mkpath(folder);
    const QString path = folder + u"/lumaro"_s;
    // The script writes $0, the path it was started by, into marker, so the test can tell whether
    // the launcher used the exact path. The marker path is put inside single quotes, so it must
    // not contain one itself.
    const QByteArray script = "#!/bin/sh\nprintf '%s' \"$0\" > '" + marker.toUtf8() + "'\n";
    // An empty result tells the caller the script could not be written.
    if (!writeFile(path, script))
        return {};
    // Adds owner execute permission so a launcher can run the script.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT

private:
    // Shared by all slots; init wipes and recreates it, so each slot starts with an empty tree.
    QTemporaryDir m_dir;
    // Entries go under config/autostart inside the temporary directory, so the user's own
    // autostart folder is not touched.
    QString autostartFolder() const { return m_dir.filePath(u"config/autostart"_s); }
    QString entryPath() const { return autostartFolder() + u"/lumaro.desktop"_s; }

    // An Autostart aimed at the temporary folder with the real runner, for slots that vary only
    // the executable.
    Autostart autostartFor(const QString &executable) const
    {
        return Autostart({ .runner = realRunner, .executable = executable, .autostartFolder = autostartFolder() });
    }

private Q_SLOTS:
    // QVERIFY here fails the slot at once when the temporary directory could not be created.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // Enabling writes the executable path wrapped in double quotes, so a path with spaces stays
    // one command, and /f overwrites an existing value without a prompt; disabling deletes the
    // value, also with /f.
    void registryArguments_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QStringList>("arguments");

        const QString key = u"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
        const QString path = u"C:\\Program Files\\Dunvale Lumaro\\lumaro.exe"_s;
        QTest::newRow("on, path with spaces")
            << true << path
            << QStringList { u"add"_s, key, u"/v"_s, u"DunvaleLumaro"_s, u"/t"_s, u"REG_SZ"_s, u"/d"_s,
                             u"\"C:\\Program Files\\Dunvale Lumaro\\lumaro.exe\""_s, u"/f"_s };
        QTest::newRow("on, moved program")
            << true << u"D:\\Tills\\lumaro.exe"_s
            << QStringList { u"add"_s, key, u"/v"_s, u"DunvaleLumaro"_s, u"/t"_s, u"REG_SZ"_s, u"/d"_s,
                             u"\"D:\\Tills\\lumaro.exe\""_s, u"/f"_s };
        QTest::newRow("off") << false << path
                             << QStringList { u"delete"_s, key, u"/v"_s, u"DunvaleLumaro"_s, u"/f"_s };
    }

    void registryArguments()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, executable);
        QFETCH(QStringList, arguments);

        QList<Call> calls;
        Autostart autostart({ .runner = recordingRunner(calls), .executable = executable,
                              .autostartFolder = autostartFolder() });
        // applyRegistry returns a task, and the slot waits for it to finish before checking the
        // recorded calls.
        testsupport::await(autostart.applyRegistry(enabled));

        // Exactly one reg call is expected for each apply.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).program, u"reg"_s);
        QCOMPARE(calls.at(0).arguments, arguments);
        // The registry way leaves the Linux entry alone.
        QVERIFY(!QFileInfo::exists(entryPath()));
    }

    // One runner throws before it has produced a task, the other from inside its task;
    // applyRegistry must absorb both.
    void failingRunnerRaisesNothing_data()
    {
        QTest::addColumn<bool>("insideTask");
        QTest::newRow("throws before its task") << false;
        QTest::newRow("task throws") << true;
    }

    void failingRunnerRaisesNothing()
    {
        QFETCH(bool, insideTask);

        int calls = 0;
        ProcessRunner runner;
        // The co_return makes the first lambda a coroutine, so its throw happens inside the task;
        // the second lambda has no co_return or co_await, so it is an ordinary function that
        // throws as soon as it is called.
        if (insideTask) {
            runner = [&calls](QString, QStringList) -> QCoro::Task<> {
                ++calls;
                throw std::runtime_error("registry refused");
                co_return;
            };
        } else {
            runner = [&calls](QString, QStringList) -> QCoro::Task<> {
                ++calls;
                throw std::runtime_error("tool missing");
            };
        }
        Autostart autostart({ .runner = runner, .executable = u"C:\\lumaro.exe"_s, .autostartFolder = autostartFolder() });
        QVERIFY_THROWS_NO_EXCEPTION(testsupport::await(autostart.applyRegistry(true)));
        QVERIFY_THROWS_NO_EXCEPTION(testsupport::await(autostart.applyRegistry(false)));
        // Both calls reached the runner, so neither apply skipped it to avoid the error.
        QCOMPARE(calls, 2);
    }

    // The real runner hands every argument over untouched (no shell to expand or
    // split it) and completes only once the program has ended.
    void realRunnerPassesArgumentsAndWaits()
    {
        const QString out = m_dir.filePath(u"arguments"_s);
        // Each string holds something a shell would expand or split: quotes, $HOME, a semicolon, a
        // double space and backquotes.
        const QStringList passed { u"\"C:\\Program Files\\Lumaro\\lumaro.exe\""_s, u"$HOME;echo x"_s,
                                   u"two  spaces"_s, u"`id`"_s };
        // sh -c receives the script, then out as $0, then the passed strings as $1 onward. The
        // script sleeps 0.3 s before writing, so a runner that returned early would leave the file
        // missing or empty when read.
        QStringList arguments { u"-c"_s, u"sleep 0.3; printf '%s\\n' \"$@\" > \"$0\""_s, out };
        arguments += passed;

        testsupport::await(runProgram(u"sh"_s, arguments));

        QCOMPARE(QString::fromUtf8(readFile(out)), passed.join(u'\n') + u'\n');
    }

    // Every row must end without an exception; leavesMarker marks the one row whose command is
    // meant to reach its touch.
    void realRunnerSwallowsFailures_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("leavesMarker");

        QTest::newRow("missing program") << u"/nonexistent/reg"_s << QStringList() << false;
        QTest::newRow("not on the search path") << u"lumaro-no-such-tool"_s << QStringList { u"add"_s } << false;
        QTest::newRow("error exit") << u"false"_s << QStringList() << false;
        QTest::newRow("crash") << u"sh"_s << QStringList { u"-c"_s, u"kill -9 $$"_s } << false;
        // More output than any pipe holds: discarded, so the tool never stalls on it.
        QTest::newRow("much output, error exit")
            << u"sh"_s
            << QStringList { u"-c"_s, u"head -c 4000000 /dev/zero; head -c 4000000 /dev/zero >&2; touch \"$0\"; exit 3"_s }
            << true;
    }

    void realRunnerSwallowsFailures()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, leavesMarker);

        const QString marker = m_dir.filePath(u"marker"_s);
        // Inserted at position 2, right after the -c script, the marker becomes the script's $0,
        // which touch then creates.
        if (leavesMarker)
            arguments.insert(2, marker);
        // No limit to fall back on: a failure that is not noticed hangs the test.
        QVERIFY_THROWS_NO_EXCEPTION(testsupport::await(runProgram(program, arguments, std::chrono::hours(1))));
        QCOMPARE(QFileInfo::exists(marker), leavesMarker);
    }

    void hungToolIsEndedAtLimit()
    {
        const QString pidFile = m_dir.filePath(u"pid"_s);
        // The shell writes its own pid and then execs sleep, so the recorded pid is that of the
        // sleeping process, which the 300 ms limit must end long before its 600 s run.
        testsupport::await(runProgram(u"sh"_s, { u"-c"_s, u"echo $$ > \"$0\"; exec sleep 600"_s, pidFile },
                                      std::chrono::milliseconds(300)));

        bool ok = false;
        const pid_t pid = QString::fromUtf8(readFile(pidFile)).trimmed().toInt(&ok);
        QVERIFY(ok);
        // Ended and reaped: the process is gone, not left behind as a zombie.
        QCOMPARE(::kill(pid, 0), -1);
        // ESRCH means no such process exists at all, unlike EPERM, which would mean it exists but
        // cannot be signalled.
        QCOMPARE(errno, ESRCH);
    }

    // Paths holding spaces, shell characters, percent signs, a line break, a tab or non-ASCII text
    // must each read back through execArguments as the one original argument.
    void entryWritten_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::newRow("plain") << u"/opt/lumaro/lumaro"_s;
        QTest::newRow("spaces") << u"/home/kim/Guest Screen/bin/lumaro"_s;
        QTest::newRow("shell characters") << u"/opt/a$HOME/\"q\"/`id`/back\\slash/lumaro"_s;
        QTest::newRow("percent") << u"/opt/100%/%u/lumaro"_s;
        QTest::newRow("line break and tab") << u"/opt/new\nline/t\tab/lumaro"_s;
        QTest::newRow("non-ASCII") << u"/home/oksana/Програми/lumaro"_s;
    }

    void entryWritten()
    {
        QFETCH(QString, executable);

        // The file is read right after the call without waiting on any task, so applyDesktopEntry
        // must have written it by the time it returns.
        autostartFor(executable).applyDesktopEntry(true);

        // Fixes the entry's lines and their order; Exec is taken from the file itself, because its
        // encoding is checked by the comparison that follows.
        const QList<std::pair<QString, QString>> expected {
            { u"[group]"_s, u"[Desktop Entry]"_s },
            { u"Type"_s, u"Application"_s },
            { u"Name"_s, u"Lumaro"_s },
            { u"Exec"_s, execValue(entryPath()) },
            { u"Terminal"_s, u"false"_s },
            { u"X-GNOME-Autostart-enabled"_s, u"true"_s },
        };
        QCOMPARE(entryLines(entryPath()), expected);
        QCOMPARE(execArguments(execValue(entryPath())), QStringList { executable });
    }

    // A real desktop-entry launcher starts the program from the entry, even from a
    // folder whose name holds spaces and shell characters.
    void entryStartsProgram()
    {
        const QString gio = QStandardPaths::findExecutable(u"gio"_s);
        // Skipped where gio is not on the search path.
        if (gio.isEmpty())
            QSKIP("gio (a desktop-entry launcher) is not installed");

        // GLib checks the program's existence before it expands "%%", so a "%" in
        // the path is left to the reading-back test above.
        const QString marker = m_dir.filePath(u"ran"_s);
        // The folder name holds spaces, $HOME, double quotes, backquotes and a backslash, each of
        // which must survive the entry and the launcher.
        const QString program = makeProgram(m_dir.filePath(u"Guest Screen $HOME \"q\" `id` b\\s"_s), marker);
        QVERIFY(!program.isEmpty());

        autostartFor(program).applyDesktopEntry(true);

        QProcess launcher;
        launcher.start(gio, { u"launch"_s, entryPath() });
        QVERIFY(launcher.waitForFinished(10000));
        QCOMPARE(launcher.exitCode(), 0);
        // The launcher may return before the program has run, so the marker is polled for up to 10
        // seconds; its content must equal program, proving the exact path was used.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readFile(marker)), program, 10000);
    }

    void movedProgramRewritesEntry()
    {
        autostartFor(u"/opt/old place/lumaro"_s).applyDesktopEntry(true);
        // A second enable with another path must replace the Exec value rather than add an entry.
        autostartFor(u"/srv/new place/lumaro"_s).applyDesktopEntry(true);

        QCOMPARE(execArguments(execValue(entryPath())), QStringList { u"/srv/new place/lumaro"_s });
        // Hidden files are listed too, so a leftover temporary or backup file would also fail the
        // check.
        QCOMPARE(QDir(autostartFolder()).entryList(QDir::Files | QDir::Hidden), QStringList { u"lumaro.desktop"_s });
    }

    void disablingRemovesOnlyOurEntry()
    {
        // A neighbouring entry in the same folder must survive disabling.
        const QString other = autostartFolder() + u"/other.desktop"_s;
        Autostart autostart = autostartFor(u"/opt/lumaro/lumaro"_s);
        autostart.applyDesktopEntry(true);
        QVERIFY(writeFile(other, "[Desktop Entry]\n"));

        autostart.applyDesktopEntry(false);
        QVERIFY(!QFileInfo::exists(entryPath()));
        QVERIFY(QFileInfo::exists(other));

        // Already absent: nothing to do, nothing raised.
        autostart.applyDesktopEntry(false);
        QVERIFY(!QFileInfo::exists(entryPath()));
        QVERIFY(QFileInfo::exists(other));
    }

    void unwritableFolderRaisesNothing_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("folder");
        // A plain file named autostart or config blocks creating the folder.
        QTest::newRow("file where the folder goes") << u"autostart"_s << u"autostart"_s;
        QTest::newRow("file where a parent goes") << u"config"_s << u"config/autostart"_s;
    }

    void unwritableFolderRaisesNothing()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, folder);

        // A plain file stands in the way: this holds even for root, who ignores permissions.
        QVERIFY(writeFile(m_dir.filePath(blocker), "not a folder"));
        Autostart autostart({ .runner = realRunner, .executable = u"/opt/lumaro/lumaro"_s,
                              .autostartFolder = m_dir.filePath(folder) });

        QVERIFY_THROWS_NO_EXCEPTION(autostart.applyDesktopEntry(true));
        QVERIFY_THROWS_NO_EXCEPTION(autostart.applyDesktopEntry(false));
        // The blocking file must keep its content, so neither call overwrote or removed it.
        QCOMPARE(readFile(m_dir.filePath(blocker)), QByteArray("not a folder"));
    }

#if defined(Q_OS_LINUX)
    // What start-up calls: on Linux it keeps the entry in the user's config
    // folder pointing at this very program.
    void applyFollowsSwitchInConfigFolder()
    {
        // XDG_CONFIG_HOME is pointed at the temporary config folder so the entry lands at
        // entryPath; hadValue tells an empty setting from none, and the guard restores whichever
        // it was when the slot ends, even after a failed check returns early.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        const bool hadValue = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_s).toUtf8());
        auto restore = qScopeGuard([&] {
            if (hadValue)
                qputenv("XDG_CONFIG_HOME", saved);
            else
                qunsetenv("XDG_CONFIG_HOME");
        });

        // On Linux this writes the desktop entry for the running test program's own path, as the
        // following comparison shows.
        testsupport::await(applyWindowsAutostart(true));
        QCOMPARE(execArguments(execValue(entryPath())), QStringList { QCoreApplication::applicationFilePath() });

        testsupport::await(applyWindowsAutostart(false));
        QVERIFY(!QFileInfo::exists(entryPath()));
    }
#endif
};

// A QCoreApplication is enough here: applicationFilePath and QProcess need no GUI application.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"

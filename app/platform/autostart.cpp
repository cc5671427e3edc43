#include "autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <utility>

namespace {

const QString registryKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString registryValue = QStringLiteral("DunvaleLumaro");
const QString entryFileName = QStringLiteral("lumaro.desktop");

// One argument of an Exec line: quoted so that spaces and shell characters stay
// part of the path, then escaped as a string value, then with "%" kept from
// being read as a field code.
QString execArgument(const QString &path)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';

    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case u'\\': value += QStringLiteral("\\\\"); break;
        case u'\n': value += QStringLiteral("\\n"); break;
        case u'\t': value += QStringLiteral("\\t"); break;
        case u'\r': value += QStringLiteral("\\r"); break;
        case u'%': value += QStringLiteral("%%"); break;
        default: value += c;
        }
    }
    return value;
}

// Waits until the process has ended, has failed to start, or the limit has
// passed. (Waiting for "started" alone would sit out the whole limit when the
// program does not exist.)
class ProcessEnd
{
public:
    ProcessEnd(QProcess &process, std::chrono::milliseconds limit)
        : m_process(process)
        , m_limit(limit)
    {
    }

    bool await_ready() const noexcept { return m_process.state() == QProcess::NotRunning; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Queued, so the task never goes on (and drops the process) inside one of
        // its signals; once only, so a late second call finds nothing to resume.
        // The process is the context: its end takes every pending call with it.
        auto resumed = std::make_shared<bool>(false);
        auto resume = [resumed, waiting] {
            if (!std::exchange(*resumed, true))
                waiting.resume();
        };
        QObject::connect(&m_process, &QProcess::finished, &m_process, resume, Qt::QueuedConnection);
        QObject::connect(
            &m_process, &QProcess::errorOccurred, &m_process,
            [resume](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    resume();
            },
            Qt::QueuedConnection);
        QTimer::singleShot(m_limit, &m_process, resume);
    }

    void await_resume() const noexcept {}

private:
    QProcess &m_process;
    std::chrono::milliseconds m_limit;
};

} // namespace

QCoro::Task<> runProgram(QString program, QStringList arguments, std::chrono::milliseconds limit)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Nothing is read from the tool, so nothing is kept: no pipe can fill up and stall it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    co_await ProcessEnd(process, limit);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        co_await ProcessEnd(process, std::chrono::seconds(5));
    }
}

QStringList windowsAutostartArguments(bool enabled, const QString &executable)
{
    if (!enabled)
        return { QStringLiteral("delete"), registryKey, QStringLiteral("/v"), registryValue, QStringLiteral("/f") };
    return {
        QStringLiteral("add"), registryKey, QStringLiteral("/v"), registryValue,
        QStringLiteral("/t"), QStringLiteral("REG_SZ"),
        QStringLiteral("/d"), u'"' + executable + u'"',
        QStringLiteral("/f"),
    };
}

QByteArray desktopEntry(const QString &executable)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Lumaro\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execArgument(executable));
    return text.toUtf8();
}

Autostart::Autostart()
    : Autostart(Options())
{
}

Autostart::Autostart(Options options)
    : m_options(std::move(options))
{
}

QCoro::Task<> Autostart::apply(bool enabled)
{
#if defined(Q_OS_WIN)
    co_await applyRegistry(enabled);
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    applyDesktopEntry(enabled);
    co_return;
#else
    Q_UNUSED(enabled);
    co_return;
#endif
}

QCoro::Task<> Autostart::applyRegistry(bool enabled)
{
    const QStringList arguments = windowsAutostartArguments(enabled, executable());
    try {
        co_await m_options.runner(QStringLiteral("reg"), arguments);
    } catch (...) {
        // The registry stays as it was; the next start tries again.
    }
}

void Autostart::applyDesktopEntry(bool enabled)
{
    const QString folder = autostartFolder();
    if (folder.isEmpty())
        return;
    const QString path = folder + u'/' + entryFileName;
    if (!enabled) {
        QFile::remove(path);
        return;
    }
    if (!QDir().mkpath(folder))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(desktopEntry(executable()));
    file.commit();
}

QString Autostart::executable() const
{
    if (!m_options.executable.isEmpty())
        return m_options.executable;
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

QString Autostart::autostartFolder() const
{
    if (!m_options.autostartFolder.isEmpty())
        return m_options.autostartFolder;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    if (config.isEmpty())
        return {};
    return config + QStringLiteral("/autostart");
}

QCoro::Task<> applyWindowsAutostart(bool enabled)
{
    Autostart autostart;
    co_await autostart.apply(enabled);
}

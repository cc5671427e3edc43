#pragma once

#include "rawhttp.h"

#include <QProcess>
#include <QStringList>

#include <unistd.h>

// Another computer on the local network: a network namespace with its own
// address, joined to this one by a virtual cable (a veth pair). Making one
// needs root; `isAvailable` tells whether it was made.
namespace testsupport {

class OtherComputer
{
public:
    OtherComputer()
    {
        if (geteuid() != 0)
            return;
        const QStringList inside { QStringLiteral("netns"), QStringLiteral("exec"), m_namespace, QStringLiteral("ip") };
        m_ready = ip({ QStringLiteral("netns"), QStringLiteral("add"), m_namespace })
            && ip({ QStringLiteral("link"), QStringLiteral("add"), m_hostLink, QStringLiteral("type"), QStringLiteral("veth"),
                    QStringLiteral("peer"), QStringLiteral("name"), m_otherLink })
            && ip({ QStringLiteral("link"), QStringLiteral("set"), m_otherLink, QStringLiteral("netns"), m_namespace })
            && ip({ QStringLiteral("addr"), QStringLiteral("add"), hostAddress() + QStringLiteral("/24"), QStringLiteral("dev"), m_hostLink })
            && ip({ QStringLiteral("link"), QStringLiteral("set"), m_hostLink, QStringLiteral("up") })
            && ip(inside + QStringList { QStringLiteral("addr"), QStringLiteral("add"), m_subnet + QStringLiteral("2/24"),
                                         QStringLiteral("dev"), m_otherLink })
            && ip(inside + QStringList { QStringLiteral("link"), QStringLiteral("set"), m_otherLink, QStringLiteral("up") })
            && ip(inside + QStringList { QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up") });
    }

    ~OtherComputer()
    {
        if (geteuid() != 0)
            return;
        ip({ QStringLiteral("netns"), QStringLiteral("del"), m_namespace });
        ip({ QStringLiteral("link"), QStringLiteral("del"), m_hostLink });
    }

    bool isAvailable() const { return m_ready; }
    // This computer's address as the other one sees it.
    QString hostAddress() const { return m_subnet + QStringLiteral("1"); }

    // Starts `program` on the other computer.
    void start(QProcess &process, const QString &program, const QStringList &arguments) const
    {
        process.start(QStringLiteral("ip"),
                      QStringList { QStringLiteral("netns"), QStringLiteral("exec"), m_namespace, program } + arguments);
    }

private:
    static bool ip(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("ip"), arguments);
        RawClient::wait(30000, [&] { return process.state() == QProcess::NotRunning; });
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    const QString m_namespace = QStringLiteral("lumaro-other-%1").arg(getpid());
    const QString m_hostLink = QStringLiteral("loh%1").arg(getpid());
    const QString m_otherLink = QStringLiteral("loo%1").arg(getpid());
    // A subnet of our own on the virtual cable; the traffic never leaves this machine.
    const QString m_subnet = QStringLiteral("10.214.%1.").arg(getpid() % 250 + 1);
    bool m_ready = false;
};

} // namespace testsupport

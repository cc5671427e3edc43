#include "platform/keepawake.h"
#include "support/await.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// Stands in for the desktop's screen saver on a private session bus.
class ScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // Each Inhibit call appends one entry, in arrival order, so the comparison also catches a
    // repeated call.
    QStringList calls;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls.append(application + u'|' + reason);
        return 42;
    }
};

class TestKeepAwake : public QObject
{
    Q_OBJECT

    QProcess m_bus;
    QString m_address;

private Q_SLOTS:
    void initTestCase()
    {
        m_bus.start(u"dbus-daemon"_s, { u"--session"_s, u"--nofork"_s, u"--print-address"_s });
        QVERIFY(m_bus.waitForStarted());
        // With --print-address the daemon writes its address as the first output line, so waiting
        // for that line also waits until the bus can be reached.
        QTRY_VERIFY(m_bus.canReadLine());
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        // Set before any session connection is made, so the code under test reaches this daemon
        // and not the desktop's bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }

    void cleanupTestCase()
    {
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void asksTheScreenSaver()
    {
        QDBusConnection service = QDBusConnection::connectToBus(m_address, u"screensaver"_s);
        QVERIFY(service.isConnected());
        ScreenSaver saver;
        QVERIFY(service.registerService(u"org.freedesktop.ScreenSaver"_s));
        QVERIFY(service.registerObject(u"/org/freedesktop/ScreenSaver"_s, &saver, QDBusConnection::ExportAllSlots));

        testsupport::await(keepDisplayAwake());
        QCOMPARE(saver.calls, QStringList { u"Lumaro|Showing the guest display"_s });
    }
};

QTEST_GUILESS_MAIN(TestKeepAwake)
#include "tst_keepawake.moc"

#include "keepawake.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>

QCoro::Task<> keepDisplayAwake()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return;
    // The inhibition lasts as long as our connection to the bus, that is, as
    // long as the process: nothing ever releases it.
    QDBusMessage inhibit = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("Lumaro") << QStringLiteral("Showing the guest display");
    const QDBusPendingCall call = bus.asyncCall(inhibit, 5000);
    co_await call;
}

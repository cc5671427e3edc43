/*
 * Builds the pairing texts shown while idle, falling back to the loopback address when no address
 * is known.
 */
#include "idletexts.h"

QString pairingLink(const QStringList &addresses, const QString &pairingKey, quint16 port)
{
    const QString host = addresses.isEmpty() ? QStringLiteral("127.0.0.1") : addresses.first();
    // The key is appended as given, with no URL escaping.
    return QStringLiteral("qvk://") + host + u':' + QString::number(port) + QStringLiteral("?key=") + pairingKey;
}

QStringList addressLines(const QStringList &addresses, quint16 port)
{
    const QStringList hosts = addresses.isEmpty() ? QStringList { QStringLiteral("127.0.0.1") } : addresses;
    QStringList lines;
    for (const QString &host : hosts)
        lines.append(host + u':' + QString::number(port));
    return lines;
}

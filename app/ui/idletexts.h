#pragma once

#include <QString>
#include <QStringList>

// What a till scans to pair: the first address (loopback when none is known),
// the port and the code, unescaped.
QString pairingLink(const QStringList &addresses, const QString &pairingKey, quint16 port = 7428);

// One "address:port" line per address; the loopback address when none is known.
QStringList addressLines(const QStringList &addresses, quint16 port = 7428);

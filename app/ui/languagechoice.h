#pragma once

#include <QString>

// The language the screens speak: the till's of this run, else the one it used
// last, else the system's.
QString chooseLanguage(const QString &controllerLang, const QString &lastLang, const QString &systemLang);

// The bare language code of the system locale ("uk", "pl", ...), without region.
QString systemLanguage();

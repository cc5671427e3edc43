/*
 * Picks the first non-empty of three language codes, and reads the system locale's bare language
 * code through QLocale.
 */
#include "languagechoice.h"

#include <QLocale>

QString chooseLanguage(const QString &controllerLang, const QString &lastLang, const QString &systemLang)
{
    if (!controllerLang.isEmpty())
        return controllerLang;
    if (!lastLang.isEmpty())
        return lastLang;
    return systemLang;
}

QString systemLanguage()
{
    return QLocale::languageToCode(QLocale::system().language());
}

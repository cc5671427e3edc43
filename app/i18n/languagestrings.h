/*
 * One language's user-facing texts as a copyable value, exposed to QML as a value type through
 * Q_GADGET and QML_VALUE_TYPE. Each field is published as a read-only property that reads the
 * public member directly. The records themselves live as statics in the factory functions, and
 * of() picks one by language code.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The texts of one language (not "strings.h": that name is the C library's).
// The five records are constants for the whole run;
// QML reads them as a value type.
class Strings
{
    // A gadget has a meta-object without being a QObject, so instances can be copied and handed to
    // QML by value.
    Q_GADGET
    QML_VALUE_TYPE(strings)
    Q_PROPERTY(QString welcome MEMBER welcome CONSTANT)
    Q_PROPERTY(QString yourOrder MEMBER yourOrder CONSTANT)
    Q_PROPERTY(QString orderNo MEMBER orderNo CONSTANT)
    Q_PROPERTY(QString subtotal MEMBER subtotal CONSTANT)
    Q_PROPERTY(QString discount MEMBER discount CONSTANT)
    Q_PROPERTY(QString service MEMBER service CONSTANT)
    Q_PROPERTY(QString total MEMBER total CONSTANT)
    Q_PROPERTY(QString thankYou MEMBER thankYou CONSTANT)
    Q_PROPERTY(QString paid MEMBER paid CONSTANT)
    Q_PROPERTY(QString waitingForPos MEMBER waitingForPos CONSTANT)
    Q_PROPERTY(QString pairingHint MEMBER pairingHint CONSTANT)
    Q_PROPERTY(QString address MEMBER address CONSTANT)
    Q_PROPERTY(QString code MEMBER code CONSTANT)
    Q_PROPERTY(QString noConnection MEMBER noConnection CONSTANT)
    Q_PROPERTY(QString settingsTitle MEMBER settingsTitle CONSTANT)
    Q_PROPERTY(QString displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(QString welcomeText MEMBER welcomeText CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(QString paidSeconds MEMBER paidSeconds CONSTANT)
    Q_PROPERTY(QString fullscreen MEMBER fullscreen CONSTANT)
    Q_PROPERTY(QString autostart MEMBER autostart CONSTANT)
    Q_PROPERTY(QString paired MEMBER paired CONSTANT)
    Q_PROPERTY(QString notPaired MEMBER notPaired CONSTANT)
    Q_PROPERTY(QString unpair MEMBER unpair CONSTANT)
    Q_PROPERTY(QString newCode MEMBER newCode CONSTANT)
    Q_PROPERTY(QString portBusy MEMBER portBusy CONSTANT)
    Q_PROPERTY(QString done MEMBER done CONSTANT)
    Q_PROPERTY(QString hello MEMBER hello CONSTANT)
    Q_PROPERTY(QString bonusPoints MEMBER bonusPoints CONSTANT)
    Q_PROPERTY(QString cashback MEMBER cashback CONSTANT)
    Q_PROPERTY(QString paidCash MEMBER paidCash CONSTANT)
    Q_PROPERTY(QString paidCard MEMBER paidCard CONSTANT)
    Q_PROPERTY(QString paidBonus MEMBER paidBonus CONSTANT)
    Q_PROPERTY(QString kg MEMBER kg CONSTANT)

public:
    // This declaration order is the order each record's designated initializers must follow. A new
    // text needs a field here, a matching Q_PROPERTY line, and an entry in every language.
    QString welcome;
    QString yourOrder;
    QString orderNo;
    QString subtotal;
    QString discount;
    QString service;
    QString total;
    QString thankYou;
    QString paid;
    QString waitingForPos;
    QString pairingHint;
    QString address;
    // A displayed label like the others, not the language code passed to of().
    QString code;
    QString noConnection;
    QString settingsTitle;
    QString displayName;
    QString welcomeText;
    QString color;
    QString paidSeconds;
    QString fullscreen;
    QString autostart;
    QString paired;
    QString notPaired;
    QString unpair;
    QString newCode;
    QString portBusy;
    QString done;
    QString hello;
    QString bonusPoints;
    QString cashback;
    QString paidCash;
    QString paidCard;
    QString paidBonus;
    QString kg;

    // Exact, case-sensitive codes; anything else is English.
    static const Strings &of(const QString &code);

    // Each returns a reference to a static record built on first call, so the reference stays
    // valid for the whole run.
    static const Strings &english();
    static const Strings &russian();
    static const Strings &ukrainian();
    static const Strings &polish();
    static const Strings &estonian();
};


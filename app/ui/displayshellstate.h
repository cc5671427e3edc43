#pragma once

#include "i18n/languagestrings.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class AdsService;
class DisplayController;
class DisplayServer;
class SettingsService;

// What the shell shows: which screen, in which language and colour, with which
// pairing details, and whether the till has gone silent. Worked out afresh
// whenever the settings, the display state or the media change.
class DisplayShellState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DisplayController *controller READ controller WRITE setController NOTIFY changed REQUIRED)
    Q_PROPERTY(SettingsService *settings READ settings WRITE setSettings NOTIFY changed REQUIRED)
    Q_PROPERTY(DisplayServer *server READ server WRITE setServer NOTIFY changed REQUIRED)
    Q_PROPERTY(AdsService *ads READ ads WRITE setAds NOTIFY changed REQUIRED)
    // The system's language; a test seam, the locale's by default.
    Q_PROPERTY(QString systemLanguage READ systemLanguage WRITE setSystemLanguage NOTIFY changed)

    Q_PROPERTY(QString screen READ screen NOTIFY changed)
    Q_PROPERTY(Strings strings READ strings NOTIFY changed)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(bool showBadge READ showBadge NOTIFY changed)
    Q_PROPERTY(QUrl logo READ logo NOTIFY changed)
    Q_PROPERTY(QVariant order READ order NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)

    Q_PROPERTY(QString idleTitle READ idleTitle NOTIFY changed)
    Q_PROPERTY(bool showPairing READ showPairing NOTIFY changed)
    Q_PROPERTY(bool portBusy READ portBusy NOTIFY changed)
    Q_PROPERTY(QString pairingKey READ pairingKey NOTIFY changed)
    Q_PROPERTY(QString pairingLink READ pairingLink NOTIFY changed)
    Q_PROPERTY(QStringList addressLines READ addressLines NOTIFY changed)
    Q_PROPERTY(QStringList addresses READ addresses NOTIFY changed)

public:
    enum KeyAction { NoAction, OpenSettings, ToggleFullscreen };
    Q_ENUM(KeyAction)

    explicit DisplayShellState(QObject *parent = nullptr);

    // What a key press asks of the shell: the context-menu key, holding the main
    // Enter or Select until it repeats, or S open the settings; F11 flips full screen.
    Q_INVOKABLE static int keyAction(int key, int modifiers, bool autoRepeat, bool settingsOpen);
    Q_INVOKABLE void toggleFullscreen();
    ~DisplayShellState() override;

    DisplayController *controller() const;
    void setController(DisplayController *controller);
    SettingsService *settings() const;
    void setSettings(SettingsService *settings);
    DisplayServer *server() const;
    void setServer(DisplayServer *server);
    AdsService *ads() const;
    void setAds(AdsService *ads);
    QString systemLanguage() const;
    void setSystemLanguage(const QString &language);

    // "order", "paid", "ads" or "idle": also the identity the cross-fade keys on.
    QString screen() const;
    Strings strings() const;
    QString language() const;
    QColor accent() const;
    bool showBadge() const;
    QUrl logo() const;
    QVariant order() const;
    QString currency() const;

    QString idleTitle() const;
    bool showPairing() const;
    bool portBusy() const;
    QString pairingKey() const;
    QString pairingLink() const;
    QStringList addressLines() const;
    QStringList addresses() const;

    // Lists the addresses again (the shell does so at start and every 30 seconds).
    Q_INVOKABLE void refreshAddresses();

Q_SIGNALS:
    void changed();

private:
    void follow(QObject *service);

    QPointer<DisplayController> m_controller;
    QPointer<SettingsService> m_settings;
    QPointer<DisplayServer> m_server;
    QPointer<AdsService> m_ads;
    QString m_systemLanguage;
    QStringList m_addresses;
    QTimer m_addressTimer;
};

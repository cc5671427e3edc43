#pragma once

#include "possource.h"
#include "preferences.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>

#include <memory>
#include <optional>

// The values an update may change; the ones left empty stay as they are.
struct SettingsUpdate
{
    std::optional<QString> displayName = std::nullopt;
    std::optional<QString> welcomeTitle = std::nullopt;
    std::optional<quint32> accentColor = std::nullopt;
    std::optional<int> paidSeconds = std::nullopt;
    std::optional<bool> fullscreen = std::nullopt;
    std::optional<bool> autostart = std::nullopt;
};

// The display's persistent settings, in an INI file of the user's config folder.
// Getters read the store each time; every operation persists its writes one by
// one and throws SettingsError when one of them does not reach the disk.
class SettingsService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once at start-up")
    Q_PROPERTY(QString pairingKey READ pairingKey NOTIFY changed)
    Q_PROPERTY(QString boundSourceId READ boundSourceId NOTIFY changed)
    Q_PROPERTY(bool isBound READ isBound NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString welcomeTitle READ welcomeTitle NOTIFY changed)
    Q_PROPERTY(quint32 accentColor READ accentColor NOTIFY changed)
    Q_PROPERTY(int paidSeconds READ paidSeconds NOTIFY changed)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY changed)
    Q_PROPERTY(bool autostart READ autostart NOTIFY changed)
    Q_PROPERTY(QString lastLang READ lastLang NOTIFY changed)

public:
    static constexpr quint32 defaultAccentColor = 0xFF1F6FEB;

    static QString defaultFolder();
    // Opens the store in `folder` and makes a pairing code when none is stored.
    static QCoro::Task<std::unique_ptr<SettingsService>> load(const QString &folder = defaultFolder());

    QString fileName() const;
    // The same store holds the media store's keys.
    Preferences &preferences();

    QString pairingKey() const;
    QString boundSourceId() const;
    bool isBound() const;
    QString displayName() const;
    QString welcomeTitle() const;
    quint32 accentColor() const;
    int paidSeconds() const;
    bool fullscreen() const;
    bool autostart() const;
    QString lastLang() const;

    QCoro::Task<> regenerateKey();
    QCoro::Task<> update(SettingsUpdate values);
    QCoro::Task<> bind(PosSource source);
    QCoro::Task<> unbind();
    QCoro::Task<> rememberLang(QString code);

Q_SIGNALS:
    void changed();

private:
    explicit SettingsService(const QString &fileName);

    QString text(const QString &key) const;
    void write(const QString &key, const QVariant &value);

    Preferences m_store;
};

#pragma once

#include "i18n/languagestrings.h"

#include <QCoroTask>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class SettingsService;

// What the settings sheet shows and does. Every control but the two text
// fields writes to the store at once; the texts are saved by Done only.
class SettingsSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsService *settings READ settings WRITE setSettings NOTIFY changed REQUIRED)
    Q_PROPERTY(Strings strings READ strings WRITE setStrings NOTIFY changed)
    Q_PROPERTY(QStringList addresses READ addresses WRITE setAddresses NOTIFY changed)

    Q_PROPERTY(bool isBound READ isBound NOTIFY changed)
    Q_PROPERTY(QString pairingHeading READ pairingHeading NOTIFY changed)
    Q_PROPERTY(QString pairingDetail READ pairingDetail NOTIFY changed)
    Q_PROPERTY(QString pairingAction READ pairingAction NOTIFY changed)
    Q_PROPERTY(QString storedName READ storedName NOTIFY changed)
    Q_PROPERTY(QString storedWelcome READ storedWelcome NOTIFY changed)
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY changed)
    Q_PROPERTY(int paidSeconds READ paidSeconds NOTIFY changed)
    Q_PROPERTY(QString paidSecondsLine READ paidSecondsLine NOTIFY changed)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY changed)
    Q_PROPERTY(bool autostart READ autostart NOTIFY changed)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    // Applies the autostart switch to the system once the value is stored.
    using AutostartApplier = std::function<QCoro::Task<>(bool)>;

    static const QList<quint32> &colors();

    explicit SettingsSheetState(QObject *parent = nullptr);

    SettingsService *settings() const;
    void setSettings(SettingsService *settings);
    Strings strings() const;
    void setStrings(const Strings &strings);
    QStringList addresses() const;
    void setAddresses(const QStringList &addresses);
    void setAutostartApplier(AutostartApplier applier);

    bool isBound() const;
    QString pairingHeading() const;
    QString pairingDetail() const;
    QString pairingAction() const;
    QString storedName() const;
    QString storedWelcome() const;
    QVariantList swatches() const;
    int paidSeconds() const;
    QString paidSecondsLine() const;
    bool fullscreen() const;
    bool autostart() const;
    QString version() const;
    bool saving() const;

    // Unpair when paired, else make a new code; at once, without asking.
    Q_INVOKABLE void runPairingAction();
    Q_INVOKABLE void chooseColor(int index);
    // The slider's value, taken to the nearest whole second.
    Q_INVOKABLE void choosePaidSeconds(qreal value);
    Q_INVOKABLE void chooseFullscreen(bool on);
    Q_INVOKABLE void chooseAutostart(bool on);
    // Done: stores both texts, then asks the sheet to close; when they cannot be
    // stored, the sheet stays open. A second Done while the first save runs does nothing.
    Q_INVOKABLE void save(const QString &name, const QString &welcome);

Q_SIGNALS:
    void changed();
    void saved();

private:
    QPointer<SettingsService> m_settings;
    Strings m_strings = Strings::english();
    QStringList m_addresses;
    AutostartApplier m_applyAutostart;
    bool m_saving = false;
};

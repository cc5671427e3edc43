/*
 * Runs the program's Startup sequence inside the test process against a QQuickView, with config,
 * ads and autostart folders in a temporary home. It checks where and how the window ends up on the
 * second screen. init wipes the config folder before each test, so settings written by
 * writeSetting do not carry over. The xdg folder is not wiped. initTestCase requires exactly two
 * screens, so the test needs a platform that provides them.
 */
#include "services/settingsservice.h"
#include "startup.h"
#include "support/await.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Links the statically built QML plugin so the view can load its types.
Q_IMPORT_QML_PLUGIN(LumaroPlugin)

using namespace Qt::StringLiterals;

// The whole start-up sequence in this process, on two screens: the till's
// (primary) and the guests'.
class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // Index 1 is the guests' screen; value() yields nullptr if it is missing.
    QScreen *guests() const { return QGuiApplication::screens().value(1); }

    void writeSetting(const QString &key, const QVariant &value)
    {
        QDir().mkpath(m_home.filePath(u"config"_s));
        // Written before Startup runs, so the program finds it as an already stored setting.
        QSettings(m_home.filePath(u"config/settings.ini"_s), QSettings::IniFormat).setValue(key, value);
    }

    StartupOptions options() const
    {
        StartupOptions options;
        options.configFolder = m_home.filePath(u"config"_s);
        options.adsFolder = m_home.filePath(u"ads"_s);
        options.port = 0;
        return options;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The autostart entry goes into this test's own folder.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(u"xdg"_s).toUtf8());
        QCOMPARE(QGuiApplication::screens().size(), 2);
    }

    void init()
    {
        QDir(m_home.filePath(u"config"_s)).removeRecursively();
    }

    void fullScreenOnTheGuestsMonitor()
    {
        QQuickView window;
        window.setGeometry(10, 10, 1280, 720);
        Startup startup(window, options());
        testsupport::await(startup.run());
        QVERIFY(!window.isVisible()); // shown only once placed
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 3000);
        QCOMPARE(window.screen(), guests());
        QTRY_VERIFY_WITH_TIMEOUT(window.windowStates() & Qt::WindowFullScreen, 3000);
        QCOMPARE(window.title(), u"Lumaro"_s);
        QCOMPARE(window.minimumSize(), QSize(480, 320));
        QVERIFY(QFile::exists(m_home.filePath(u"xdg/autostart/lumaro.desktop"_s)));
    }

    void windowedOnTheGuestsWorkAreaWhenTheSettingIsOff()
    {
        writeSetting(u"fullscreen"_s, false);
        writeSetting(u"autostart"_s, false);
        QQuickView window;
        Startup startup(window, options());
        testsupport::await(startup.run());
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 3000);
        // A negative state cannot be polled for, so this is a fixed wait, after which full screen
        // must still be off.
        QTest::qWait(900);
        QVERIFY(!(window.windowStates() & Qt::WindowFullScreen));
        // Windowed means exactly the guests' screen's available area.
        QCOMPARE(window.geometry(), guests()->availableGeometry());
        // Autostart is on unless set to false: the entry file exists in the first test and must be
        // absent here.
        QVERIFY(!QFile::exists(m_home.filePath(u"xdg/autostart/lumaro.desktop"_s)));
    }

    void fullScreenFollowsTheSetting()
    {
        QQuickView window;
        Startup startup(window, options());
        testsupport::await(startup.run());
        QTRY_VERIFY_WITH_TIMEOUT(window.windowStates() & Qt::WindowFullScreen, 3000);

        // F11 and the settings sheet both change the setting; the window follows it.
        SettingsService *settings = window.rootObject()->property("settings").value<SettingsService *>();
        // The settings service comes from the root QML object's "settings" property. The test
        // drives it directly in place of F11 or the sheet, awaiting each update and then polling
        // the window state.
        QVERIFY(settings);
        testsupport::await(settings->update({ .fullscreen = false }));
        QTRY_VERIFY(!(window.windowStates() & Qt::WindowFullScreen));
        testsupport::await(settings->update({ .fullscreen = true }));
        QTRY_VERIFY(window.windowStates() & Qt::WindowFullScreen);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

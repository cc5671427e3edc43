/*
 * Launches the built display program as a separate process whose HOME, XDG folders and runtime dir
 * all point into a temporary folder, using the offscreen platform. It waits for the program to
 * write a settings file holding a six-character pairing key. It then stops the program and checks
 * that it wrote nothing to stderr.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Starts the built program with a home of its own, as a venue would.
class TestProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartStoresAPairingCode()
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, home.path());
        // offscreen lets the program start without a display server.
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LUMARO_PROGRAM), {});
        QVERIFY(program.waitForStarted());

        const QString file = home.filePath(u"config/Dunvale/Lumaro/settings.ini"_s);
        // Two polls, since the file may exist before the key has been written into it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            QSettings(file, QSettings::IniFormat).value(u"pairingKey"_s).toString().size() == 6, 5000);
        QCOMPARE(program.state(), QProcess::Running);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"

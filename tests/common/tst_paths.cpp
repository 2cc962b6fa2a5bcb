/*
 * Checks how stored folder names, program names and installation settings are resolved against the
 * installation folder. A temporary home serves as that folder while its object lives, so the
 * expected paths are built from the object's own path. The settings go to an ini file below the
 * same folder.
 */
#include "InstallSettings.h"
#include "Paths.h"
#include "StationConfig.h"
#include "TestSupport.h"

#include <QFile>
#include <QtTest>

using namespace velmor;

class TstPaths : public QObject {
    Q_OBJECT
private slots:
    void dbFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("relative");   // under the installation folder; "=" means as given
        QTest::newRow("windows install folder") << "C:\\SORVEND_VELMOR\\Imagens\\" << "Imagens/";
        // The prefix is matched without regard to case, and the result gets the closing slash that
        // the stored value lacks.
        QTest::newRow("other case, no trailing") << "c:\\sorvend_velmor\\Imagens\\Base64" << "Imagens/Base64/";
        QTest::newRow("the install folder itself") << "C:\\SORVEND_VELMOR\\" << "";
        // Of a path on another drive only the drive is dropped; the rest goes below the
        // installation folder.
        QTest::newRow("other drive folder") << "D:\\Fotos\\" << "Fotos/";
        QTest::newRow("linux path") << "/srv/fotos/" << "=/srv/fotos/";
        QTest::newRow("linux path without slash") << "/srv/fotos" << "=/srv/fotos/";
        QTest::newRow("empty") << "" << "=";
    }
    void dbFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, relative);
        test::TempHome home;
        // "=/srv/fotos/" is expected as "/srv/fotos/", while "Fotos/" is put below the temporary
        // home; a lone "=" expects an empty result.
        const QString expected = relative.startsWith('=') ? relative.mid(1) : home.path() + "/" + relative;
        QCOMPARE(velmor::dbFolder(stored), expected);
    }

    void homeAndPrograms()
    {
        {
            test::TempHome home;
            QCOMPARE(velmorHome(), home.path());
            QCOMPARE(installPath("LOG/Aplicacao"), home.path() + "/LOG/Aplicacao");
            QCOMPARE(velmorConfigPath(ConfigLocation::InstallFolder), home.path() + "/VelmorConfig.ini");
            // A program of the suite is looked up in the installation folder first.
            const QString record = home.file("r.txt");
            const QString installed = test::writeRecorderProgram(home.path(), "MessageScreen", record);
            QCOMPARE(programPath("MessageScreen"), installed);
        }
        // The block above has ended, so its temporary home is gone; without the variable the fixed
        // default must come back.
        qunsetenv("VELMOR_HOME");
        QCOMPARE(velmorHome(), QString("/opt/sorvend_velmor"));
    }

    void installSettings()
    {
        test::TempHome home;
        // Shipped default until the site writes its own value.
        QCOMPARE(installSetting(Instalacao::FusoHorario), QString("-180"));
        // A name without a stored value gives back the second argument.
        QCOMPARE(installSetting("SemValor", "x"), QString("x"));
        QVERIFY(setInstallSetting(Instalacao::FusoHorario, "-120"));
        QVERIFY(setInstallSetting(Instalacao::EstacoesPermitidas, "127.0.0.1,127.0.0.2/32"));
        QCOMPARE(installSetting(Instalacao::FusoHorario), QString("-120"));
        QCOMPARE(installSetting(Instalacao::EstacoesPermitidas), QString("127.0.0.1,127.0.0.2/32"));
        QVERIFY(test::readTextFile(home.file("Suporte/Instalacao.ini")).contains("[Instalacao]"));
    }
};

QTEST_GUILESS_MAIN(TstPaths)
#include "tst_paths.moc"

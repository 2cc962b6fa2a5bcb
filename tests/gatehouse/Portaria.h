#pragma once
#include "GuaritaCenario.h"
#include "GuaritaSim.h"
#include "Mensagem.h"
#include "MonitorFixture.h"
#include "Paths.h"
#include "ShellFixture.h"
#include "TVelmorForm.h"
#include "TestDb.h"
#include "VelmorMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace velmor::test {

// The gatehouse as it runs: the seeded database of the Guarita scenario (a module on the
// simulator's ports, a receiver, a resident with a remote control), the real monitor program
// with its rules engine and Guarita driver, and station 2 of the management program with its
// main window on that database.
class Portaria {
public:
    bool iniciar(const QString &nome, const QString &endereco, QString *erro)
    {
        if (!sim.listen(QHostAddress(endereco))) {
            *erro = QStringLiteral("simulator did not listen");
            return false;
        }
        db = std::make_unique<TestDatabase>(nome);
        if (!db->ok()) {
            *erro = db->error();
            return false;
        }
        barramento = freePort();
        if (!prepararBanco(*db, barramento, freePort(), erro)
            || !GuaritaCenario::criar(*db, sim, barramento, freePort(), erro))
            return false;
        // The scenario set the rules port again; the monitor reads the row as it stands.
        monitor = std::make_unique<MonitorProcess>();
        if (!monitor->ok() || !monitor->start(db->dataSource(), barramento)) {
            *erro = QStringLiteral("the monitor did not start");
            return false;
        }
        setProgramDirOverride(pasta.path());
        if (!ShellStation::writeConfigIn(pasta.path(), db->dataSource())) {
            *erro = QStringLiteral("the station settings could not be written");
            return false;
        }
        form = std::make_unique<TVelmorForm>(ShellTempos());
        if (!form->iniciar()) {
            *erro = QStringLiteral("the main window did not start");
            return false;
        }
        form->show();
        VelmorMain::auxUsuario = 4;
        VelmorMain::auxGrupoUsu = 1;
        return true;
    }

    ~Portaria()
    {
        form.reset();
        if (monitor)
            monitor->stop();
        setProgramDirOverride(QString());
    }

    static TVelmorForm::Tempos ShellTempos() { return ShellStation::temposCurtos(); }

    bool sql(const QString &s)
    {
        QString e;
        const bool ok = db->exec(s, &e);
        if (!ok)
            qWarning("%s -> %s", qPrintable(s), qPrintable(e));
        return ok;
    }
    QString valor(const QString &s) { return valorSql(*db, s); }

    template <class T> T *abrir(int tag)
    {
        form->abrirJanela(tag);
        return qobject_cast<T *>(form->janela(tag));
    }
    void fechar(int tag)
    {
        form->FechaJanelas(tag);
        QTest::qWait(80);
    }

    sim::GuaritaSim sim;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<MonitorProcess> monitor;
    std::unique_ptr<TVelmorForm> form;
    QTemporaryDir pasta;
    quint16 barramento = 0;
};

} // namespace velmor::test

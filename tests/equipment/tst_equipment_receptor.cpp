// A remote control pressed at a receiver of the Guarita module reaches the credential screen
// through the real monitor program and its Guarita driver ("0025") and is stored as its
// Wiegand text.
#include "LigacaoMonitor.h"
#include "Portaria.h"
#include "TCadDispositivos.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;

class TstEquipmentReceptor : public QObject {
    Q_OBJECT
    Portaria p;

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        TCadDispositivos::temposPadrao().religar = 200;
        QString erro;
        QVERIFY2(p.iniciar(QStringLiteral("equipment_receptor"), QStringLiteral("127.0.0.27"), &erro), qPrintable(erro));
        // The scenario's parameters put the module in remote mode as the driver connects.
        QTRY_VERIFY_WITH_TIMEOUT(p.sim.conectado1() && p.sim.remoto, 20000);
        // The scenario's resident already holds one remote control; room for a second.
        QVERIFY(p.sql("UPDATE PESSOA SET CD_TIPO_PES = 'C' WHERE ID_CODIGO_PES = 10"));
        QVERIFY(p.sql("UPDATE DISPOSITIVO_TIPOS SET QT_DISPOSITIVO_DPT = 2 WHERE ID_CODIGO_DPT = 1"));
    }

    void codigoDoReceptor()
    {
        p.form->auxPessoa_Dispositivo = QStringLiteral("10");
        auto *d = p.abrir<TCadDispositivos>(15);
        QVERIFY(d);
        QCOMPARE(d->pessoa(), 10);
        QTRY_VERIFY_WITH_TIMEOUT(d->monitor()->verde(), 5000);
        d->btnIncluir()->click();
        d->escolherTipo(1);
        Mensagens::clear();
        Mensagens::setAnswers({true});
        QVERIFY(p.sim.apertarControleRemoto(QStringLiteral("A1B2C3")));
        // The module reports 1A1B2C3; its Wiegand form replaces the code being included.
        QTRY_COMPARE_WITH_TIMEOUT(d->edtCodigo()->text(), QStringLiteral("41745763"), 10000);
        QCOMPARE(Mensagens::recorded(), QStringList{"Recebida uma solicitação de gravação de Controle Remoto, confirma?"});
        Mensagens::setAnswers({false});
        d->btnConfirma()->click();
        QTRY_VERIFY(!d->editando());
        QCOMPARE(p.valor("SELECT CD_DISPOSITIVO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = 10 AND "
                         "ID_CODIGO_DSP <> 20 AND CD_STATUS_DSP = 'ATIVO'"),
                 QStringLiteral("41745763"));
        p.fechar(15);
    }
};

QTEST_MAIN(TstEquipmentReceptor)
#include "tst_equipment_receptor.moc"

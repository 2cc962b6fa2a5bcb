// The Guarita configuration screen against the real monitor program and the module
// simulator: configuration, display lines, clock and labels read and written through the
// Guarita driver; the collection of the module's credentials, their import and export, and
// the mass release.
#include "GuaritaBloco.h"
#include "LigacaoMonitor.h"
#include "Portaria.h"
#include "TVelmorGuaritaConfigs.h"

#include "Conversions.h"
#include "Json.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;

namespace {
// A module record: kind 1 (remote control) with its 7-digit code, unit, block, name, last
// activation and battery, maker and colour codes and plate (maker 1F: no vehicle).
QByteArray registro(const QString &codigo7, int unidade, int bloco, const QByteArray &nome, quint8 fabricante,
                    const QByteArray &placa)
{
    QByteArray r = QByteArray::fromHex(("1" + codigo7).toLatin1());
    r += QByteArray::fromHex("0007") + char(unidade / 100) + char(unidade % 100) + char(bloco) + char(0) + char(0x80);
    r += nome.leftJustified(18, ' ');
    r += char(0x13);
    r += char(fabricante);
    r += char(0x0B);
    r += placa.leftJustified(7, ' ');
    return r;
}
} // namespace


class TstGatehouseGuarita : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { Mensagens::clear(); }
    void cleanup()
    {
        if (QTest::currentTestFailed() && t)
            qDebug() << Mensagens::recorded() << t->findChild<QPlainTextEdit *>()->blockCount() << t->findChild<QPlainTextEdit *>()->toPlainText().right(600);
    }
    void lerEAtualizar();
    void coletaImportacaoExportacao();
    void liberacaoEmMassa();
    void dataHoraELabels();
    void ocupadoESemConexao();

private:
    Portaria p;
    TVelmorGuaritaConfigs *t = nullptr;
    QString arquivoAberto;
};

void TstGatehouseGuarita::initTestCase()
{
    Mensagens::startRecording();
    TVelmorGuaritaConfigs::temposPadrao() = {300, 100, 1};
    TVelmorGuaritaConfigs::abrirArquivo() = [this](const QString &c) {
        arquivoAberto = c;
        return true;
    };
    // What the module holds before the screen reads it.
    p.sim.configuracao = QByteArray::fromHex("3DA5B7050296001A0A120712090100150203070106030A0418FF0863FF0C0101");
    p.sim.linhas = "PORTARIA CENTRAL 24 BEM-VINDO AO LAGO   ";
    for (int n = 1; n <= 186; ++n)
        p.sim.labels.insert(n, QStringLiteral("LBL%1").arg(n, 3, 10, QLatin1Char('0')).toLatin1().leftJustified(8, ' '));
    QString erro;
    QVERIFY2(p.iniciar(QStringLiteral("gatehouse_guarita"), QStringLiteral("127.0.0.21"), &erro), qPrintable(erro));
    // The driver reaches both module ports and sets its clock.
    QTRY_VERIFY_WITH_TIMEOUT(p.sim.conectado1() && p.sim.conectado2(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!p.sim.quadros(1, 0x0B).isEmpty(), 10000);
    t = p.abrir<TVelmorGuaritaConfigs>(18);
    QVERIFY(t);
    QTRY_VERIFY_WITH_TIMEOUT(t->monitor()->verde(), 10000);
}

void TstGatehouseGuarita::cleanupTestCase() { p.fechar(18); }

// "Ler Dados Guarita" fills the row from the module's block and lines; the edits go back to
// the module as block, line 1 and line 2, and "Salva Conf." keeps them.
void TstGatehouseGuarita::lerEAtualizar()
{
    QVERIFY(!t->botao(QStringLiteral("Salva Conf."))->isEnabled());
    t->botao(QStringLiteral("Ler Dados Guarita"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(t->linha().value(QStringLiteral("DS_LINHA2_GCF")), QStringLiteral("BEM-VINDO AO LAGO "), 10000);
    QTRY_VERIFY(!t->esperando());
    QCOMPARE(t->linha().value(QStringLiteral("DS_LINHA1_GCF")), QStringLiteral("PORTARIA CENTRAL 2"));
    GuaritaBloco::Linha esperado;
    QVERIFY(GuaritaBloco::decodificar(QStringLiteral("000A") + QString::fromLatin1(p.sim.configuracao.toHex().toUpper()), esperado));
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
        QCOMPARE(t->combo(it.key())->currentText(), it.value());
    QVERIFY(t->botao(QStringLiteral("Salva Conf."))->isEnabled());
    QVERIFY(!Mensagens::recorded().contains(QStringLiteral("Execução não realizada por Tempo Excedido!")));

    // Edits on three tabs and both lines.
    t->combo(QStringLiteral("IC_BUZZER_GUAR_GCF"))->setCurrentText(QStringLiteral("00-ON"));
    t->combo(QStringLiteral("DS_HORA_INICIO_GCF"))->setCurrentText(QStringLiteral("06"));
    t->combo(QStringLiteral("DS_TC2_NUM_DISP_GCF"))->setCurrentText(QStringLiteral("00"));
    QTest::keyClicks(t->linhaDisplay(1), QStringLiteral("X"));
    t->linhaDisplay(2)->clear();
    QTest::keyClicks(t->linhaDisplay(2), QStringLiteral("BOM DIA"));
    QByteArray bloco = p.sim.configuracao;
    bloco[0] = char(bloco.at(0) & 0x7E); // bit 1 always 0; buzzer on
    bloco[9] = char(0x06);
    bloco[18] = char(0xFF);
    Mensagens::setAnswers({true});
    t->botao(QStringLiteral("Atualizar Guarita"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(p.sim.configuracao.toHex(), bloco.toHex(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(p.sim.linhas, QByteArray("PORTARIA CENTRAL 2X BOM DIA             "), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!t->esperando(), 10000);

    Mensagens::setAnswers({true});
    t->botao(QStringLiteral("Salva Conf."))->click();
    QCOMPARE(p.valor(QStringLiteral("SELECT DS_HORA_INICIO_GCF FROM GUARITA_CONFIG")), QStringLiteral("06"));
    QCOMPARE(p.valor(QStringLiteral("SELECT DS_TC2_NUM_DISP_GCF FROM GUARITA_CONFIG")), QStringLiteral("00"));
    QCOMPARE(p.valor(QStringLiteral("SELECT CD_CONTADOR_GCF FROM GUARITA_CONFIG")), QStringLiteral("1A"));
    QCOMPARE(p.valor(QStringLiteral("SELECT CD_USU_ULT_ATU_CFG FROM GUARITA_CONFIG")), QStringLiteral("4"));
    // "Cancela" goes back to what is stored.
    t->combo(QStringLiteral("DS_HORA_INICIO_GCF"))->setCurrentText(QStringLiteral("09"));
    t->botao(QStringLiteral("Cancela"))->click();
    QCOMPARE(t->linha().value(QStringLiteral("DS_HORA_INICIO_GCF")), QStringLiteral("06"));
}

// The clock is set; labels imported from the module fill both tables in one go, a name
// edited in place is stored and sent back to the module.
void TstGatehouseGuarita::dataHoraELabels()
{
    p.sim.relogioModulo = QDateTime();
    t->botao(QStringLiteral("Data/Hora"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(p.sim.relogioModulo.isValid(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(Mensagens::recorded().contains(QStringLiteral("Data e Hora enviadas com sucesso!")), 10000);
    QVERIFY(!t->esperando());

    // The module's labels, read by the driver a label at a time and relayed in ten parts.
    t->botao(QStringLiteral("Importar Labels do Módulo"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(Mensagens::recorded().contains(QStringLiteral("Labels do Módulo Guarita enviados com sucesso!")),
                             30000);
    QVERIFY(!t->esperando());
    QCOMPARE(p.valor(QStringLiteral("SELECT DS_DISP_SAIDA4_GLB FROM GUARITA_LABELS WHERE ID_LABEL_GLB = 182")),
             QStringLiteral("LBL186  "));
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM GUARITA_BLOCOS")), QStringLiteral("26"));
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM GUARITA_LABELS")), QStringLiteral("32"));
    QCOMPARE(p.valor(QStringLiteral("SELECT DS_BLOCO_GBL FROM GUARITA_BLOCOS WHERE CD_BLOCO_GBL = 'Z'")), QStringLiteral("LBL026  "));
    QCOMPARE(p.valor(QStringLiteral("SELECT DS_DISP_ATUAL_GLB FROM GUARITA_LABELS WHERE ID_LABEL_GLB = 27")),
             QStringLiteral("LBL027  "));
    QCOMPARE(p.valor(QStringLiteral("SELECT DS_DISPOSITIVO_GLB FROM GUARITA_LABELS WHERE ID_LABEL_GLB = 67")),
             QStringLiteral("Receptor TA 1"));
    QCOMPARE(p.valor(QStringLiteral("SELECT CD_USU_CAD_GBL FROM GUARITA_BLOCOS WHERE CD_BLOCO_GBL = 'A'")), QStringLiteral("4"));
    QCOMPARE(t->gradeBlocos()->rowCount(), 26);
    Mensagens::clear();

    // A name edited in place is pending until the caret leaves its row; "Cancela" drops it.
    const QString sqlLabel27 = QStringLiteral("SELECT DS_DISP_ATUAL_GLB FROM GUARITA_LABELS WHERE ID_LABEL_GLB = 27");
    t->gradeLabels()->setCurrentCell(0, 1);
    t->gradeLabels()->item(0, 1)->setText(QStringLiteral("DESCARTE"));
    QCOMPARE(p.valor(sqlLabel27), QStringLiteral("LBL027  "));
    t->botao(QStringLiteral("Cancela"))->click();
    QCOMPARE(t->gradeLabels()->item(0, 1)->text(), QStringLiteral("LBL027  "));
    QCOMPARE(p.valor(sqlLabel27), QStringLiteral("LBL027  "));
    // Stored on leaving the row, and the block on being sent; both written back to the module.
    t->gradeLabels()->setCurrentCell(0, 1);
    t->gradeLabels()->item(0, 1)->setText(QStringLiteral("PORTAO"));
    t->gradeLabels()->setCurrentCell(1, 1);
    QCOMPARE(p.valor(sqlLabel27), QStringLiteral("PORTAO"));
    t->gradeBlocos()->setCurrentCell(1, 1);
    t->gradeBlocos()->item(1, 1)->setText(QStringLiteral("TORRE B"));
    p.sim.labels.clear();
    t->botao(QStringLiteral("Enviar Labels Módulo"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        Mensagens::recorded().contains(QStringLiteral("Labels do Módulo Guarita atualizados com sucesso!")), 30000);
    QVERIFY(!t->esperando());
    QCOMPARE(p.valor(QStringLiteral("SELECT DS_BLOCO_GBL FROM GUARITA_BLOCOS WHERE CD_BLOCO_GBL = 'B'")), QStringLiteral("TORRE B"));
    QCOMPARE(p.sim.labels.size(), 186);
    QCOMPARE(p.sim.labels.value(2), QByteArray("TORRE B "));
    QCOMPARE(p.sim.labels.value(27), QByteArray("PORTAO  "));
    QCOMPARE(p.sim.labels.value(26), QByteArray("LBL026  "));
    QCOMPARE(p.sim.labels.value(186), QByteArray("LBL186  "));
}

// The driver busy with another station's label reading answers "0097"; a module that stays silent
// ends in the screen's own time-out; a request while waiting is refused; with the bus down
// nothing is sent.
void TstGatehouseGuarita::ocupadoESemConexao()
{
    // Station 3 has the driver read the module's labels; this station's request meanwhile is
    // refused with "0097", and station 3 still gets every part and the end of its reading.
    OuvinteBus estacao3;
    QVERIFY(estacao3.conectar(p.barramento));
    const auto lidos = p.sim.quadros(2, 0x16).size();
    estacao3.enviar(Json_0009(QStringLiteral("3"), QStringLiteral("<SOLICITAR LABEL>"), QStringLiteral("1")));
    QVERIFY(!p.sim.esperar(2, 0x16, int(lidos)).isEmpty());
    t->botao(QStringLiteral("Data/Hora"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(Mensagens::recorded().value(0),
                              QStringLiteral("Aguarde alguns instantes Controlador Guarita Ocupado com Solicitações do Client 2"),
                              10000);
    const auto fim = estacao3.esperar(QStringLiteral("0098"), 0, 30000);
    QCOMPARE(Pega_Execucao(QString(), fim.texto, QStringLiteral("client")), QStringLiteral("3"));
    QCOMPARE(Pega_Execucao(QString(), fim.texto, QStringLiteral("dados")), QStringLiteral("Labels do Módulo Guarita enviados com sucesso!"));
    QCOMPARE(estacao3.doCodigo(QStringLiteral("0012")).size(), 10);
    QTRY_VERIFY_WITH_TIMEOUT(!t->esperando(), 10000);
    // An answer addressed to another station changes nothing here.
    Mensagens::clear();
    estacao3.enviar(Json_0097(QStringLiteral("3"), QStringLiteral("<CTTL_BUSY>"), QStringLiteral("3")));
    estacao3.enviar(Json_0098(QStringLiteral("3"), QStringLiteral("OUTRA"), QStringLiteral("0"), QStringLiteral("0009")));
    estacao3.enviar(Json_0098(QStringLiteral("2"), QStringLiteral("ESTA"), QStringLiteral("0"), QStringLiteral("0009")));
    QTRY_VERIFY(!Mensagens::recorded().isEmpty());
    QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("ESTA")});

    // A module that stays silent: the screen's own time-out; a second request meanwhile is refused.
    Mensagens::clear();
    p.sim.responder = false;
    t->botao(QStringLiteral("Data/Hora"))->click();
    QVERIFY(t->esperando());
    t->botao(QStringLiteral("Data/Hora"))->click();
    QVERIFY(Mensagens::recorded().contains(QStringLiteral("Existe processo em execução aguarde sua finalização!")));
    QTRY_VERIFY_WITH_TIMEOUT(Mensagens::recorded().contains(QStringLiteral("Execução não realizada por Tempo Excedido!")),
                             15000);
    QVERIFY(!t->esperando());
    p.sim.responder = true;

    // Bus down: the connection message, nothing sent.
    Mensagens::clear();
    t->monitor()->parar();
    QTRY_VERIFY(!t->monitor()->verde());
    const auto antes = t->linha();
    t->botao(QStringLiteral("Ler Dados Guarita"))->click();
    QVERIFY(Mensagens::recorded().value(0).startsWith(QStringLiteral("Atualização automática desativada, ")));
    QVERIFY(!t->esperando());
    QCOMPARE(t->linha(), antes);
    t->monitor()->iniciar();
    QTRY_VERIFY_WITH_TIMEOUT(t->monitor()->verde(), 10000);
}

// The module's records fill the grid; the person import binds a known name and creates the
// others with unit and vehicle, once; the credential import skips codes already held and
// marks the new ones for distribution; the export writes the grid.
void TstGatehouseGuarita::coletaImportacaoExportacao()
{
    p.sim.registros.clear();
    for (const QByteArray &r : {registro(GuaritaCenario::kSerialOk, 101, 0, "JOAO MORADOR", 0x1F, ""),
                                registro(QStringLiteral("1234567"), 102, 0, "ANA NOVA", 0x16, "XYZ9A87"),
                                registro(QStringLiteral("1234568"), 102, 0, "PEDRO SEM CARRO", 0x1F, "")})
        p.sim.registros.insert(r.left(4), r);
    Mensagens::setAnswers({true});
    t->botao(QStringLiteral("Recolher"))->click();
    QCOMPARE(t->aguardado(), QStringLiteral("0026"));
    QTRY_VERIFY_WITH_TIMEOUT(t->gradeColeta()->rowCount() == 4 && !t->esperando(), 30000);
    for (int r = 1; r <= 3; ++r)
        t->gradeColeta()->item(r, 4)->setText(t->gradeColeta()->item(r, 4)->text().trimmed());
    QCOMPARE(t->qtde()->text(), QStringLiteral("Qtde : 3"));
    QStringList nomes;
    for (int r = 1; r <= 3; ++r)
        nomes << t->gradeColeta()->item(r, 4)->text().trimmed();
    nomes.sort();
    QCOMPARE(nomes, (QStringList{"ANA NOVA", "JOAO MORADOR", "PEDRO SEM CARRO"}));

    // Without a route and a schedule group nothing is imported.
    t->botao(QStringLiteral("Importar Pessoa"))->click();
    QVERIFY(Mensagens::recorded().contains(QStringLiteral("Escolher uma Rota Padrão e um Horário Padrão.")));
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM PESSOA")), QStringLiteral("2"));

    t->setRotaHorario(QStringLiteral("901"), QStringLiteral("901"));
    t->botao(QStringLiteral("Importar Pessoa"))->click();
    QVERIFY(Mensagens::recorded().contains(QStringLiteral("Final de Importação de Pessoas")));
    QVERIFY(!t->botao(QStringLiteral("Importar Pessoa"))->isEnabled());
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM PESSOA")), QStringLiteral("4"));
    const QString ana = p.valor(QStringLiteral("SELECT ID_CODIGO_PES FROM PESSOA WHERE NM_PESSOA_PES = 'ANA NOVA'"));
    QCOMPARE(p.valor(QStringLiteral("SELECT CONCAT(CD_TIPO_PES, CD_SENHA_PES, ID_CODIGO_ROT_PES, '/', ID_CODIGO_GRH_PES, '/', "
                                    "DATE(DT_VALIDADE_ATE_PES)) FROM PESSOA WHERE ID_CODIGO_PES = ") + ana),
             QStringLiteral("CTRIVEX901/901/2035-12-31"));
    const QString unidade = p.valor(QStringLiteral("SELECT ID_CODIGO_UNI_PES FROM PESSOA WHERE ID_CODIGO_PES = ") + ana);
    QCOMPARE(p.valor(QStringLiteral("SELECT CONCAT(CD_UNIDADE1_UNI, '/', CD_UNIDADE2_UNI) FROM UNIDADES WHERE ID_CODIGO_UNI = ")
                     + unidade),
             QStringLiteral("102/A"));
    QCOMPARE(p.valor(QStringLiteral("SELECT ID_CODIGO_UNI_PES FROM PESSOA WHERE NM_PESSOA_PES = 'PEDRO SEM CARRO'")), unidade);
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE CD_PLACA_VEI = 'XYZ9A87' AND ID_CODIGO_UNI_VEI = ")
                     + unidade),
             QStringLiteral("1"));
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")), QStringLiteral("1"));

    for (int pass = 0; pass < 2; ++pass)
        t->botao(QStringLiteral("Importar Dispositivo"))->click();
    QVERIFY(Mensagens::recorded().contains(QStringLiteral("Final de Importação de Dispositivos")));
    const QString cod = Hex2Wieg(QStringLiteral("1234567"));
    QCOMPARE(p.valor(QStringLiteral("SELECT CONCAT(ID_CODIGO_PES_DSP, '/', IC_ATUAL_DIST_DSP, '/', ID_CODIGO_DPT_DSP) FROM "
                                    "DISPOSITIVOS WHERE CD_DISPOSITIVO_DSP = '%1'").arg(cod)),
             ana + QStringLiteral("/N/") + p.valor(QStringLiteral("SELECT MIN(ID_CODIGO_DPT) FROM DISPOSITIVO_TIPOS WHERE "
                                                                 "CD_CTRL_GUARITA_DPT = '1'")));
    // Joao's remote control was held already; every other code once.
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM DISPOSITIVOS")), QStringLiteral("4"));

    t->botao(QStringLiteral("Gerar CSV"))->click();
    QVERIFY(Mensagens::recorded().contains(QStringLiteral("Arquivo Gerado!")));
    QVERIFY(arquivoAberto.endsWith(QLatin1String("Temp/Dispositivos.TXT")));
    QFile f(arquivoAberto);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = f.readAll().split('\n');
    QCOMPARE(linhas.size(), 5);
    QCOMPARE(linhas.first(), QByteArray("0-Reg.;1-Tipo;2-Serial;3-Wiegand;4-Identifica\xE7\xE3o;5-Unidade;6-Bloco;7-Nome Pessoa;"
                                        "8-Status;9-Receptores;10-Contador;11-Ult. Acion.;12-Bateria;13-Placa;14-Fabricante;15-Cor\r"));
    QCOMPARE(linhas.at(1).split(';').size(), 16);
}

// "Executar" lists the active credentials of active people, of one Guarita type or all;
// "Liberar" marks them for the distribution.
void TstGatehouseGuarita::liberacaoEmMassa()
{
    QVERIFY(p.sql(QStringLiteral("UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = 'S'")));
    QVERIFY(t->tiposMassa()->count() > 1);
    QCOMPARE(t->tiposMassa()->itemText(0), QStringLiteral("<TODOS>"));
    t->tiposMassa()->setCurrentIndex(0);
    t->botao(QStringLiteral("Executar"))->click();
    // The inactive resident's credential is not listed.
    QCOMPARE(t->gradeMassa()->rowCount(), 3);
    t->botao(QStringLiteral("Liberar"))->click();
    QVERIFY(Mensagens::recorded().contains(QStringLiteral("Liberação realizada!")));
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM DISPOSITIVOS WHERE CD_STATUS_DSP = 'ATIVO' AND IC_ATUAL_DIST_DSP = 'S'")),
             QStringLiteral("0"));
    QCOMPARE(t->gradeMassa()->item(0, 1)->text(), QStringLiteral("N"));
    // A type no credential has lists none and releases none.
    QVERIFY(p.sql(QStringLiteral("UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = 'S'")));
    t->tiposMassa()->setCurrentIndex(t->tiposMassa()->count() - 1);
    t->botao(QStringLiteral("Liberar"))->click();
    QCOMPARE(t->gradeMassa()->rowCount(), 0);
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM DISPOSITIVOS WHERE IC_ATUAL_DIST_DSP = 'N'")), QStringLiteral("0"));
}

QTEST_MAIN(TstGatehouseGuarita)
#include "tst_gatehouse_guarita.moc"

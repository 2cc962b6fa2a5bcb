// The visitor screens and the rules under them: the expiry and the document pass as tables with
// both clocks pinned, then the screens driven as the gatehouse would, checked against the
// database, the photo folder and the messages shown.
#include "CampoData.h"
#include "CanalFotos.h"
#include "CapturaFacial.h"
#include "CTRL_F_Visitante.h"
#include "ControlIdSim.h"
#include "SincCenario.h"
#include "HikvisionSim.h"
#include "IntelbrasSnapshotSim.h"
#include "SenhasParametros.h"
#include "Paths.h"
#include "Json.h"
#include "JanelaPorTitulo.h"
#include "JanelaProvisoria.h"
#include "LeitorMesa.h"
#include "LigacaoMonitor.h"
#include "ListVal.h"
#include "RegrasVisita.h"
#include "TCadAvisoVisitas.h"
#include "TCadCartaoVisita.h"
#include "TCadVisitante.h"
#include "TConsVisitanteRapida.h"
#include "TelaTeste.h"
#include "Validacao.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>

using namespace velmor;
using namespace velmor::test;

namespace {
class LeitorSim : public LeitorAcionador {
public:
    QList<TAcionador> fila;
    void LerAcionador(TAcionador &a, int) override { a = fila.isEmpty() ? TAcionador() : fila.takeFirst(); }
};

QDateTime dt(const char *t) { return QDateTime::fromString(QString::fromLatin1(t), QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

bool gravarJpeg(const QString &arquivo, QColor cor = Qt::darkCyan)
{
    QImage img(24, 32, QImage::Format_RGB32);
    img.fill(cor);
    return img.save(arquivo, "JPG");
}
} // namespace

class TstVisitors : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    QDateTime servidor, estacao;

    bool sql(const QString &s) { return executarSql(*st, s); }
    QString valor(const QString &s) { return st->value(s); }
    QString pasta() { return dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_VIS_PAR"))); }
    QString hoje(const char *hora)
    {
        return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + QString::fromLatin1(hora);
    }
    // A visit as another station or an import left it.
    bool visita(int id, const QString &doc, const QString &nome, const QString &chegada, const QString &extra = {})
    {
        return sql(QStringLiteral("INSERT INTO VISITANTE (ID_CODIGO_VIS, ID_CODIGO_UNI_VIS, ID_CODIGO_ROT_VIS, ID_CODIGO_GRH_VIS, "
                                  "ID_CODIGO_VTP_VIS, ID_CODIGO_VOR_VIS, ID_CODIGO_FOTO_VIS, CD_DISP_ACESSO_VIS, TP_DISP_ACESSO_VIS, "
                                  "CD_STATUS_VIS, NM_VISITANTE_VIS, NM_NOME_AUTORIZOU_VIS, CD_DOCUMENTO_VIS, TP_DOCUMENTO_VIS, "
                                  "TS_CHEGADA_VIS, TS_EXPIRA_VIS, CD_USU_CAD_VIS, TS_CADASTRO_VIS, CD_USU_ULT_ATU_VIS, TS_ULT_ATU_VIS) "
                                  "VALUES (%1, 1, 1, 1, 1, 1, 0, '0', '1', 'ATIVO', '%3', 'MORADOR', '%2', 'RG', '%4', "
                                  "DATE_ADD('%4', INTERVAL 12 HOUR), 1, '%4', 1, '%4')")
                       .arg(id)
                       .arg(doc, nome, chegada))
               && (extra.isEmpty() || sql(QStringLiteral("UPDATE VISITANTE SET %1 WHERE ID_CODIGO_VIS = %2").arg(extra).arg(id)));
    }
    TCadVisitante *tela()
    {
        TCadVisitante::Tempos t;
        t.religar = 200;
        t.fecharEstacao = 50;
        t.iniciarEstacao = 300;
        t.mostrarImportada = 300;
        t.leitor = 10;
        st->form()->Parametros();
        auto *v = new TCadVisitante(t, nullptr);
        v->setPassoProgressoMs(1);
        return v;
    }
    // "Confirma", and the progress sweep run to its end.
    void confirmar(CadastroFrame *f)
    {
        f->btnConfirma()->click();
        QTRY_VERIFY(!f->editando());
    }
    // The record area of a new visit filled as the operator would, up to "Confirma".
    void preencher(TCadVisitante *v, const QString &doc, const QString &nome)
    {
        v->setTextoEditor("CD_DOCUMENTO_VIS", doc);
        v->setTextoEditor("NM_VISITANTE_VIS", nome);
        v->escolherUnidade("1", "101", "A", "");
        v->cbbAutorizou()->setEditText("MORADOR UM");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(iniciarEstacaoTelas(st, QStringLiteral("visitors")).isEmpty(), "station");
        VelmorMain::auxEstacao = QStringLiteral("2");
        QVERIFY(sql("INSERT INTO VISITANTE_ORIGEM (ID_CODIGO_VOR, DS_ORIGEM_VOR, CD_USU_CAD_VOR, TS_CADASTRO_VOR) "
                    "VALUES (1, 'PORTARIA', 1, NOW())"));
        QVERIFY(sql("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, DS_ENDERECO_UNI, CD_STATUS_UNI, "
                    "QT_VAGAS_UNI) VALUES (1, '101', 'A', 'RUA DAS FLORES 10', 'ATIVO', 1), "
                    "(2, '102', 'A', '', 'ATIVO', 1), (3, '103', 'B', '', 'ATIVO', 1)"));
        QVERIFY(sql("INSERT INTO PESSOA (ID_CODIGO_PES, NM_PESSOA_PES, ID_CODIGO_UNI_PES, CD_STATUS_PES, CD_TIPO_PES) "
                    "VALUES (1, 'MORADOR UM', 1, 'ATIVO', 'C'), (2, 'MORADOR DOIS', 2, 'ATIVO', 'C')"));
        st->form()->Parametros();
        QDir().mkpath(pasta());
        RelogiosVisita::atual().estacao = [this] { return estacao; };
        RelogiosVisita::atual().servidor = [this](const QSqlDatabase &) { return servidor; };
        servidor = dt(qPrintable(hoje("10:00:00")));
        estacao = servidor.addSecs(300);
    }

    // ---- Rules ------------------------------------------------------------------------

    void validade_data()
    {
        QTest::addColumn<bool>("expediente");
        QTest::addColumn<int>("dias");
        QTest::addColumn<int>("horas");
        QTest::addColumn<int>("minutos");
        QTest::addColumn<QDateTime>("chegada");
        QTest::addColumn<QDate>("hojeEstacao");
        QTest::addColumn<QDateTime>("expira");
        // 2026-12-16 is a Wednesday, 19 a Saturday, 20 a Sunday.
        QTest::newRow("0/0/0 at 23:50") << false << 0 << 0 << 0 << dt("2026-12-16 23:50:00") << QDate(2026, 12, 16)
                                        << dt("2026-12-17 00:00:00");
        QTest::newRow("12 hours") << false << 0 << 12 << 0 << dt("2026-12-16 10:00:00") << QDate(2026, 12, 16)
                                  << dt("2026-12-16 22:00:00");
        QTest::newRow("1 d 2 h 3 min") << false << 1 << 2 << 3 << dt("2026-12-16 23:30:10") << QDate(2026, 12, 16)
                                       << dt("2026-12-18 01:33:10");
        QTest::newRow("weekday") << true << 9 << 9 << 9 << dt("2026-12-16 09:00:00") << QDate(2026, 12, 16)
                                 << dt("2026-12-16 18:00:00");
        QTest::newRow("saturday") << true << 0 << 0 << 0 << dt("2026-12-19 09:00:00") << QDate(2026, 12, 19)
                                  << dt("2026-12-19 12:30:15");
        QTest::newRow("sunday") << true << 0 << 0 << 0 << dt("2026-12-20 09:00:00") << QDate(2026, 12, 20)
                                << dt("2026-12-20 11:00:00");
        // The weekday is the station's, the date the arrival's.
        QTest::newRow("station already on saturday") << true << 0 << 0 << 0 << dt("2026-12-18 23:59:00")
                                                      << QDate(2026, 12, 19) << dt("2026-12-18 12:30:15");
        QTest::newRow("after hours") << true << 0 << 0 << 0 << dt("2026-12-16 19:00:00") << QDate(2026, 12, 16)
                                     << dt("2026-12-16 18:00:00");
    }
    void validade()
    {
        QFETCH(bool, expediente);
        QFETCH(int, dias);
        QFETCH(int, horas);
        QFETCH(int, minutos);
        QFETCH(QDateTime, chegada);
        QFETCH(QDate, hojeEstacao);
        ParametrosValidade p;
        p.fimExpediente = expediente;
        p.dias = dias;
        p.horas = horas;
        p.minutos = minutos;
        p.fimSemana = QTime(18, 0);
        p.fimSabado = QTime(12, 30, 15);
        p.fimDomingo = QTime(11, 0);
        QTEST(ValidadeVisita::calcular(chegada, hojeEstacao, p), "expira");
    }

    void moverExpira()
    {
        const QDateTime chegada = dt("2026-12-16 10:00:00"), expira = dt("2026-12-16 11:30:00");
        bool ajustada = true;
        QCOMPARE(ValidadeVisita::mover(expira, chegada, 86400, &ajustada), dt("2026-12-17 11:30:00"));
        QVERIFY(!ajustada);
        QCOMPARE(ValidadeVisita::mover(expira, chegada, -3600, &ajustada), dt("2026-12-16 10:30:00"));
        QVERIFY(!ajustada);
        QCOMPARE(ValidadeVisita::mover(expira, chegada, -86400, &ajustada), chegada);
        QVERIFY(ajustada);
    }

    void fotoEOferta()
    {
        QTemporaryDir d;
        const QString p = d.path() + QLatin1Char('/');
        QVERIFY(gravarJpeg(p + "7.jpg"));
        QCOMPARE(FotoVisita::arquivo(p, "7", "8"), p + "7.jpg");
        QCOMPARE(FotoVisita::arquivo(p, "9", "7"), p + "7.jpg");
        QCOMPARE(FotoVisita::arquivo(p, "9", "0"), QString());
        QVERIFY(gravarJpeg(p + "SemFoto.JPG"));
        QCOMPARE(FotoVisita::arquivo(p, "9", "0"), p + "SemFoto.JPG");
        QCOMPARE(FotoVisita::arquivo(p, "../7", "x/../7"), p + "SemFoto.JPG");
        for (const char *ruim : {"", "../7", "7.jpg", "visita", "12a"})
            QVERIFY2(!FotoVisita::idValido(QString::fromLatin1(ruim)), ruim);
        QVERIFY(FotoVisita::idValido("VISITA") && FotoVisita::idValido("50001"));
        QCOMPARE(FotoVisita::alvo(""), QStringLiteral("VISITA"));
        QCOMPARE(FotoVisita::alvo("50002"), QStringLiteral("50002"));

        QCOMPARE(ofertaAtualizacao(true, true, false, true), OfertaAtualizacao::Perguntar);
        QCOMPARE(ofertaAtualizacao(false, true, false, true), OfertaAtualizacao::Nenhuma);
        QCOMPARE(ofertaAtualizacao(true, false, true, true), OfertaAtualizacao::Nenhuma);
        QCOMPARE(ofertaAtualizacao(true, true, false, false), OfertaAtualizacao::Nenhuma);
        QCOMPARE(ofertaAtualizacao(true, true, true, false), OfertaAtualizacao::Ocupado);
        QCOMPARE(tempoComandoMs(3), 25000);
        QCOMPARE(tempoAtualizacaoMs(3), 25000);

        QCOMPARE(mensagemResultado(Json_0038("2", "50001", "OK", QStringList{}), "2"),
                 QStringLiteral("Visitante atualizado com sucesso!"));
        QCOMPARE(mensagemResultado(Json_0038("2", "50001", "NOK", QStringList{"PORTAO 1", "PORTAO \"2\""}), "2"),
                 QStringLiteral("Não foram atualizada(s) as seguintes faciais: \r->PORTAO 1\r\n->PORTAO \"2\"\r\n"));
        QCOMPARE(mensagemResultado(Json_0038("3", "50001", "OK", QStringList{}), "2"), QString());
        QCOMPARE(mensagemResultado("{\"json\":\"0038\",", "2"), QString());
    }

    void passagemDocumento_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("desfecho");
        QTest::addColumn<QString>("normalizado");
        QTest::addColumn<int>("avisos");
        QTest::addColumn<QString>("resultado");   // open visit, copied name and photo, or plate visitors
        using R = ResultadoDocumento;
        QTest::newRow("empty") << "" << "RG" << int(R::Nada) << "" << 0 << "";
        QTest::newRow("barred") << "BAR1" << "RG" << int(R::Proibido) << "BAR1" << 2 << "";
        QTest::newRow("barred until yesterday, notice starting tomorrow") << "VELHO1" << "RG" << int(R::Nova) << "VELHO1"
                                                                          << 0 << "";
        QTest::newRow("barred but inactive") << "INAT1" << "RG" << int(R::Nova) << "INAT1" << 0 << "";
        QTest::newRow("notice only informs") << "AVI1" << "RG" << int(R::Copiada) << "AVI1" << 1 << "AVISADO|0";
        QTest::newRow("notice kept with dots matches only as typed") << "12.345-6" << "RG" << int(R::Proibido)
                                                                     << "12.345-6" << 1 << "";
        QTest::newRow("the same document cleaned") << "123456" << "RG" << int(R::Nova) << "123456" << 0 << "";
        QTest::newRow("cpf right, earlier visit not copied") << "529.982.247-25" << "CPF" << int(R::CpfValido)
                                                             << "529.982.247-25" << 0 << "";
        QTest::newRow("cpf wrong") << "52998224724" << "CPF" << int(R::CpfInvalido) << "52998224724" << 0 << "";
        QTest::newRow("no document, open visit kept") << "99999999999999999999" << "RG" << int(R::SemDocumento)
                                                      << "99999999999999999999" << 0 << "";
        QTest::newRow("open visit") << "ab-12 3" << "RG" << int(R::Aberta) << "AB123" << 0 << "50103";
        QTest::newRow("newest visit copied, its own photo") << "COPIA1" << "OUTRO" << int(R::Copiada) << "COPIA1" << 0
                                                           << "NOVO NOME|50105";
        QTest::newRow("copied visit's borrowed photo") << "COPIA2" << "OUTRO" << int(R::Copiada) << "COPIA2" << 0
                                                      << "EMPRESTA|50105";
        QTest::newRow("no photo at all keeps the visit's") << "COPIA3" << "OUTRO" << int(R::Copiada) << "COPIA3" << 0
                                                          << "SEM FOTO|0";
        QTest::newRow("plate") << "abc-1234" << "OUTRO" << int(R::Placa) << "ABC1234" << 0
                               << "50110 ANA 7001 0;50112 BRUNO 7003 50105";
        QTest::newRow("digits are no plate") << "1234567" << "OUTRO" << int(R::Nova) << "1234567" << 0 << "";
    }
    void passagemDocumento()
    {
        QFETCH(QString, documento);
        QFETCH(QString, tipo);
        QFETCH(QString, normalizado);
        QFETCH(int, avisos);
        QFETCH(QString, resultado);
        static bool montado = false;
        if (!montado) {
            montado = true;
            QVERIFY(sql("DELETE FROM VISITANTE_AVISOS"));
            QVERIFY(sql("INSERT INTO VISITANTE_AVISOS (ID_CODIGO_PES_VIA, CD_DOCUMENTO_VIA, TP_DOCUMENTO_VIA, DS_NOME_VIA, "
                        "DS_AVISO_VIA, CD_STATUS_VIA, CD_PERMISSAO_VIA, DT_INI_VALIDADE_VIA, DT_FIM_VALIDADE_VIA, "
                        "CD_USU_CAD_VIA, TS_CADASTRO_VIA, CD_USU_ULT_ATU_VIA, TS_ULT_ATU_VIA) VALUES "
                        "(1, 'BAR1', 'RG', 'BARRADO', 'NAO DEIXAR', 'ATIVO', 'PROIBIDO', CURDATE(), CURDATE(), 1, NOW(), 1, NOW()),"
                        "(1, 'BAR1', 'RG', 'BARRADO', 'LIGAR', 'ATIVO', 'AVISO', CURDATE() - INTERVAL 3 DAY, CURDATE(), 1, NOW(), 1, NOW()),"
                        "(1, 'VELHO1', 'RG', 'V', 'X', 'ATIVO', 'PROIBIDO', CURDATE() - INTERVAL 9 DAY, CURDATE() - INTERVAL 1 DAY, 1, NOW(), 1, NOW()),"
                        "(1, 'VELHO1', 'RG', 'V', 'X', 'ATIVO', 'PROIBIDO', CURDATE() + INTERVAL 1 DAY, CURDATE() + INTERVAL 9 DAY, 1, NOW(), 1, NOW()),"
                        "(1, 'INAT1', 'RG', 'I', 'X', 'INATIVO', 'PROIBIDO', CURDATE(), CURDATE(), 1, NOW(), 1, NOW()),"
                        "(1, 'AVI1', 'RG', 'AVISADO', 'ESPERAR', 'ATIVO', 'AVISO', CURDATE(), CURDATE() + INTERVAL 1 DAY, 1, NOW(), 1, NOW()),"
                        "(1, '12.345-6', 'RG', 'P', 'X', 'ATIVO', 'PROIBIDO', CURDATE(), CURDATE(), 1, NOW(), 1, NOW())"));
            QVERIFY(visita(50101, "AVI1", "AVISADO", "2026-01-02 10:00:00", "TS_SAIDA_VIS = '2026-01-02 11:00:00'"));
            QVERIFY(visita(50102, "52998224725", "CPF ANTIGO", "2026-01-02 10:00:00", "TS_SAIDA_VIS = '2026-01-02 11:00:00'"));
            QVERIFY(visita(50103, "AB123", "ABERTO", "2026-01-03 10:00:00"));
            QVERIFY(visita(50104, "99999999999999999999", "SEM DOC", "2026-01-03 10:00:00"));
            QVERIFY(visita(50105, "COPIA1", "NOVO NOME", "2026-01-05 10:00:00",
                           "TS_SAIDA_VIS = NOW(), ID_CODIGO_COR_VIS = 4, ID_CODIGO_FOTO_VIS = 50001"));
            QVERIFY(visita(50106, "COPIA1", "NOME ANTIGO", "2026-01-04 10:00:00", "TS_SAIDA_VIS = NOW()"));
            QVERIFY(visita(50107, "COPIA2", "EMPRESTA", "2026-01-05 10:00:00",
                           "TS_SAIDA_VIS = NOW(), ID_CODIGO_FOTO_VIS = 50105"));
            QVERIFY(visita(50108, "COPIA3", "SEM FOTO", "2026-01-05 10:00:00",
                           "TS_SAIDA_VIS = NOW(), ID_CODIGO_FOTO_VIS = 50099"));
            QVERIFY(visita(50110, "7001", "ANA", "2026-01-07 10:00:00", "TS_SAIDA_VIS = NOW(), CD_PLACA_VEIC_VIS = 'ABC1234'"));
            QVERIFY(visita(50111, "7002", "ANA", "2026-01-06 10:00:00", "TS_SAIDA_VIS = NOW(), CD_PLACA_VEIC_VIS = 'ABC1234'"));
            QVERIFY(visita(50112, "7003", "BRUNO", "2026-01-06 10:00:00",
                           "TS_SAIDA_VIS = NOW(), CD_PLACA_VEIC_VIS = 'ABC1234', ID_CODIGO_FOTO_VIS = 50105"));
            QVERIFY(gravarJpeg(pasta() + "50105.jpg"));
        }
        DadosVisita dados(st->form()->dbConexao());
        const ResultadoDocumento r =
            PassagemDocumento::passar(dados, documento, tipo, 0, pasta(), QVariant(0), true);
        QVERIFY2(r.erros.isEmpty(), qPrintable(r.erros.join(' ')));
        QTEST(int(r.desfecho), "desfecho");
        QCOMPARE(r.documento, normalizado);
        QCOMPARE(int(r.avisos.size()), avisos);
        QString obtido;
        if (r.desfecho == ResultadoDocumento::Aberta)
            obtido = QString::number(r.visitaAberta);
        if (r.desfecho == ResultadoDocumento::Copiada)
            obtido = r.copia.value("NM_VISITANTE_VIS").toString() + "|" + r.copia.value("ID_CODIGO_FOTO_VIS").toString();
        QStringList placas;
        for (const VisitantePlaca &p : r.placas)
            placas << QStringList{p.id, p.nome, p.documento, p.foto}.join(' ');
        if (r.desfecho == ResultadoDocumento::Placa)
            obtido = placas.join(';');
        QCOMPARE(obtido, resultado);
        if (QByteArray(QTest::currentDataTag()) == "newest visit copied, its own photo")
            QCOMPARE(r.copia.value("ID_CODIGO_COR_VIS").toInt(), 4);
        if (QByteArray(QTest::currentDataTag()) == "barred") {
            const QStringList l = PassagemDocumento::linhasAvisos(r.avisos);
            QCOMPARE(l.size(), 8);
            QCOMPARE(l.at(0), QStringLiteral("Nome do Visitante : PROIBIDO - BARRADO"));
            QCOMPARE(l.at(1), QStringLiteral("Aviso : NAO DEIXAR"));
            const QString d = QDate::currentDate().toString("dd/MM/yyyy");
            QCOMPARE(l.at(2), QStringLiteral("Período do Aviso : DE %1 FINAL : %1").arg(d));
            QCOMPARE(l.at(3), QString(80, '-'));
        }
        // A visit being altered is not its own open visit: it is refilled from the newest one.
        if (r.desfecho == ResultadoDocumento::Aberta)
            QCOMPARE(int(PassagemDocumento::passar(dados, documento, tipo, 50103, pasta(), 0, true).desfecho),
                     int(ResultadoDocumento::Copiada));
    }

    // ---- The visitor screen ----------------------------------------------------------------

    // A new database numbers visits from 50001; the arrival is the server's clock, the last
    // update the station's; the checks of "Confirma" in their order.
    void incluir()
    {
        QVERIFY(sql("DELETE FROM VISITANTE"));
        QVERIFY(sql("ALTER TABLE VISITANTE AUTO_INCREMENT = 50001"));
        QVERIFY(sql("UPDATE PARAMETROS SET IC_CTRL_VISITANTE_PAR = 'N', TP_DISP_VISITA_PAR = 'N'"));
        Mensagens::clear();
        TCadVisitante *v = tela();
        QVERIFY(Mensagens::recorded().isEmpty());
        QVERIFY(!v->btnReader()->isVisibleTo(v));
        v->btnIncluir()->click();
        QVERIFY(v->pendente());
        QCOMPARE(v->campo("TS_CHEGADA_VIS").toDateTime(), servidor);
        QCOMPARE(v->campo("TS_EXPIRA_VIS").toDateTime(), servidor.addSecs(12 * 3600));
        QCOMPARE(v->cbbRota()->currentText(), QStringLiteral("GERAL"));
        QCOMPARE(v->cbbGrupo()->currentText(), QStringLiteral("Livre"));
        QCOMPARE(v->cbbTipoVisita()->currentText(), QStringLiteral("VISITANTE"));
        v->btnConfirma()->click();
        v->setTextoEditor("CD_DOCUMENTO_VIS", "mg-1");
        v->saidaDocumento();
        QCOMPARE(v->textoEditor("CD_DOCUMENTO_VIS"), QStringLiteral("MG1"));
        v->btnConfirma()->click();
        v->setTextoEditor("NM_VISITANTE_VIS", "JOÃO DÁVILA");
        v->btnConfirma()->click();
        v->escolherUnidade("1", "101", "A", "");
        v->btnConfirma()->click();
        QCOMPARE(v->cbbAutorizou()->count(), 1);   // the unit's active residents
        v->cbbAutorizou()->setEditText("MORADOR UM");
        QCOMPARE(Mensagens::recorded(), (QStringList{"Falta informar o Documento!", "Falta informar o nome!",
                                                     "Falta informar a Unidade!", "Falta informar autorizado Por!"}));
        Mensagens::clear();
        confirmar(v);
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        QCOMPARE(valor("SELECT MIN(ID_CODIGO_VIS) FROM VISITANTE"), QStringLiteral("50001"));
        QCOMPARE(valor("SELECT NM_VISITANTE_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50001"), QStringLiteral("JOAO DAVILA"));
        QCOMPARE(valor("SELECT CD_DISP_ACESSO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50001"), QStringLiteral("0"));
        QCOMPARE(valor("SELECT CONCAT(TS_CHEGADA_VIS, '|', TS_ULT_ATU_VIS, '|', ID_CODIGO_VOR_VIS, IC_NIVEL_ACES1_VIS, "
                       "CD_STATUS_VIS) FROM VISITANTE WHERE ID_CODIGO_VIS = 50001"),
                 servidor.toString("yyyy-MM-dd HH:mm:ss") + "|" + estacao.toString("yyyy-MM-dd HH:mm:ss") + "|1SATIVO");
        QCOMPARE(v->valor(v->linhaAtual(), "AUXDS_ORIGEM_VOR"), QStringLiteral("PORTARIA"));

        // The same document again: the open visit is shown in place of the new one.
        v->btnIncluir()->click();
        v->setTextoEditor("CD_DOCUMENTO_VIS", "MG-1");
        v->saidaDocumento();
        QCOMPARE(Mensagens::recorded(), QStringList{"Visita em aberto, efetue a baixa antes de efetuar o novo cadastro!"});
        QVERIFY(!v->pendente());
        QCOMPARE(v->valor(v->linhaAtual(), "ID_CODIGO_VIS"), QStringLiteral("50001"));

        // Expired before it is written: refused until the expiry is moved.
        Mensagens::clear();
        v->btnIncluir()->click();
        preencher(v, "EXP1", "TARDE");
        estacao = servidor.addSecs(13 * 3600);
        v->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Visitante já Expirado!"});
        QVERIFY(v->pendente());
        v->moverExpira(1, +1);
        v->moverExpira(3, -1);
        QCOMPARE(v->campo("TS_EXPIRA_VIS").toDateTime(), servidor.addSecs(36 * 3600 - 60));
        v->moverExpira(1, -1);
        v->moverExpira(1, -1);
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("Data de Expiração é inferior a data e Hora de Chegada!"));
        QCOMPARE(v->campo("TS_EXPIRA_VIS").toDateTime(), servidor);
        v->moverExpira(1, +1);
        Mensagens::clear();
        confirmar(v);
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        estacao = servidor.addSecs(300);
        QCOMPARE(valor("SELECT CONCAT(TS_EXPIRA_VIS) FROM VISITANTE WHERE CD_DOCUMENTO_VIS = 'EXP1'"),
                 servidor.addDays(1).toString("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(valor("SELECT MAX(ID_CODIGO_VIS) FROM VISITANTE"), QStringLiteral("50002"));
        delete v;
    }

    // A counter below 50001: the visit keeps its low id, the next one gets 50001.
    void numeracao()
    {
        QVERIFY(sql("DELETE FROM VISITANTE"));
        QVERIFY(sql("ALTER TABLE VISITANTE AUTO_INCREMENT = 1"));
        TCadVisitante *v = tela();
        for (const char *doc : {"N1", "N2"}) {
            v->btnIncluir()->click();
            preencher(v, doc, "NUMERO");
            confirmar(v);
        }
        QCOMPARE(valor("SELECT GROUP_CONCAT(ID_CODIGO_VIS ORDER BY ID_CODIGO_VIS) FROM VISITANTE"), QStringLiteral("1,50001"));
        delete v;
    }

    // Alter, end, end again; a visit ended by another station; a legacy row without document.
    void alterarEBaixar()
    {
        QVERIFY(sql("DELETE FROM VISITANTE"));
        QVERIFY(visita(50201, "ALT1", "ALTERAR", hoje("09:00:00")));
        QVERIFY(visita(50202, "OUT1", "OUTRA ESTACAO", hoje("09:10:00")));
        QVERIFY(visita(50203, "", "SEM DOCUMENTO", hoje("09:20:00")));
        TCadVisitante *v = tela();
        Mensagens::clear();
        v->Dentro();
        QCOMPARE(v->linhas(), 3);
        v->setLinhaAtual(linhaCom(v, "ID_CODIGO_VIS", "50201"));
        v->btnAlterar()->click();
        QVERIFY(v->pendente());
        v->setTextoEditor("DS_TELEFONE_VIS", "5555");
        confirmar(v);
        QCOMPARE(valor("SELECT DS_TELEFONE_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50201"), QStringLiteral("5555"));
        QCOMPARE(valor("SELECT CONCAT(TS_ULT_ATU_VIS) FROM VISITANTE WHERE ID_CODIGO_VIS = 50201"),
                 estacao.toString("yyyy-MM-dd HH:mm:ss"));

        v->setLinhaAtual(linhaCom(v, "ID_CODIGO_VIS", "50201"));
        v->Baixar_Visita();
        QCOMPARE(Mensagens::recorded(), QStringList{"Confirma a baixa desta Visita?"});
        QCOMPARE(valor("SELECT CONCAT(CD_STATUS_VIS, '|', TS_SAIDA_VIS) FROM VISITANTE WHERE ID_CODIGO_VIS = 50201"),
                 "INATIVO|" + estacao.toString("yyyy-MM-dd HH:mm:ss"));
        Mensagens::clear();
        v->Baixar_Visita();
        v->btnAlterar()->click();
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"Visitante já foi baixado!", "Visitante já baixado, alteração não permitida!"}));

        // Ended meanwhile by another station, still shown open here.
        QVERIFY(sql("UPDATE VISITANTE SET TS_SAIDA_VIS = NOW(), CD_STATUS_VIS = 'INATIVO' WHERE ID_CODIGO_VIS = 50202"));
        v->setLinhaAtual(linhaCom(v, "ID_CODIGO_VIS", "50202"));
        Mensagens::clear();
        v->btnAlterar()->click();
        v->Baixar_Visita();
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"Visitante já foi baixado!", "Efetuar nova leitura!", "Visitante já foi baixado!"}));
        QVERIFY(!v->pendente());

        // A row without document is never reported as ended while it stays open.
        v->setLinhaAtual(linhaCom(v, "ID_CODIGO_VIS", "50203"));
        Mensagens::clear();
        v->Baixar_Visita();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Confirma a baixa desta Visita?", "Falta informar o Documento!",
                                                     "Não foi possivel efetual a baixa desta Visita!"}));
        QCOMPARE(valor("SELECT CD_STATUS_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50203"), QStringLiteral("ATIVO"));

        // "Excluir" removes nothing.
        v->Excluir();
        QCOMPARE(valor("SELECT COUNT(*) FROM VISITANTE"), QStringLiteral("3"));
        v->Dentro();
        QCOMPARE(v->linhas(), 1);
        v->Hoje();
        QCOMPARE(v->linhas(), 3);
        v->Fora();
        QCOMPARE(v->linhas(), 2);
        delete v;
    }

    void consulta_data()
    {
        QTest::addColumn<QStringList>("filtros");   // field=value
        QTest::addColumn<QString>("ids");
        QTest::newRow("name with a quote") << QStringList{"edtNM_VISITANTE_VIS=D'AV"} << "50301";
        QTest::newRow("document") << QStringList{"edtCD_DOCUMENTO_VIS=C-2"} << "50302";
        QTest::newRow("status") << QStringList{"status=INATIVO"} << "50302,50303";
        QTest::newRow("exit from") << QStringList{"edtTS_SAIDA_DE=02/01/2026"} << "50303";
        QTest::newRow("exit to") << QStringList{"edtTS_SAIDA_ATE=01/01/2026"} << "50302";
        QTest::newRow("arrival range") << QStringList{"edtTS_CHEGADA_DE=01/01/2026", "edtTS_CHEGADA_ATE=01/01/2026"}
                                       << "50301,50302";
        QTest::newRow("plate and code") << QStringList{"edtCD_PLACA_VEIC_VIS=XYZ9876", "edtCD_DISP_ACESSO_VIS=12345678"}
                                        << "50303";
        QTest::newRow("unit") << QStringList{"unidade=2"} << "50303";
        QTest::newRow("nothing") << QStringList{"edtNM_VISITANTE_VIS=%' OR '1'='1"} << "";
    }
    void consulta()
    {
        QFETCH(QStringList, filtros);
        QFETCH(QString, ids);
        static bool montado = false;
        if (!montado) {
            montado = true;
            QVERIFY(sql("DELETE FROM VISITANTE"));
            QVERIFY(visita(50301, "C-1", "JOSE D''AVILA", "2026-01-01 08:00:00"));
            QVERIFY(visita(50302, "C-2", "ANA", "2026-01-01 09:00:00", "TS_SAIDA_VIS = '2026-01-01 10:00:00', CD_STATUS_VIS = 'INATIVO'"));
            QVERIFY(visita(50303, "C-3", "BIA", "2026-01-02 09:00:00",
                           "TS_SAIDA_VIS = '2026-01-02 10:00:00', CD_STATUS_VIS = 'INATIVO', ID_CODIGO_UNI_VIS = 2, "
                           "CD_PLACA_VEIC_VIS = 'XYZ9876', CD_DISP_ACESSO_VIS = '12345678'"));
        }
        TCadVisitante *v = tela();
        Mensagens::clear();
        v->btnConsultar()->click();
        for (const QString &f : filtros) {
            const QString campo = f.section('=', 0, 0), texto = f.section('=', 1);
            if (campo == "status")
                v->cbConsultaStatus()->setCurrentText(texto);
            else if (campo == "unidade")
                v->escolherUnidadeConsulta(texto);
            else
                v->filtroTexto(campo)->setText(texto);
        }
        v->btnExecutar()->click();
        QStringList obtidos;
        for (int i = 0; i < v->linhas(); ++i)
            obtidos << v->valor(i, "ID_CODIGO_VIS");
        QCOMPARE(obtidos.join(','), ids);
        QCOMPARE(Mensagens::recorded(), ids.isEmpty() ? QStringList{"A pesquisa não retornou nenhum registro!"} : QStringList{});
        delete v;
    }

    // The document pass on the screen: a bar drops the row and shows the notices; a returning
    // visitor's visit is filled from the newest one; a plate lists its visitors; the code warning.
    void documentoNaTela()
    {
        QVERIFY(sql("DELETE FROM VISITANTE"));
        QVERIFY(sql("UPDATE PARAMETROS SET IC_LER_PLACA_VIS_PAR = 'S'"));
        QVERIFY(visita(50401, "VOLTA1", "RETORNO", "2026-01-01 08:00:00",
                       "TS_SAIDA_VIS = NOW(), CD_STATUS_VIS = 'INATIVO', DS_TELEFONE_VIS = '9999', ID_CODIGO_COR_VIS = 1"));
        QVERIFY(visita(50402, "PL1", "MOTORISTA", "2026-01-01 08:00:00",
                       "TS_SAIDA_VIS = NOW(), CD_STATUS_VIS = 'INATIVO', CD_PLACA_VEIC_VIS = 'QWE1234'"));
        QVERIFY(visita(50403, "CART", "COM CARTAO", hoje("08:00:00"), "CD_DISP_ACESSO_VIS = '55555555'"));
        QVERIFY(gravarJpeg(pasta() + "50401.jpg"));
        st->form()->Parametros();
        TCadVisitante *v = tela();
        Mensagens::clear();
        v->btnIncluir()->click();
        v->setTextoEditor("CD_DOCUMENTO_VIS", "BAR1");
        v->saidaDocumento();
        QCOMPARE(Mensagens::recorded(), QStringList{"Visitante com restrição, verifique com a Administração ou Sindico!"});
        QVERIFY(!v->pendente());
        QVERIFY(v->pnAviso()->isVisibleTo(v));
        QVERIFY(v->mmAvisos()->toPlainText().contains("Aviso : NAO DEIXAR"));
        QVERIFY(!v->btnEndereco()->isVisibleTo(v));
        v->fecharAviso();
        QVERIFY(v->btnEndereco()->isVisibleTo(v));

        Mensagens::clear();
        v->btnIncluir()->click();
        v->setTextoEditor("CD_DOCUMENTO_VIS", "volta-1");
        v->saidaDocumento();
        QCOMPARE(v->textoEditor("CD_DOCUMENTO_VIS"), QStringLiteral("VOLTA1"));
        QCOMPARE(v->textoEditor("NM_VISITANTE_VIS"), QStringLiteral("RETORNO"));
        QCOMPARE(v->textoEditor("DS_TELEFONE_VIS"), QStringLiteral("9999"));
        QCOMPARE(v->campo("ID_CODIGO_FOTO_VIS").toString(), QStringLiteral("50401"));
        QVERIFY(!v->foto()->pixmap().isNull());
        v->setTextoEditor("CD_DISP_ACESSO_VIS", "55555555");
        v->saidaDispAcesso();
        QCOMPARE(Mensagens::recorded(), QStringList{"Dispositivo esta sendo utilizado pelo Visitante/Prestador COM CARTAO!"});
        v->escolherUnidade("1", "101", "A", "");
        v->cbbAutorizou()->setEditText("MORADOR UM");
        Mensagens::clear();
        confirmar(v);   // the warning does not block
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        QCOMPARE(valor("SELECT CONCAT(ID_CODIGO_FOTO_VIS, '|', ID_CODIGO_COR_VIS) FROM VISITANTE WHERE CD_DOCUMENTO_VIS = 'VOLTA1' "
                       "AND CD_STATUS_VIS = 'ATIVO'"),
                 QStringLiteral("50401|1"));

        v->btnIncluir()->click();
        v->setTextoEditor("CD_DOCUMENTO_VIS", "qwe-1234");
        v->saidaDocumento();
        QCOMPARE(v->paginas()->currentIndex(), 1);
        QCOMPARE(v->stgVisitante()->rowCount(), 1);
        QCOMPARE(v->stgVisitante()->item(0, 1)->text(), QStringLiteral("MOTORISTA"));
        v->stgVisitante()->setCurrentCell(0, 0);
        v->confirmaPlaca();
        QCOMPARE(v->textoEditor("CD_DOCUMENTO_VIS"), QStringLiteral("PL1"));
        QCOMPARE(v->paginas()->currentIndex(), 0);
        v->saidaDocumento();
        QCOMPARE(v->textoEditor("NM_VISITANTE_VIS"), QStringLiteral("MOTORISTA"));
        Mensagens::setAnswers({true, true});
        v->Cancelar();
        QVERIFY(!v->pendente());
        QVERIFY(sql("UPDATE PARAMETROS SET IC_LER_PLACA_VIS_PAR = 'N'"));
        delete v;
    }

    // A soft-deleted visit type leaves the type list; visits that carry it show no type.
    void tiposVisita()
    {
        QVERIFY(sql("INSERT INTO VISITANTE_TIPOS (ID_CODIGO_VTP, DS_TIPOS_VISITA_VTP, IC_BAIXA_VIS_SAIDA_VTP, CD_STATUS_VTP, "
                    "CD_USU_CAD_VTP, TS_CADASTRO_VTP) VALUES (7, 'PRESTADOR', 'N', 'INATIVO', 1, NOW())"));
        QVERIFY(sql("DELETE FROM VISITANTE"));
        QVERIFY(visita(50501, "T1", "TIPO VELHO", hoje("08:00:00"), "ID_CODIGO_VTP_VIS = 7"));
        TCadVisitante *v = tela();
        QCOMPARE(v->cbbTipoVisita()->findText("PRESTADOR"), -1);
        v->Dentro();
        QCOMPARE(v->cbbTipoVisita()->currentIndex(), -1);
        delete v;
    }


    // The lookups of the record area: the unit (its residents then offered as authorisers),
    // the name (its document then checked), the resident search; the address.
    void consultasAuxiliares()
    {
        QVERIFY(sql("DELETE FROM VISITANTE"));
        QVERIFY(visita(51001, "LOOK1", "ROBERTO LOOKUP", "2026-01-01 08:00:00", "TS_SAIDA_VIS = NOW(), DS_TELEFONE_VIS = '321'"));
        TCadVisitante *v = tela();
        Mensagens::clear();
        v->btnIncluir()->click();
        const auto escolherNaLista = [this](const QString &filtro, int linha) {
            QTimer::singleShot(0, this, [filtro, linha] {
                TLOV *d = TLOV::instancia();
                if (!QTest::qWaitFor([d] { return d->isVisible(); }, 5000))
                    return;
                if (!filtro.isEmpty())
                    QTest::keyClicks(d->edtFiltra(), filtro);
                // A list that never fills is closed, and the choice it should have made fails below.
                if (!QTest::qWaitFor([d, linha] { return d->linhas() > linha; }, 5000)) {
                    qWarning() << "lookup list with" << d->linhas() << "rows";
                    d->reject();
                    return;
                }
                d->grid()->setCurrentIndex(d->grid()->model()->index(linha, 0));
                d->btnOK()->click();
            });
        };
        escolherNaLista(QString(), 1);   // ordered by block, then number: 101 A, 102 A, 103 B
        v->findChild<QToolButton *>("btnConsultaUnidade")->click();
        QCOMPARE(v->unidade(1)->text(), QStringLiteral("102"));
        QCOMPARE(v->campo("ID_CODIGO_UNI_VIS").toString(), QStringLiteral("2"));
        QCOMPARE(v->cbbAutorizou()->itemText(0), QStringLiteral("MORADOR DOIS"));
        escolherNaLista("ROBERTO", 0);   // read only past 5 letters
        v->findChild<QToolButton *>("btnNomeVisita")->click();
        QCOMPARE(v->textoEditor("CD_DOCUMENTO_VIS"), QStringLiteral("LOOK1"));
        v->saidaDocumento();
        QCOMPARE(v->textoEditor("DS_TELEFONE_VIS"), QStringLiteral("321"));
        escolherNaLista(QString(), 1);   // by name: MORADOR DOIS, MORADOR UM
        v->findChild<QPushButton *>("btnPesqPessoa")->click();
        QCOMPARE(v->campo("ID_CODIGO_UNI_VIS").toString(), QStringLiteral("1"));
        QCOMPARE(v->unidade(1)->text(), QStringLiteral("101"));
        v->cbbAutorizou()->setEditText("MORADOR UM");
        confirmar(v);
        v->mostrarEndereco();
        QCOMPARE(Mensagens::recorded(), QStringList{"Endereço : RUA DAS FLORES 10"});
        Mensagens::clear();
        v->findChild<QPushButton *>("btnPesqPessoa")->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Visitante não esta em modo Inclusão ou Alteração"});
        delete v;
    }

    // With a required credential code the desk reader's button shows and its reading fills
    // the code; without a reading the code is asked for.
    void leitorMesa()
    {
        auto leitor = std::make_unique<LeitorSim>();
        LeitorSim *sim = leitor.get();
        setLeitorAcionador(std::move(leitor));
        QVERIFY(sql("UPDATE PARAMETROS SET TP_DISP_VISITA_PAR = 'O'"));
        TCadVisitante *v = tela();
        QVERIFY(v->btnReader()->isVisibleTo(v));
        Mensagens::clear();
        v->btnIncluir()->click();
        preencher(v, "LEITOR1", "COM LEITOR");
        v->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Falta informar o Disp. Acesso!"});
        TAcionador a;
        a.Tipo = 1;
        a.Serial7d = 0x0012345;
        sim->fila << TAcionador() << a;
        v->btnReader()->click();
        QVERIFY(!v->btnReader()->isEnabled());
        QTRY_VERIFY(v->btnReader()->isEnabled());
        QCOMPARE(v->textoEditor("CD_DISP_ACESSO_VIS"), codigoAcionador(1, 0x0012345));
        Mensagens::clear();
        confirmar(v);
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        QCOMPARE(valor("SELECT CD_DISP_ACESSO_VIS FROM VISITANTE WHERE CD_DOCUMENTO_VIS = 'LEITOR1'"), codigoAcionador(1, 0x0012345));
        delete v;
        QVERIFY(sql("UPDATE PARAMETROS SET TP_DISP_VISITA_PAR = 'N'"));
        setLeitorAcionador(std::make_unique<SemLeitorAcionador>());
    }

    // ---- Hand-over to the synchroniser --------------------------------------------------------

    // Offered after a write only with visitor control, route equipment and a photo; the
    // synchroniser window opened when closed; the order, the states, the result, both
    // time-outs, an unknown code; "Atual.Faciais" hands over without route or photo.
    void entrega()
    {
        QVERIFY(sql("DELETE FROM VISITANTE"));
        QVERIFY(sql("DELETE FROM EQUIPAMENTOS"));
        QVERIFY(sql("DELETE FROM EQUIPAMENTO_ROTAS"));
        QVERIFY(sql("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, CD_IP_EQP, "
                    "CD_PORTA_EQP, CD_STATUS_EQP) VALUES (61, 8, 'F1', 'True', '127.0.0.61', 80, 'ATIVO'), "
                    "(62, 14, 'F2', 'True', '127.0.0.62', 80, 'ATIVO'), (63, 18, 'F3', 'True', '127.0.0.63', 80, 'ATIVO'), "
                    "(64, 18, 'SEM IP', 'True', '', 80, 'ATIVO'), (65, 18, 'DESLIGADA', 'False', '127.0.0.65', 80, 'ATIVO')"));
        QVERIFY(sql("UPDATE EQUIPAMENTO_TIPOS SET IC_FACIAL_EQT = 'S', CD_STATUS_EQT = 'ATIVO' WHERE ID_CODIGO_EQT IN (8, 14, 18)"));
        QVERIFY(sql("UPDATE PARAMETROS SET IC_CTRL_VISITANTE_PAR = 'N'"));
        st->form()->FechaJanelas(45);
        deixarRodar();
        TCadVisitante *v = tela();
        QCOMPARE(v->cbListaFaciais()->count(), 4);   // the disabled one left out
        auto incluirComFoto = [&](const char *doc) {
            v->btnIncluir()->click();
            preencher(v, doc, "ENTREGA");
            QVERIFY(gravarJpeg(pasta() + "VISITA.jpg"));
            confirmar(v);
        };
        // No visitor control: never asked.
        QVERIFY(sql("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) VALUES (61, 1, 'ATIVO')"));
        Mensagens::clear();
        incluirComFoto("E1");
        QVERIFY(Mensagens::recorded().isEmpty());
        const QString id1 = v->valor(v->linhaAtual(), "ID_CODIGO_VIS");
        QVERIFY(QFile::exists(pasta() + id1 + ".jpg"));
        QVERIFY(sql("UPDATE PARAMETROS SET IC_CTRL_VISITANTE_PAR = 'S'"));
        st->form()->Parametros();
        // Route equipment inactive: not offered; no photo: not offered.
        QVERIFY(sql("UPDATE EQUIPAMENTO_ROTAS SET CD_STATUS_EQR = 'INATIVO'"));
        incluirComFoto("E2");
        v->btnIncluir()->click();
        preencher(v, "E3", "SEM FOTO");
        QVERIFY(sql("UPDATE EQUIPAMENTO_ROTAS SET CD_STATUS_EQR = 'ATIVO'"));
        confirmar(v);
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));

        // With all three: asked; the synchroniser window is closed, so it is opened.
        Mensagens::setAnswers({true});
        incluirComFoto("E4");
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"Deseja atualizar agora?",
                              "Servidor Faciais de Visitantes fechado, após abertura envie novamente o Visitante!"}));
        QTRY_VERIFY(st->form()->janelaAberta(45));
        auto *sinc = qobject_cast<JanelaVelmor *>(st->form()->janela(45));
        QVERIFY(sinc);
        const QString id4 = v->valor(v->linhaAtual(), "ID_CODIGO_VIS");
        QVERIFY(sql("UPDATE VISITANTE SET CD_ATUALIZACAO_VIS = 'INCOMPLETO' WHERE ID_CODIGO_VIS = " + id4));
        Mensagens::clear();
        v->Atual_Faciais();
        QCOMPARE(valor("SELECT CONCAT('[', CD_ATUALIZACAO_VIS, ']') FROM VISITANTE WHERE ID_CODIGO_VIS = " + id4),
                 QStringLiteral("[]"));
        QVERIFY(!v->btnAtualizaFaciais()->isEnabled());
        QVERIFY(v->tmTimeOut()->isActive());
        QCOMPARE(v->tmTimeOut()->interval(), 25000);   // 3 face terminals
        // The order reaches the synchroniser, which answers for it (the notices go to the
        // screen opened from the menu, not to this one).
        auto *real = qobject_cast<CTRL_F_Visitante *>(sinc);
        QVERIFY(real);
        QSignalSpy avisos(real->sincronizador(), &visitantes::SincronizadorVisitante::aviso);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(avisos.cbegin(), avisos.cend(),
                                             [&](const QList<QVariant> &a) {
                                                 const CamposJson c(a.at(0).toString());
                                                 return c.valor("json") == "0038" && c.valor("id_pessoa") == id4
                                                        && c.valor("client") == "2";
                                             }),
                                 20000);

        // The synchroniser's notices, through the main window as it passes them on.
        v->setParametro(Json_0041("A", "ATUALIZANDO"));
        QVERIFY(!v->tmTimeOut()->isActive());
        QCOMPARE(v->lbDisponivel()->text(), QStringLiteral("ATUALIZANDO"));
        QCOMPARE(v->corBusy(), QStringLiteral("red"));
        QCOMPARE(v->tmTimeOutGeral()->interval(), 25000);
        QVERIFY(v->atividade());
        QVERIFY(sql("UPDATE VISITANTE SET CD_ATUALIZACAO_VIS = 'ATUALIZADO' WHERE ID_CODIGO_VIS = " + id4));
        v->setParametro(Json_0041("A", "DISPONIVEL"));
        v->setParametro(Json_0038("2", id4, "OK", QStringList{}));
        QCOMPARE(Mensagens::recorded(), QStringList{"Visitante atualizado com sucesso!"});
        QCOMPARE(v->corBusy(), QStringLiteral("green"));
        QCOMPARE(v->corAtualizado(), QStringLiteral("green"));
        QVERIFY(v->btnAtualizaFaciais()->isEnabled());
        QVERIFY(!v->atividade());

        // A failing terminal is named; another station's result shows nothing; unknown codes.
        Mensagens::clear();
        v->setParametro(Json_0038("2", id4, "NOK", QStringList{"F2"}));
        v->setParametro(Json_0038("5", id4, "OK", QStringList{}));
        v->setParametro("{\"json\":\"0099\",\"client\":\"2\"}");
        QVERIFY(sql("UPDATE VISITANTE SET CD_ATUALIZACAO_VIS = 'INCOMPLETO' WHERE ID_CODIGO_VIS = " + id4));
        v->setParametro(Json_0041("A", "DISPONIVEL"));
        QCOMPARE(Mensagens::recorded(), (QStringList{"Não foram atualizada(s) as seguintes faciais: \r->F2\r\n",
                                                     "Parametro -> {\"json\":\"0099\",\"client\":\"2\"} desconhecido!"}));
        QCOMPARE(v->corAtualizado(), QStringLiteral("red"));

        // Both time-outs.
        Mensagens::clear();
        v->Atual_Faciais();
        v->tmTimeOut()->start(10);
        QTRY_COMPARE(Mensagens::recorded(), QStringList{"Sem Reposta da Solicitação!"});
        QVERIFY(v->btnAtualizaFaciais()->isEnabled());
        v->setParametro(Json_0041("A", "ATUALIZANDO"));
        v->tmTimeOutGeral()->start(10);
        QTRY_COMPARE(v->lbDisponivel()->text(), QStringLiteral("<<FALHA>>"));
        QCOMPARE(v->corBusy(), QStringLiteral("black"));
        QVERIFY(v->btnAtualizaFaciais()->isEnabled());

        // "Atual.Faciais" checks; it hands over without a photo.
        Mensagens::clear();
        v->btnConsultar()->click();
        v->filtroTexto("edtCD_DOCUMENTO_VIS")->setText("E3");
        v->btnExecutar()->click();
        QCOMPARE(v->linhas(), 1);
        estacao = servidor.addSecs(13 * 3600);
        v->Atual_Faciais();
        estacao = servidor.addSecs(300);
        v->Atual_Faciais();
        QCOMPARE(Mensagens::recorded(), QStringList{"Visitante já Expirado!"});
        QVERIFY(v->tmTimeOut()->isActive());
        v->setParametro(Json_0041("A", "DISPONIVEL"));
        Mensagens::setAnswers({true});
        v->Baixar_Visita();
        QCOMPARE(valor("SELECT CD_STATUS_VIS FROM VISITANTE WHERE CD_DOCUMENTO_VIS = 'E3'"), QStringLiteral("INATIVO"));
        Mensagens::clear();
        v->Atual_Faciais();
        QCOMPARE(Mensagens::recorded(), QStringList{"Visitante já foi baixado!"});

        // Through the main window, to the screen opened from the menu.
        delete v;
        st->form()->abrirJanela(19);
        auto *aberta = qobject_cast<TCadVisitante *>(st->form()->janela(19));
        QVERIFY(aberta);
        st->form()->setReceive_Parametro(Json_0041("A", "ATUALIZANDO"));
        QCOMPARE(aberta->lbDisponivel()->text(), QStringLiteral("ATUALIZANDO"));
        fecharTela(*st, 19);
        st->form()->FechaJanelas(45);
        deixarRodar();
        QVERIFY(sql("UPDATE PARAMETROS SET IC_CTRL_VISITANTE_PAR = 'N'"));
    }

    // The bus: "0039" is shown on every station, "0041" moves the state, "0038" clears the
    // command time-out; a "0040" with no capture asked is ignored.
    void barramento()
    {
        QTcpServer bus;
        QVERIFY(bus.listen(QHostAddress::LocalHost));
        QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET CD_IP_SERVIDOR_PAR = '127.0.0.1', CD_PORTA_SERVIDOR_PAR = %1")
                        .arg(bus.serverPort())));
        TCadVisitante *v = tela();
        QTRY_VERIFY_WITH_TIMEOUT(bus.hasPendingConnections() || v->monitor()->conectado(), 10000);
        QTcpSocket *s = bus.nextPendingConnection();
        QVERIFY(s);
        QTRY_VERIFY(v->monitor()->verde());
        Mensagens::clear();
        v->tmTimeOut()->start(60000);
        s->write((Json_0039("A") + "\r\n" + Json_0041("A", "ATUALIZANDO") + "\r\n").toUtf8());
        s->write((QStringLiteral("{\"json\":\"0040\",\"client\":\"A\",\"ipfacial\":\"127.0.0.61\"}") + "\r\n").toUtf8());
        QTRY_COMPARE(v->lbDisponivel()->text(), QStringLiteral("ATUALIZANDO"));
        QCOMPARE(Mensagens::recorded(), QStringList{"Existe uma atualização de Visitante em Andamento no Servidor, aguarde "
                                                    "alguns segundos e tente novamente!"});
        QVERIFY(!v->tmTimeOut()->isActive());
        QVERIFY(!v->pedindoFoto());
        delete v;
        QVERIFY(sql("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = 1"));
    }

    // ---- Photos -------------------------------------------------------------------------------

    // A photo from the stand-in station while including becomes "<id>.jpg" on confirm; a new
    // photo of a visit that borrows one resets the link; an import writes the visit's own
    // file through the real converter; an unreadable file is named.
    void fotos()
    {
        QVERIFY(sql("DELETE FROM VISITANTE"));
        QTcpServer livre;
        QVERIFY(livre.listen(QHostAddress::LocalHost));
        const quint16 porta = livre.serverPort();
        livre.close();
        QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_FOTOS_PAR = %1").arg(porta)));
        QFile::remove(installPath("WebcamPhotoStation"));
        QFile::remove(installPath("WebcamPhotoStation.pedidos"));
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/EstacaoFotoSim"), installPath("WebcamPhotoStation")));
        QFile::remove(installPath("ImageConverter"));
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/ImageConverter"), installPath("ImageConverter")));
        for (const QString &f : QDir(pasta()).entryList({"*.jpg", "*.JPG"}))
            QFile::remove(pasta() + f);
        TCadVisitante *v = tela();
        Mensagens::clear();
        v->btnIncluir()->click();
        preencher(v, "FOTO1", "COM FOTO");
        auto *webcam = v->findChild<QPushButton *>("btnFotoWebCam");
        webcam->click();
        QTRY_VERIFY_WITH_TIMEOUT(EstacaoFoto::rodando(EstacaoFoto::kWebcam), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(v->canalFotos()->conectado(), 10000);
        webcam->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pasta() + "VISITA.jpg"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!v->foto()->pixmap().isNull(), 10000);
        QFile pedidos(installPath("WebcamPhotoStation.pedidos"));
        QVERIFY(pedidos.open(QIODevice::ReadOnly));
        const CamposJson pedido(QString::fromUtf8(pedidos.readAll()));
        QCOMPARE(pedido.valor("id_pessoa") + "/" + pedido.valor("tp_foto"), QStringLiteral("VISITA/VISITA"));
        confirmar(v);
        const QString id = v->valor(v->linhaAtual(), "ID_CODIGO_VIS");
        QVERIFY(QFile::exists(pasta() + id + ".jpg"));
        QVERIFY(!QFile::exists(pasta() + "VISITA.jpg"));

        // A returning visitor borrows that photo until a new one is taken.
        QVERIFY(visita(50701, "FOTO2", "EMPRESTA", hoje("08:00:00"), "ID_CODIGO_FOTO_VIS = " + id));
        v->Dentro();
        v->setLinhaAtual(linhaCom(v, "ID_CODIGO_VIS", "50701"));
        QVERIFY(!v->foto()->pixmap().isNull());
        webcam->click();
        QTRY_VERIFY_WITH_TIMEOUT(valor("SELECT ID_CODIGO_FOTO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50701") == "0", 10000);
        QVERIFY(QFile::exists(pasta() + "50701.jpg"));

        // Importing into a visit that borrows writes its own file, never the other visit's.
        QVERIFY(visita(50702, "FOTO3", "IMPORTA", hoje("08:10:00"), "ID_CODIGO_FOTO_VIS = " + id));
        QFile antes(pasta() + id + ".jpg");
        QVERIFY(antes.open(QIODevice::ReadOnly));
        const QByteArray original = antes.readAll();
        antes.close();
        QTemporaryDir d;
        QImage grande(400, 300, QImage::Format_RGB32);
        grande.fill(Qt::magenta);
        QVERIFY(grande.save(d.filePath("entrada.jpg"), "JPG"));
        v->Dentro();
        v->setLinhaAtual(linhaCom(v, "ID_CODIGO_VIS", "50702"));
        v->setEscolherArquivo([&] { return d.filePath("entrada.jpg"); });
        v->importarFoto();
        QTRY_VERIFY_WITH_TIMEOUT(valor("SELECT ID_CODIGO_FOTO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50702") == "0", 15000);
        QVERIFY(QFile::exists(pasta() + "50702.jpg"));
        QVERIFY(antes.open(QIODevice::ReadOnly));
        QCOMPARE(antes.readAll(), original);

        // An unreadable photo is named.
        QFile ruim(pasta() + "50799.jpg");
        QVERIFY(ruim.open(QIODevice::WriteOnly));
        ruim.write("nao e uma imagem");
        ruim.close();
        Mensagens::clear();
        v->Exibe_Fotos(v->foto(), "50799", "0");
        QCOMPARE(Mensagens::recorded(),
                 QStringList{"Imagem \r" + pasta() + "50799.jpg corrompida, tirar uma nova foto!"});
        QVERIFY(v->foto()->pixmap().isNull());
        delete v;
        fecharJanela(EstacaoFoto::kWebcam);
        QTRY_VERIFY_WITH_TIMEOUT(!EstacaoFoto::rodando(EstacaoFoto::kWebcam), 10000);
    }


    // Face terminals: a Hikvision picture taken while including waits as "VISITA.jpg" and takes
    // the id on confirm; an Intelbras picture of a visit that borrows a photo resets the link;
    // a Control iD picture comes with "0040" on the bus, and only the chosen terminal's.
    void capturaFacial()
    {
        QVERIFY(sql("DELETE FROM VISITANTE"));
        QVERIFY(sql("DELETE FROM EQUIPAMENTOS"));
        QVERIFY(sql("UPDATE EQUIPAMENTO_TIPOS SET IC_FACIAL_EQT = 'S', CD_STATUS_EQT = 'ATIVO' WHERE ID_CODIGO_EQT IN (8, 14, 18)"));
        QVERIFY(gravarSenhaParametro(st->database().db(), SenhaPar::WebEquip, QStringLiteral("web\"senha")));
        QVERIFY(sql("UPDATE PARAMETROS SET CD_USUARIO_WEB_EQUIP_PAR = 'webadm'"));
        sim::HikvisionSim hik;
        hik.setCredentials("webadm", "web\"senha");
        QImage img(24, 32, QImage::Format_RGB32);
        img.fill(QColor(150, 20, 150));
        QBuffer b(&hik.captureJpeg);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "JPG");
        QVERIFY(hik.listen(QHostAddress("127.0.0.41"), 0));
        sim::IntelbrasSnapshotSim intel;
        intel.setCredentials("webadm", "web\"senha");
        intel.setJpeg(hik.captureJpeg);
        QVERIFY(intel.listen(QHostAddress("127.0.0.42")));
        sim::ControlIdSim cid;
        cid.setCredentials("webadm", "web\"senha");
        QVERIFY(cid.listen(QHostAddress("127.0.0.43"), 0));
        QVERIFY(sql(QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, "
                                   "CD_IP_EQP, CD_PORTA_EQP, CD_STATUS_EQP) VALUES (41, 14, 'A HIK', 'True', '127.0.0.41', %1, 'ATIVO'), "
                                   "(42, 18, 'B INTEL', 'True', '127.0.0.42', %2, 'ATIVO'), "
                                   "(43, 8, 'C CID', 'True', '127.0.0.43', %3, 'ATIVO')")
                        .arg(hik.http().port())
                        .arg(intel.http().port())
                        .arg(cid.http().port())));
        const QString remoto = velmorHome() + QStringLiteral("/Remoto/");
        QDir().mkpath(remoto);
        QTcpServer bus;
        QVERIFY(bus.listen(QHostAddress::LocalHost));
        QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET DS_DIR_TEMPORARIO_REM_PAR = '%1', CD_IP_SERVIDOR_PAR = '127.0.0.1', "
                                   "CD_PORTA_SERVIDOR_PAR = %2")
                        .arg(remoto)
                        .arg(bus.serverPort())));
        for (const QString &f : QDir(pasta()).entryList({"*.jpg"}))
            QFile::remove(pasta() + f);
        TCadVisitante *v = tela();
        QTRY_VERIFY_WITH_TIMEOUT(bus.hasPendingConnections(), 10000);
        QTcpSocket *s = bus.nextPendingConnection();
        const auto escolher = [&](const char *nome) { v->cbListaFaciais()->setCurrentIndex(v->cbListaFaciais()->findText(nome)); };

        Mensagens::clear();
        v->btnIncluir()->click();
        preencher(v, "FACE1", "HIK");
        v->fotoFacial();
        QCOMPARE(Mensagens::recorded(), QStringList{"Escolha uma facial Antes!"});
        escolher("A HIK");
        v->fotoFacial();
        QTRY_VERIFY_WITH_TIMEOUT(!v->captura()->ocupada(), 15000);
        QVERIFY(QFile::exists(pasta() + "VISITA.jpg"));
        confirmar(v);
        const QString id = v->valor(v->linhaAtual(), "ID_CODIGO_VIS");
        QFile hikFoto(pasta() + id + ".jpg");
        QVERIFY(hikFoto.open(QIODevice::ReadOnly));
        QCOMPARE(hikFoto.readAll(), hik.captureJpeg);

        QVERIFY(visita(50901, "FACE2", "INTEL", hoje("08:00:00"), "ID_CODIGO_FOTO_VIS = " + id));
        v->Dentro();
        v->setLinhaAtual(linhaCom(v, "ID_CODIGO_VIS", "50901"));
        escolher("B INTEL");
        v->fotoFacial();
        QTRY_VERIFY_WITH_TIMEOUT(!v->captura()->ocupada(), 15000);
        QTRY_COMPARE(valor("SELECT ID_CODIGO_FOTO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50901"), QStringLiteral("0"));
        QVERIFY(QFile::exists(pasta() + "50901.jpg"));

        QVERIFY(visita(50902, "FACE3", "CID", hoje("08:10:00")));
        v->Dentro();
        v->setLinhaAtual(linhaCom(v, "ID_CODIGO_VIS", "50902"));
        escolher("C CID");
        QFile temp(remoto + "ImageTemp.jpg");
        QVERIFY(temp.open(QIODevice::WriteOnly));
        temp.write(hik.captureJpeg);
        temp.close();
        for (const char *ip : {"127.0.0.99", "127.0.0.43"}) {
            v->fotoFacial();
            QTRY_VERIFY_WITH_TIMEOUT(v->tmTimeOut()->isActive(), 15000);
            QCOMPARE(v->tmTimeOut()->interval(), 15000);
            QVERIFY(v->pedindoFoto());
            s->write(QStringLiteral(R"({"json":"0040","client":"A","ipfacial":"%1"})" "\r\n").arg(QLatin1String(ip)).toUtf8());
            QTRY_VERIFY(!v->pedindoFoto());
            QCOMPARE(QFile::exists(pasta() + "50902.jpg"), QByteArray(ip) == "127.0.0.43");
        }
        QVERIFY2(Mensagens::recorded() == QStringList{"Escolha uma facial Antes!"}, qPrintable(Mensagens::recorded().join('|')));
        delete v;
        QVERIFY(sql("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = 1"));
    }


    // A station's answer names a file only with an id of digits, or "VISITA" for a visit's
    // photo taken before the visit has one.
    void respostaEstacao()
    {
        QTcpServer estacao;
        QVERIFY(estacao.listen(QHostAddress::LocalHost));
        QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_FOTOS_PAR = %1").arg(estacao.serverPort())));
        st->form()->Parametros();
        QWidget janela;
        CanalFotos canal(&janela, QStringLiteral("btnVisitante"), 200);
        QSignalSpy prontas(&canal, &CanalFotos::fotoPronta);
        canal.conectar();
        QTRY_VERIFY(estacao.hasPendingConnections());
        QTcpSocket *s = estacao.nextPendingConnection();
        for (const char *id : {"../50001", "VISITA", "50001.jpg", "", "50002"})
            for (const char *tipo : {"VISITA", "PESSOA"})
                s->write((Json_0021("2", QString::fromLatin1(id), QString::fromLatin1(tipo), "01/01/2026 10:00:00") + "\r\n").toUtf8());
        QTRY_COMPARE(prontas.size(), 3);
        QCOMPARE(prontas.at(0).at(0).toString() + "/" + prontas.at(0).at(1).toString(), QStringLiteral("VISITA/VISITA"));
        QCOMPARE(prontas.at(1).at(0).toString(), QStringLiteral("50002"));
        QCOMPARE(prontas.at(2).at(0).toString(), QStringLiteral("50002"));
    }

    // ---- Cards, notices, quick search ------------------------------------------------------

    void cartoes_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("8 digits") << "12345678" << true;
        QTest::newRow("7 digits") << "1234567" << false;
        QTest::newRow("pasted letters") << "1234ABCD" << false;
        QTest::newRow("9 digits from the desk reader") << "123456789" << false;
    }
    void cartoes()
    {
        QFETCH(QString, codigo);
        QFETCH(bool, aceito);
        QVERIFY(sql("DELETE FROM VISITANTE_CARTOES"));
        auto *c = abrirTela<TCadCartaoVisita>(*st, 23);
        QVERIFY(c);
        Mensagens::clear();
        c->btnIncluir()->click();
        auto *e = qobject_cast<QLineEdit *>(c->editor("CD_CARTAO_VCT"));
        QVERIFY(e);
        QTest::keyClicks(e, "12a345678");   // a letter and a ninth digit cannot be typed
        QCOMPARE(e->text(), QStringLiteral("12345678"));
        e->setText(codigo);                  // pasted
        c->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), aceito ? QStringList{} : QStringList{"Código Wiegand inválido!"});
        QCOMPARE(valor("SELECT COUNT(*) FROM VISITANTE_CARTOES"), aceito ? QStringLiteral("1") : QStringLiteral("0"));
        if (aceito) {
            QTRY_VERIFY(!c->editando());
            QCOMPARE(valor("SELECT CONCAT(CD_STATUS_VCT, CD_USU_CAD_VCT) FROM VISITANTE_CARTOES"), QStringLiteral("ATIVO5"));
            TdmValidacoes dm(st->database().db());
            QVERIFY(dm.Validacao_Dispositivo_Visitante_Cartao(codigo));
            VelmorMain::auxUsuario = 6;
            c->setLinhaAtual(0);
            c->Excluir();
            VelmorMain::auxUsuario = 5;
            QCOMPARE(valor("SELECT CONCAT(CD_STATUS_VCT, CD_USU_CAD_VCT) FROM VISITANTE_CARTOES"), QStringLiteral("INATIVO6"));
            QCOMPARE(c->linhas(), 0);
            QVERIFY(!dm.Validacao_Dispositivo_Visitante_Cartao(codigo));
        } else {
            QVERIFY(c->pendente());
        }
        fecharTela(*st, 23);
    }

    void avisos()
    {
        QVERIFY(sql("DELETE FROM VISITANTE_AVISOS"));
        auto *a = abrirTela<TCadAvisoVisitas>(*st, 38);
        QVERIFY(a);
        Mensagens::clear();
        a->btnIncluir()->click();
        QCOMPARE(a->textoEditor("TP_DOCUMENTO_VIA"), QStringLiteral("RG"));
        a->escolherPessoa("2");
        QCOMPARE(a->nomePessoa()->text(), QStringLiteral("MORADOR DOIS"));
        a->setTextoEditor("CD_DOCUMENTO_VIA", "77.1");
        a->setTextoEditor("DS_NOME_VIA", "SOGRA");
        a->setTextoEditor("DS_AVISO_VIA", "AVISAR O MORADOR");
        a->setTextoEditor("CD_PERMISSAO_VIA", "PROIBIDO");
        a->edbValidadeDe()->setFocus();
        QTest::keyClicks(a->edbValidadeDe(), "01022026");
        QCOMPARE(a->edbValidadeDe()->text(), QStringLiteral("01/02/2026"));
        QTest::keyClicks(a->edbValidadeAte(), "31/01/2026");
        QCOMPARE(a->edbValidadeAte()->text(), QStringLiteral("31/01/2026"));
        a->btnConfirma()->click();
        const QString naoAtualizado = QStringLiteral(
            "Registro não foi Atualizado, verifique se todos os campos obrigatorios estão preenchidos corretamente!");
        QCOMPARE(Mensagens::recorded(), (QStringList{"Data Fim maior que Data Inicio de validade!", naoAtualizado}));
        QVERIFY(a->pendente());
        a->edbValidadeDe()->setText(QDate::currentDate().toString("dd/MM/yyyy"));
        a->edbValidadeAte()->setText(QDate::currentDate().toString("dd/MM/yyyy"));
        Mensagens::clear();
        confirmar(a);
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        QCOMPARE(valor("SELECT CONCAT(ID_CODIGO_PES_VIA, CD_PERMISSAO_VIA, CD_STATUS_VIA, CD_USU_ULT_ATU_VIA) FROM VISITANTE_AVISOS"),
                 QStringLiteral("2PROIBIDOATIVO5"));
        // Effective on its one day, on the visitor screen's pass.
        DadosVisita dados(st->form()->dbConexao());
        QCOMPARE(int(PassagemDocumento::passar(dados, "77.1", "RG", 0, pasta(), 0, false).desfecho),
                 int(ResultadoDocumento::Proibido));

        // Consult by the unit's active residents.
        const auto consultar = [&](const QString &unidade) {
            a->btnConsultar()->click();
            a->btnLimpar()->click();
            a->escolherUnidadeConsulta(unidade);
            a->btnExecutar()->click();
            return a->linhas();
        };
        QCOMPARE(consultar("2"), 1);
        QCOMPARE(consultar("1"), 0);
        QCOMPARE(consultar("3"), 0);   // no residents

        // A delete runs the checks of every write.
        a->setLinhaAtual(0);
        QVERIFY(sql("UPDATE VISITANTE_AVISOS SET DS_AVISO_VIA = ''"));
        consultar(QString());
        a->setLinhaAtual(0);
        Mensagens::clear();
        a->Excluir();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Você tem certeza que deseja excluir o registro?",
                                                     "Falta informar a descrição do Aviso do Visitante!",
                                                     "Erro ao Excluir Registro."}));
        QVERIFY(sql("UPDATE VISITANTE_AVISOS SET DS_AVISO_VIA = 'X'"));
        consultar(QString());
        a->setLinhaAtual(0);
        a->Excluir();
        QCOMPARE(valor("SELECT CD_STATUS_VIA FROM VISITANTE_AVISOS"), QStringLiteral("INATIVO"));
        QCOMPARE(a->linhas(), 0);
        QCOMPARE(int(PassagemDocumento::passar(dados, "77.1", "RG", 0, pasta(), 0, false).desfecho),
                 int(ResultadoDocumento::Nova));
        fecharTela(*st, 38);
    }

    void consultaRapida()
    {
        QVERIFY(sql("DELETE FROM VISITANTE"));
        QVERIFY(visita(50801, "R1", "RAPIDA UM", "2026-02-01 08:00:00"));
        QVERIFY(visita(50802, "R2", "RAPIDA DOIS", "2026-02-02 08:00:00",
                       "CD_STATUS_VIS = 'INATIVO', TS_SAIDA_VIS = '2026-02-02 09:30:00', ID_CODIGO_FOTO_VIS = 50801"));
        for (const QString &f : QDir(pasta()).entryList({"*.jpg", "*.JPG"}))
            QFile::remove(pasta() + f);
        QVERIFY(gravarJpeg(pasta() + "50801.jpg", Qt::red));
        QVERIFY(gravarJpeg(pasta() + "SemFoto.JPG", Qt::blue));
        st->form()->abrirJanela(29);
        auto *r = qobject_cast<TCons_F_VisitanteRapida *>(st->form()->janela(29));
        QVERIFY(r);
        QVERIFY(r->btnConsultar()->isVisibleTo(r));
        r->btnConsultar()->click();
        QCOMPARE(r->linhas(), 2);
        QCOMPARE(r->valor(1, 7), QStringLiteral("02/02/2026 09:30"));
        QCOMPARE(r->valor(1, 2), QStringLiteral("101"));
        r->cbStatus()->setCurrentText("INATIVO");
        r->btnConsultar()->click();
        QCOMPARE(r->linhas(), 1);
        // The borrowed photo is not shown here.
        QCOMPARE(r->foto()->pixmap().toImage().pixelColor(5, 5).blue() > 200, true);
        r->cbStatus()->setCurrentIndex(0);
        r->edtDe()->setText("02/02/2026");
        r->edtAte()->setText("02/02/2026");
        r->btnConsultar()->click();
        QCOMPARE(r->linhas(), 1);
        QCOMPARE(r->valor(0, 0), QStringLiteral("50802"));
        Mensagens::clear();
        r->edtDe()->setText("2/02/2026");
        QVERIFY(!r->conferirData(r->edtDe()));
        QCOMPARE(Mensagens::recorded(), QStringList{"Data invalida Ex.: 27/10/2022"});
        fecharTela(*st, 29);
        // Without the consult right there is no "Consultar".
        QVERIFY(sql("UPDATE GRUPO_USUARIO_PROG SET IC_CONSULTAR_GUP = 'False' WHERE ID_CODIGO_PRO_GUP IN "
                    "(SELECT ID_CODIGO_PRO FROM PROGRAMA WHERE CD_BOTAO_MENU_PRO = 'btnVisConRapida')"));
        st->form()->abrirJanela(29);
        r = qobject_cast<TCons_F_VisitanteRapida *>(st->form()->janela(29));
        QVERIFY(!r->btnConsultar()->isVisibleTo(r));
        fecharTela(*st, 29);
    }

    // The hand-over to the real synchroniser window and its simulated terminals: a visit
    // altered and offered, "Yes", every terminal of its route loaded; then a terminal that
    // does not answer is named and the visit marked incomplete.
    void sincronizador()
    {
        QVERIFY(sql("DELETE FROM VISITANTE"));
        QVERIFY(sql("DELETE FROM EQUIPAMENTOS"));   // the other tests' terminals are gone
        SincCenario c;
        QString erro;
        QTemporaryDir fotos;
        QVERIFY2(c.criar(st->database(), fotos.path(), &erro), qPrintable(erro));
        QVERIFY(sql("UPDATE VISITANTE SET CD_DOCUMENTO_VIS = 'SINC1', ID_CODIGO_UNI_VIS = 1, NM_NOME_AUTORIZOU_VIS = 'MORADOR UM', "
                    "ID_CODIGO_VOR_VIS = 1, ID_CODIGO_GRH_VIS = 1, ID_CODIGO_VTP_VIS = 1, CD_DISP_ACESSO_VIS = '0' "
                    "WHERE ID_CODIGO_VIS = 50101"));
        QVERIFY(sql("UPDATE ROTAS SET TP_ROTA_ROT = 'V' WHERE ID_CODIGO_ROT = 3901"));
        st->form()->Parametros();
        st->form()->abrirJanela(45);
        QVERIFY(qobject_cast<CTRL_F_Visitante *>(st->form()->janela(45)));
        st->form()->abrirJanela(19);
        auto *v = qobject_cast<TCadVisitante *>(st->form()->janela(19));
        QVERIFY(v);
        v->setPassoProgressoMs(1);
        v->btnConsultar()->click();
        v->filtroTexto("edtCD_DOCUMENTO_VIS")->setText("SINC1");
        v->btnExecutar()->click();
        QCOMPARE(v->linhas(), 1);
        Mensagens::clear();
        Mensagens::setAnswers({true});
        v->btnAlterar()->click();
        v->setTextoEditor("DS_TELEFONE_VIS", "4321");
        confirmar(v);
        QTRY_VERIFY2_WITH_TIMEOUT(Mensagens::recorded().contains("Visitante atualizado com sucesso!"),
                                  qPrintable(Mensagens::recorded().join('|') + " / " + v->lbDisponivel()->text()), 30000);
        QCOMPARE(Mensagens::recorded().first(), QStringLiteral("Deseja atualizar agora?"));
        QTRY_COMPARE_WITH_TIMEOUT(v->corBusy(), QStringLiteral("green"), 10000);
        QCOMPARE(v->lbDisponivel()->text(), QStringLiteral("DISPONIVEL"));
        QCOMPARE(valor("SELECT CD_ATUALIZACAO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50101"), QStringLiteral("ATUALIZADO"));
        QTRY_COMPARE(v->corAtualizado(), QStringLiteral("green"));
        QVERIFY(v->btnAtualizaFaciais()->isEnabled());

        c.hik.reset();   // the Hikvision terminal is gone
        Mensagens::clear();
        v->Atual_Faciais();
        QTRY_VERIFY_WITH_TIMEOUT(!Mensagens::recorded().isEmpty(), 30000);
        const QString m = Mensagens::recorded().first();
        QVERIFY2(m.startsWith("Não foram atualizada(s) as seguintes faciais: \r->") && m.contains("HIKVISION")
                     && !m.contains("INTELBRAS"),
                 qPrintable(m));
        QTRY_COMPARE_WITH_TIMEOUT(v->corAtualizado(), QStringLiteral("red"), 10000);
        QCOMPARE(valor("SELECT CD_ATUALIZACAO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50101"), QStringLiteral("INCOMPLETO"));
        fecharTela(*st, 19);
        st->form()->FechaJanelas(45);
        deixarRodar(300);
    }
};

QTEST_MAIN(TstVisitors)
#include "tst_visitors.moc"

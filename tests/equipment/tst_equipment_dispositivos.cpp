// The credential screen: validation, the per-person limit, the converter, the desk reader,
// the save and delete writes, the pending list and the on-line check.
#include "LeitorMesa.h"
#include "ShellFixture.h"
#include "TCadDispositivos.h"
#include "TelaTeste.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace velmor;
using namespace velmor::test;

namespace {
// A desk reader the test feeds: each read takes the next record (nothing read when empty).
class LeitorAcionadorSim : public LeitorAcionador {
public:
    QList<TAcionador> fila;
    int leituras = 0;
    void LerAcionador(TAcionador &a, int) override
    {
        ++leituras;
        a = fila.isEmpty() ? TAcionador() : fila.takeFirst();
    }
};
} // namespace

class TstEquipmentDispositivos : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    LeitorAcionadorSim *leitor = nullptr;

    bool sql(const QString &s) { return executarSql(*st, s); }
    TCadDispositivos *abrir(int pessoa)
    {
        st->form()->auxPessoa_Dispositivo = QString::number(pessoa);
        auto *d = abrirTela<TCadDispositivos>(*st, 15);
        if (d && d->pessoa() != pessoa) {
            st->form()->auxPessoa_Dispositivo = QString::number(pessoa);
            d->Executar();
        }
        return d;
    }
    void fechar() { fecharTela(*st, 15); }
    void online(const QList<QPair<int, int>> &eqpCor)
    {
        VelmorMain::auxOnLine_ID_CODIGO_EQP = {"0"};
        VelmorMain::auxOnLine_CD_COLOR_EQP = {"32768"};
        VelmorMain::auxOnLine_DS_EQUIPAMENTO_EQP = {"MONITOR"};
        VelmorMain::auxOnLine_CD_IP_EQP = {"127.0.0.1"};
        for (const auto &e : eqpCor) {
            VelmorMain::auxOnLine_ID_CODIGO_EQP << QString::number(e.first);
            VelmorMain::auxOnLine_CD_COLOR_EQP << QString::number(e.second);
            VelmorMain::auxOnLine_DS_EQUIPAMENTO_EQP << QStringLiteral("EQ%1").arg(e.first);
            VelmorMain::auxOnLine_CD_IP_EQP << QStringLiteral("127.0.0.%1").arg(20 + e.first);
        }
        VelmorMain::auxMainCountEqpto = int(eqpCor.size());
    }

private slots:
    void initTestCase()
    {
        TCadDispositivos::Tempos &t = TCadDispositivos::temposPadrao();
        t.antesDoEnvio = 10;
        t.leitura = 10;
        t.espera = 50;
        auto l = std::make_unique<LeitorAcionadorSim>();
        leitor = l.get();
        setLeitorAcionador(std::move(l));
        const QString erro = iniciarEstacaoTelas(st, QStringLiteral("equipment_dispositivos"));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QVERIFY(sql("INSERT INTO PESSOA (ID_CODIGO_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES) VALUES "
                    "(1, 'ANA', 'ATIVO', 'C'), (2, 'BRUNO', 'ATIVO', 'C'), (3, 'VISITA', 'ATIVO', 'V')"));
        // Type rules: 1 takes up to 2 per person, HEXA 6-8 long; 3 ZERO; 6 never given (limit 0).
        QVERIFY(sql("UPDATE DISPOSITIVO_TIPOS SET QT_DISPOSITIVO_DPT = 2, DS_PADRAO_CODIGO_DPT = 'HEXA', "
                    "QT_CARACTERES_MIN_DPT = 6, QT_CARACTERES_MAX_DPT = 8 WHERE ID_CODIGO_DPT = 1"));
        QVERIFY(sql("UPDATE DISPOSITIVO_TIPOS SET DS_PADRAO_CODIGO_DPT = 'ZERO' WHERE ID_CODIGO_DPT = 3"));
        QVERIFY(sql("UPDATE DISPOSITIVO_TIPOS SET QT_DISPOSITIVO_DPT = 0 WHERE ID_CODIGO_DPT = 6"));
        QVERIFY(sql("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                    "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES (1, 2, 1, 0, 'AB12CD', 'ATIVO', 'S'), "
                    "(2, 2, 2, 0, '0', 'ATIVO', 'S'), (3, 2, 1, 0, 'OLD999', 'INATIVO', 'S')"));
        QVERIFY(sql("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, "
                    "CD_STATUS_EQP, CD_IP_EQP) VALUES (1, 8, 'FACE 1', 'True', 'ATIVO', '127.0.0.21'), "
                    "(2, 8, 'FACE 2', 'True', 'ATIVO', '127.0.0.22'), (3, 8, 'FACE 3', 'False', 'ATIVO', '127.0.0.23')"));
    }
    void init() { Mensagens::clear(); }

    // Credential validation, one case a row: the code as given, its type, whether it passes,
    // the code as stored, the messages.
    void validacao_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("passa");
        QTest::addColumn<QString>("final");
        QTest::addColumn<QStringList>("mensagens");
        const QStringList nada;
        QTest::newRow("vazio vira 0") << "" << 1 << true << "0" << nada;
        QTest::newRow("duplicado de outro") << "AB12CD" << 1 << false << "AB12CD"
                                             << QStringList{"Este dispositivo já esta cadastrado para BRUNO e seu STATUS é ATIVO"};
        QTest::newRow("caixa diferente não é duplicado") << "ab12cd" << 1 << true << "ab12cd" << nada;
        QTest::newRow("inativo não conta") << "OLD999" << 1 << true << "OLD999" << nada;
        QTest::newRow("zero repetido") << "0" << 2 << true << "0" << nada;
        QTest::newRow("brancos retirados") << " 12 34 56 " << 1 << true << "123456" << nada;
        QTest::newRow("curto") << "12345" << 1 << false << "12345" << nada;
        QTest::newRow("longo") << "123456789" << 1 << false << "123456789" << nada;
        QTest::newRow("placa mercosul") << "abc1d23" << 10 << true << "ABC1D23" << nada;
        QTest::newRow("placa antiga") << "ABC1234" << 10 << true << "ABC1234" << nada;
        QTest::newRow("placa inválida") << "ABCD123" << 10 << false << "ABCD123" << nada;
        QTest::newRow("padrão ZERO") << "999" << 3 << true << "0" << nada;
        QTest::newRow("sem limites") << "1" << 2 << true << "1" << nada;
    }
    void validacao()
    {
        QFETCH(QString, codigo);
        QFETCH(int, tipo);
        QFETCH(bool, passa);
        QFETCH(QString, final);
        QFETCH(QStringList, mensagens);
        auto *d = abrir(1);
        QVERIFY(d);
        QCOMPARE(d->validar(codigo, tipo, QVariant()), passa);
        QCOMPARE(codigo, final);
        QCOMPARE(Mensagens::recorded(), mensagens);
        fechar();
    }

    // Leaving the code: no type, a broken rule, a HEXA pattern broken; the per-person limit.
    void saidaECota()
    {
        auto *d = abrir(1);
        QCOMPARE(d->pessoas()->rowCount(), 1);
        d->btnIncluir()->click();
        d->edtCodigo()->setText("123456");
        d->saidaCodigo();
        QCOMPARE(Mensagens::recorded(), QStringList{"Escolha o tipo de dispositivo antes!"});
        QVERIFY(d->edtCodigo()->text().isEmpty());
        Mensagens::clear();
        d->escolherTipo(1);
        d->edtCodigo()->setText("12");
        d->saidaCodigo();
        d->edtCodigo()->setText("12345G");
        d->saidaCodigo();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Dispositivo inválido ou já cadastrado!",
                                                     "Código Inválido verifique o código digitado!"}));
        d->btnCancelar()->click();
        Mensagens::clear();
        d->btnIncluir()->click();
        d->escolherTipo(6);
        QCOMPARE(Mensagens::recorded(), QStringList{"Quantidade de Tipo de Dispositivos permitidos alcançado!"});
        QVERIFY(!d->pendente());
        fechar();
        // BRUNO already holds two of type 1.
        QVERIFY(sql("UPDATE DISPOSITIVOS SET CD_STATUS_DSP = 'ATIVO' WHERE ID_CODIGO_DSP = 3"));
        Mensagens::clear();
        d = abrir(2);
        d->btnIncluir()->click();
        d->escolherTipo(1);
        QCOMPARE(Mensagens::recorded(), QStringList{"Quantidade de Tipo de Dispositivos permitidos alcançado!"});
        fechar();
        QVERIFY(sql("UPDATE DISPOSITIVOS SET CD_STATUS_DSP = 'INATIVO' WHERE ID_CODIGO_DSP = 3"));
    }

    // The converter between hexadecimal, Wiegand and decimal.
    void conversor()
    {
        auto *d = abrir(1);
        d->edtHexa()->setText("A1B2C3");
        d->calcular();
        QCOMPARE(d->edtWiegand()->text(), QStringLiteral("16145763"));
        QCOMPARE(d->edtDecimal()->text(), QStringLiteral("10597059"));
        d->edtHexa()->clear();
        d->edtDecimal()->clear();
        d->calcular();
        QCOMPARE(d->edtHexa()->text(), QStringLiteral("A1B2C3"));
        d->calcular();
        QCOMPARE(Mensagens::recorded(), QStringList{"Informar apenas 1 código para cálculo!"});
        d->edtHexa()->clear();
        d->edtWiegand()->clear();
        d->edtDecimal()->setText("255");
        d->calcular();
        QCOMPARE(d->edtHexa()->text(), QStringLiteral("0000FF"));
        d->edtHexa()->setText("1F");
        d->saidaHexa();
        QCOMPARE(d->edtHexa()->text(), QStringLiteral("00001F"));
        d->edtHexa()->setText("1234567");
        d->saidaHexa();
        QCOMPARE(d->edtHexa()->text(), QStringLiteral("01234567"));

        // A converter field dropped on the code field replaces the code; on the consult's code
        // field it is copied there.
        auto soltar = [](QLineEdit *alvo, QMimeData *m) {
            std::unique_ptr<QMimeData> dono(m);
            QDragEnterEvent entra(QPoint(2, 2), Qt::CopyAction, m, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(alvo, &entra);
            QDropEvent solta(QPointF(2, 2), Qt::CopyAction, m, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(alvo, &solta);
            return entra.isAccepted() && solta.isAccepted();
        };
        d->btnIncluir()->click();
        d->escolherTipo(1);
        d->edtCodigo()->setText("99");
        QVERIFY(soltar(d->edtCodigo(), TCadDispositivos::arrasteConversor(d->edtHexa())));
        QCOMPARE(d->edtCodigo()->text(), QStringLiteral("01234567"));
        d->btnCancelar()->click();
        d->edtCodigoConsulta()->setText("1");
        QVERIFY(soltar(d->edtCodigoConsulta(), TCadDispositivos::arrasteConversor(d->edtDecimal())));
        QCOMPARE(d->edtCodigoConsulta()->text(), QStringLiteral("255"));
        d->edtCodigoConsulta()->clear();
        fechar();
    }

    // The desk reader's notation and a read on the screen: the code and the type whose Guarita
    // code is the reader's kind; an unplugged reader stops the read.
    void leitorDeMesa_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<qint32>("serial");
        QTest::addColumn<QString>("codigo");
        QTest::newRow("A1B2C3 tipo 1") << 1 << qint32(0xA1B2C3) << "16145763";
        QTest::newRow("A1B2C3 tipo 3") << 3 << qint32(0xA1B2C3) << "16145763";
        QTest::newRow("FFF0001 tipo 1") << 1 << qint32(0xFFF0001) << "409500001";
        QTest::newRow("FFF0001 tipo 3") << 3 << qint32(0xFFF0001) << "09500001";
        QTest::newRow("outro tipo") << 2 << qint32(0xA1B2C3) << "";
    }
    void leitorDeMesa()
    {
        QFETCH(int, tipo);
        QFETCH(qint32, serial);
        QFETCH(QString, codigo);
        QCOMPARE(codigoAcionador(tipo, serial), codigo);
    }
    void leituraNaTela()
    {
        auto *d = abrir(1);
        d->btnIncluir()->click();
        TAcionador a;
        a.Tipo = 1;
        a.Serial7d = 0xA1B2C3;
        leitor->fila = {TAcionador(), a};
        d->lerMesa();
        QVERIFY(!d->btnLeitor()->isEnabled());
        QTRY_VERIFY(d->btnLeitor()->isEnabled());
        QCOMPARE(d->edtCodigo()->text(), QStringLiteral("16145763"));
        const QString tipoGuarita = st->value("SELECT ID_CODIGO_DPT FROM DISPOSITIVO_TIPOS WHERE CD_CTRL_GUARITA_DPT = '1'");
        QCOMPARE(QString::number(d->tipo()), tipoGuarita);
        // Unplugged: the serial reads FFFFFFF.
        a.Serial7d = qint32(0xFFFFFFFF);
        leitor->fila = {a};
        d->lerMesa();
        QTRY_VERIFY(d->btnLeitor()->isEnabled());
        QCOMPARE(Mensagens::recorded(), QStringList{"Leitor USB desconectado ou Dispositivo com Problema!"});
        // Nothing presented: the read gives up after 21 polls.
        leitor->leituras = 0;
        d->lerMesa();
        QTRY_VERIFY(d->btnLeitor()->isEnabled());
        QCOMPARE(leitor->leituras, 21);
        d->btnCancelar()->click();
        fechar();
    }

    // A saved credential is written waiting for distribution; with the monitor off the request
    // is refused; a delete closes its distribution rows in the same transaction.
    void gravarEExcluir()
    {
        auto *d = abrir(1);
        d->btnIncluir()->click();
        d->escolherTipo(1);
        d->edtCodigo()->setText("c0ffee");
        Mensagens::setAnswers({true});
        d->btnConfirma()->click();
        QTRY_VERIFY(!d->editando());
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"Deseja atualizar agora?", "Servidor para atualização automática desativado"}));
        QCOMPARE(st->value("SELECT CONCAT_WS('|', ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, IC_ATUAL_DIST_DSP, IC_RECUSADO_DSP, "
                           "CD_STATUS_DSP, CD_USU_CAD_DSP, CD_USU_ULT_ATU_DSP) FROM DISPOSITIVOS WHERE "
                           "CD_DISPOSITIVO_DSP = 'c0ffee'"),
                 QStringLiteral("1|0|N|N|ATIVO|5|5"));
        const QString id = st->value("SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE CD_DISPOSITIVO_DSP = 'c0ffee'");
        // A keypad password is masked in the list.
        QVERIFY(sql("INSERT INTO DISPOSITIVOS (ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, "
                    "CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES (1, 4, 0, '4321', 'ATIVO', 'S')"));
        d->carregarDispositivos();
        const int senha = linhaCom(d, "ID_CODIGO_DPT_DSP", "4");
        QCOMPARE(d->valor(senha, "AUXCODIGO"), QStringLiteral("*******"));
        d->setLinhaAtual(senha);
        QCOMPARE(d->edtCodigo()->echoMode(), QLineEdit::Password);

        QVERIFY(sql("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, CD_STATUS_DDE, "
                    "IC_INCLUSAO_DDE, IC_EXCLUSAO_DDE, IC_EM_ROTA_DDE) VALUES (" + id + ", 1, 'ATIVO', 'S', 'N', 'S'), (" +
                    id + ", 2, 'ATIVO', 'S', 'N', 'S'), (" + id + ", 3, 'ATIVO', 'S', 'N', 'S')"));
        // Pending list: enabled equipment only; on line, the silent one is left out.
        d->recarregarPendentes(false);
        QCOMPARE(d->pendentes()->rowCount(), 2);
        QVERIFY(!d->pendentesVerde());
        online({{1, 32768}, {2, 255}});
        d->recarregarPendentes(true);
        QCOMPARE(d->pendentes()->rowCount(), 1);
        QCOMPARE(d->pendentes()->item(0, 2)->text(), QStringLiteral("FACE 1"));

        // A failing credential write leaves the distribution rows open.
        QVERIFY(sql("CREATE TRIGGER TRAVA_DSP BEFORE UPDATE ON DISPOSITIVOS FOR EACH ROW BEGIN IF OLD.CD_DISPOSITIVO_DSP = "
                    "'c0ffee' AND NEW.CD_STATUS_DSP = 'INATIVO' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'x'; END IF; "
                    "END"));
        d->setLinhaAtual(linhaCom(d, "ID_CODIGO_DSP", id));
        Mensagens::clear();
        Mensagens::setAnswers({true});
        d->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded().size(), 2);
        QCOMPARE(st->value("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE CD_STATUS_DDE = 'ATIVO' AND "
                           "ID_CODIGO_DSP_DDE = " + id),
                 QStringLiteral("3"));
        QVERIFY(sql("DROP TRIGGER TRAVA_DSP"));
        Mensagens::clear();
        Mensagens::setAnswers({true});
        d->btnExcluir()->click();
        QCOMPARE(st->value("SELECT CONCAT(CD_STATUS_DSP, IC_ATUAL_DIST_DSP, (SELECT GROUP_CONCAT(DISTINCT CONCAT(CD_STATUS_DDE, "
                           "IC_INCLUSAO_DDE, IC_EXCLUSAO_DDE)) FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DSP_DDE = " + id +
                           ")) FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = " + id),
                 QStringLiteral("INATIVONINATIVOCC"));
        QCOMPARE(linhaCom(d, "ID_CODIGO_DSP", id), -1);
        fechar();
    }

    // A credential that no equipment of the person's route accepts is saved, and the
    // operator is told at once which equipment lacks which pair and offered the pairs window,
    // in place of a distribution that would wait for nothing; with the pair it goes on as usual.
    void semParAceito()
    {
        QVERIFY(sql("INSERT INTO PESSOA (ID_CODIGO_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES, ID_CODIGO_ROT_PES) "
                    "VALUES (4, 'CAIO', 'ATIVO', 'C', 7)"));
        QVERIFY(sql("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_ROT_EQR, ID_CODIGO_EQP_EQR, CD_STATUS_EQR) VALUES "
                    "(7, 1, 'ATIVO'), (7, 2, 'ATIVO'), (7, 3, 'ATIVO'), (8, 1, 'ATIVO')"));
        QVERIFY(sql("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT = 8"));
        const QString eqt = st->value("SELECT DS_TIPO_EQUIPAMENTO_EQT FROM EQUIPAMENTO_TIPOS WHERE ID_CODIGO_EQT = 8");
        const QString dpt = st->value("SELECT DS_TIPO_CODIGO_DPT FROM DISPOSITIVO_TIPOS WHERE ID_CODIGO_DPT = 1");
        auto *d = abrir(4);
        QVERIFY(d);
        d->btnIncluir()->click();
        d->escolherTipo(1);
        d->edtCodigo()->setText("ABC123");
        Mensagens::clear();
        Mensagens::setAnswers({true});
        d->btnConfirma()->click();
        QTRY_VERIFY(!d->editando());
        // The disabled equipment (FACE 3) is not named: it receives nothing anyway.
        QCOMPARE(Mensagens::recorded(),
                 QStringList{"Nenhum equipamento da rota desta pessoa aceita o tipo de dispositivo " + dpt +
                             ", que foi gravado mas não será distribuído:\rFACE 1: falta o par " + eqt + " x " + dpt +
                             "\rFACE 2: falta o par " + eqt + " x " + dpt +
                             "\r\rAbrir o cadastro Tipo de Equipamento X Tipo Dispositivo?"});
        QCOMPARE(st->value("SELECT CONCAT(CD_STATUS_DSP, IC_ATUAL_DIST_DSP) FROM DISPOSITIVOS WHERE CD_DISPOSITIVO_DSP = "
                           "'ABC123'"),
                 QStringLiteral("ATIVON"));
        QTRY_VERIFY(st->form()->janelaAberta(39));
        fecharTela(*st, 39);

        QVERIFY(sql("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES (8, 1)"));
        d = abrir(4);
        d->btnIncluir()->click();
        d->escolherTipo(1);
        d->edtCodigo()->setText("ABC124");
        Mensagens::clear();
        Mensagens::setAnswers({false});
        d->btnConfirma()->click();
        QTRY_VERIFY(!d->editando());
        QCOMPARE(Mensagens::recorded(), QStringList{"Deseja atualizar agora?"});
        fechar();
    }

    // The on-line check: a blue entry, all off line (an empty panel too), some off line.
    void verificaOnLine()
    {
        auto *d = abrir(1);
        online({{1, 32768}, {2, 0xFF0000}});
        QVERIFY(!d->verificaOnLine());
        online({});
        QVERIFY(!d->verificaOnLine());
        online({{1, 255}, {2, 255}});
        QVERIFY(!d->verificaOnLine());
        online({{1, 32768}, {2, 255}});
        QVERIFY(d->verificaOnLine());
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"O sistema se configurando aguarde alguns segundos e tente novamente!",
                              "Todos os Equipamentos estão fora da rede, atualização não realizada, tente mais tarde!",
                              "Todos os Equipamentos estão fora da rede, atualização não realizada, tente mais tarde!",
                              "O(s) equipamento(s) \r\rEQ2 - 127.0.0.22\r\rnão estão conectados a rede, portanto não serão "
                              "atualizados!"}));
        fechar();
    }

    // Automatic face credentials are written waiting for distribution.
    void faceAutomatica()
    {
        const QString pasta = dbFolder(st->value("SELECT DS_DIR_FOTOS_PES_PAR FROM PARAMETROS"));
        QDir().mkpath(pasta);
        QFile f(pasta + "1.jpg");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        auto *d = abrir(1);
        d->alternarFaceAutomatica();
        QCOMPARE(Mensagens::recorded(), QStringList{"Criação automática de Faces ligado!"});
        st->form()->auxPessoa_Dispositivo = "1";
        d->Executar();
        QCOMPARE(st->value("SELECT CONCAT_WS('|', COUNT(*), MAX(IC_ATUAL_DIST_DSP), MAX(CD_DISPOSITIVO_DSP)) FROM DISPOSITIVOS "
                           "WHERE ID_CODIGO_PES_DSP = 1 AND ID_CODIGO_DPT_DSP = 2 AND CD_STATUS_DSP = 'ATIVO'"),
                 QStringLiteral("1|N|0"));
        QCOMPARE(d->lbFace()->text(), QStringLiteral("   Ativa"));
        fechar();
    }
};

QTEST_MAIN(TstEquipmentDispositivos)
#include "tst_equipment_dispositivos.moc"

// The legacy import window over a legacy database on the private server: every step in one
// pass, then the visitor photo links; what each step stores, what it logs for the rows it
// cannot take, and that the row after a failing one is imported.
#include "Distribuicao.h"
#include "TImp_F_Ordal.h"
#include "ArquivoTeste.h"
#include "TelaTeste.h"
#include "InstallSettings.h"
#include "Validacao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace velmor;
using namespace velmor::test;

class TstImportacaoOrdal : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    std::unique_ptr<TestDatabase> legado;
    TImp_F_Ordal *tela = nullptr;
    QTemporaryDir pastas;

    QString v(const QString &sql) { return st->value(sql); }
    QString pessoa(const QString &codigo)
    {
        return v(QStringLiteral("SELECT ID_CODIGO_PES FROM PESSOA WHERE CD_PESSOA_ORDAL_PES = '%1'").arg(codigo));
    }
    ImportacaoOrdal::Legado contaLegado(const QString &banco) const
    {
        return {testDsn() + QStringLiteral(";DATABASE=") + banco, QString(), QString()};
    }

private slots:
    void initTestCase()
    {
        const QString erro = iniciarEstacaoTelas(st, QStringLiteral("ordal"));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        legado = std::make_unique<TestDatabase>(QStringLiteral("ordal_legado"));
        QVERIFY2(legado->ok(), qPrintable(legado->error()));
        for (const QString &s : readTextFile(QStringLiteral(VELMOR_LEGADO_SQL)).split(QStringLiteral(";\n"))) {
            QString sql;
            for (const QString &l : s.split(QLatin1Char('\n')))
                if (!l.startsWith(QStringLiteral("--")))
                    sql += l + QLatin1Char('\n');
            if (!sql.trimmed().isEmpty()) {
                QString e;
                QVERIFY2(legado->exec(sql, &e), qPrintable(e + sql));
            }
        }
        st->form()->abrirJanela(37);
        tela = qobject_cast<TImp_F_Ordal *>(st->form()->janela(37));
        QVERIFY(tela);
        QSignalSpy lido(tela, &TImp_F_Ordal::inicioLido);
        tela->setLegado(contaLegado(legado->databaseName()));
        tela->lerInicio();
        QVERIFY(lido.wait(20000));
        QCOMPARE(tela->edtOrigemPessoas()->text(), QStringLiteral("/legado/fotos_p"));
        QCOMPARE(tela->edtOrigemVisitantes()->text(), QStringLiteral("/legado/fotos_v"));
        QCOMPARE(tela->cbDispositivos()->count(), 5);   // TODOS and the four legacy kinds
        QVERIFY(!tela->btnIncluir()->isVisible());
    }
    void cleanupTestCase()
    {
        if (st)
            fecharTela(*st, 37);
        legado.reset();
        st.reset();
    }

    void todosOsPassos()
    {
        const QString origemP = pastas.filePath(QStringLiteral("op")), destinoP = pastas.filePath(QStringLiteral("dp"));
        const QString origemV = pastas.filePath(QStringLiteral("ov")), destinoV = pastas.filePath(QStringLiteral("dv"));
        tela->edtOrigemPessoas()->setText(origemP);
        tela->edtDestinoPessoas()->setText(destinoP);
        tela->edtOrigemVisitantes()->setText(origemV);
        tela->edtDestinoVisitantes()->setText(destinoV);
        // People are numbered in legacy order: P00001, then P00002, whose photo is there already.
        const int proximo = v(QStringLiteral("SELECT AUTO_INCREMENT FROM information_schema.TABLES WHERE "
                                             "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'PESSOA'"))
                                .toInt();
        gravar(origemP + QStringLiteral("/P00001.jpg"), "FOTO P1");
        gravar(origemP + QStringLiteral("/P00002.jpg"), "FOTO P2");
        gravar(destinoP + QLatin1Char('/') + QString::number(proximo + 1) + QStringLiteral(".jpg"), "FOTO ANTIGA");
        gravar(origemV + QStringLiteral("/V00001.jpg"), "FOTO V1");

        for (auto p : ImportacaoOrdal::ordem())
            tela->passo(p)->setChecked(true);
        tela->ckbGeraDspFoto()->setChecked(true);
        tela->ckbGeraSemModelo()->setChecked(true);
        tela->ckbGeraDspBiometria()->setChecked(true);
        Mensagens::clear();
        QSignalSpy fim(tela, &TImp_F_Ordal::importacaoTerminada);
        tela->btnConfirma()->click();
        QVERIFY(fim.wait(120000));
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Importação Realizada!")});
        const QString log = tela->mmLog()->toPlainText();

        // Catalogues.
        QCOMPARE(v("SELECT GROUP_CONCAT(DS_GRUPO_HORARIO_GRH ORDER BY 1) FROM GRUPO_HORARIOS WHERE ID_CODIGO_GRH > 1"),
                 QStringLiteral("G1,G2"));
        QCOMPARE(v("SELECT GROUP_CONCAT(CONCAT(DS_ROTA_ROT, ':', TP_ROTA_ROT) ORDER BY 1) FROM ROTAS WHERE ID_CODIGO_ROT > 1"),
                 QStringLiteral("TORRE A:C,TORRE B:C"));
        QCOMPARE(v("SELECT GROUP_CONCAT(DS_PARENTESCO_PRT ORDER BY ID_CODIGO_PRT) FROM PARENTESCO"),
                 QStringLiteral("PROPRIETARIO,FILHO,CONJUGE"));
        QCOMPARE(v("SELECT COUNT(*) FROM MODELOS_VEIC WHERE DS_MODELO_MDV = 'SEM MODELO' AND ID_CODIGO_FBV_MDV = 7"),
                 QStringLiteral("1"));
        QCOMPARE(v("SELECT COUNT(*) FROM MODELOS_VEIC WHERE DS_MODELO_MDV = 'UNO' AND ID_CODIGO_FBV_MDV = 7"), QStringLiteral("1"));
        QCOMPARE(v("SELECT COUNT(*) FROM MODELOS_VEIC WHERE ID_CODIGO_FBV_MDV = 23"), QStringLiteral("1"));   // unknown maker
        {
            QSqlQuery q(legado->db());
            QVERIFY(q.exec(QStringLiteral("SELECT DS_MODELO_CAR FROM VEICULO WHERE CD_PESSOA_CAR = 'P00002'")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("SEM MODELO"));
        }

        // People: the active ones with a route, the keypad marker, the capped validity.
        QCOMPARE(v("SELECT GROUP_CONCAT(CD_PESSOA_ORDAL_PES ORDER BY ID_CODIGO_PES) FROM PESSOA"),
                 QStringLiteral("P00001,P00002,P00004"));
        QVERIFY(log.contains(QStringLiteral("Pessoa CARLOS SEM ROTA coluna ID_CODIGO_ROT_PES não localizada!")));
        const QString p1 = pessoa(QStringLiteral("P00001")), p2 = pessoa(QStringLiteral("P00002")),
                      p4 = pessoa(QStringLiteral("P00004"));
        QCOMPARE(p2.toInt(), proximo + 1);
        QCOMPARE(v("SELECT CONCAT(CD_SENHA_PES, '|', DATE_FORMAT(DT_VALIDADE_ATE_PES, '%d/%m/%Y'), '|', DS_OBS_PES, '|', "
                   "CD_TIPO_PES, '|', R.DS_PARENTESCO_PRT, '|', U.CD_UNIDADE1_UNI) FROM PESSOA P JOIN PARENTESCO R ON "
                   "R.ID_CODIGO_PRT = P.ID_CODIGO_PRT_PES JOIN UNIDADES U ON U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES "
                   "WHERE ID_CODIGO_PES = " + p1),
                 installSetting(Instalacao::SenhaPadraoPessoa) + QStringLiteral("|31/12/2034|obs - msg|M|PROPRIETARIO|101"));
        QCOMPARE(v("SELECT DATE_FORMAT(DT_VALIDADE_ATE_PES, '%d/%m/%Y') FROM PESSOA WHERE ID_CODIGO_PES = " + p2),
                 QStringLiteral("05/05/2030"));
        QCOMPARE(v("SELECT IFNULL(DT_VALIDADE_ATE_PES, 'vazia') FROM PESSOA WHERE ID_CODIGO_PES = " + p4), QStringLiteral("vazia"));
        // Personal data, read back decrypted.
        {
            const Rec_Cryp_Pessoa d =
                TdmValidacoes(st->form()->dbConexao(), TdmValidacoes::Avisos::Log).Validacao_Pegar_Pessoa_Crypt(p1);
            QCOMPARE(d.auxDS_EMAIL_PSC + '|' + d.auxNR_CPF_PSC + '|' + d.auxDT_NASCIMENTO_PSC,
                     QStringLiteral("ana@legado.br|12345678901|03/02/1980"));
        }
        QCOMPARE(v("SELECT COUNT(*) FROM PESSOA_CRYP"), QStringLiteral("3"));

        // Photos: copied, an existing one kept; a face credential each.
        QCOMPARE(readTextFile(destinoP + QLatin1Char('/') + p1 + QStringLiteral(".jpg")), QStringLiteral("FOTO P1"));
        QCOMPARE(readTextFile(destinoP + QLatin1Char('/') + p2 + QStringLiteral(".jpg")), QStringLiteral("FOTO ANTIGA"));

        // Vehicles on units.
        QCOMPARE(v("SELECT CONCAT(U.CD_UNIDADE1_UNI, '|', F.DS_FABRICANTE_FBV, '|', C.DS_COR_COR, '|', M.DS_MODELO_MDV) "
                   "FROM VEICULOS V JOIN UNIDADES U ON U.ID_CODIGO_UNI = V.ID_CODIGO_UNI_VEI JOIN FABRICANTES_VEIC F ON "
                   "F.ID_CODIGO_FBV = V.ID_CODIGO_FBV_VEI JOIN CORES C ON C.ID_CODIGO_COR = V.ID_CODIGO_COR_VEI JOIN "
                   "MODELOS_VEIC M ON M.ID_CODIGO_MDV = V.ID_CODIGO_MDV_VEI WHERE CD_PLACA_VEI = 'ABC1234'"),
                 QStringLiteral("101|FIAT|MARROM|UNO"));
        QCOMPARE(v("SELECT CONCAT(ID_CODIGO_FBV_VEI, '|', ID_CODIGO_MDV_VEI) FROM VEICULOS WHERE CD_PLACA_VEI = 'XYZ9876'"),
                 QStringLiteral("0|0"));
        QCOMPARE(v("SELECT C.DS_COR_COR FROM VEICULOS V JOIN CORES C ON C.ID_CODIGO_COR = V.ID_CODIGO_COR_VEI "
                   "WHERE CD_PLACA_VEI = 'DEF5555'"),
                 QStringLiteral("FANTASIA"));

        // Credentials: codes by kind, all waiting for the distribution.
        const QString abc = v("SELECT ID_CODIGO_VEI FROM VEICULOS WHERE CD_PLACA_VEI = 'ABC1234'");
        QCOMPARE(v("SELECT GROUP_CONCAT(CONCAT(ID_CODIGO_PES_DSP, ':', ID_CODIGO_DPT_DSP, ':', CD_DISPOSITIVO_DSP, ':', "
                   "ID_CODIGO_VEI_DSP) ORDER BY ID_CODIGO_DSP) FROM DISPOSITIVOS WHERE ID_CODIGO_DPT_DSP IN (1, 3, 6)"),
                 QStringList({p1 + ":1:41846020:" + abc, p2 + ":6:987654:0", p4 + ":3:555:0"}).join(QLatin1Char(',')));
        QVERIFY(log.contains(QStringLiteral("Quantidade de dispositivos para integrar = 5")));
        QVERIFY(log.contains(QStringLiteral("Dispositivo Desconhecido : BIOMETRIA pessoa : P00001")));
        QCOMPARE(v("SELECT GROUP_CONCAT(CONCAT(ID_CODIGO_PES_DSP, ':', ID_CODIGO_DPT_DSP) ORDER BY ID_CODIGO_DPT_DSP, "
                   "ID_CODIGO_PES_DSP) FROM DISPOSITIVOS WHERE ID_CODIGO_DPT_DSP IN (2, 5)"),
                 QStringList({p1 + ":2", p2 + ":2", p1 + ":5", p4 + ":5"}).join(QLatin1Char(',')));
        QCOMPARE(v("SELECT COUNT(*) FROM DISPOSITIVOS WHERE IC_ATUAL_DIST_DSP <> 'N'"), QStringLiteral("0"));

        // Fingerprints: every legacy row handled, two fingers of one person, one credential.
        QCOMPARE(v("SELECT GROUP_CONCAT(CONCAT(ID_CODIGO_BCI, ':', NR_FINGER_BCI, ':', IC_PANICO_BCI, ':', "
                   "CAST(CD_TEMPLATE_BCI AS CHAR)) ORDER BY ID_CODIGO_BCI, NR_FINGER_BCI) FROM BIO_CONTROL_ID"),
                 QStringList({p1 + ":1:N:AABBCCZZ", p1 + ":2:S:DD", p4 + ":1:N:GG"}).join(QLatin1Char(',')));
        QVERIFY(log.contains(QStringLiteral("Biometria CTI não integrada Pessoa ORDAL : P00003")));

        // Visitors: from 50001, the one without a route logged and the next imported.
        QCOMPARE(v("SELECT GROUP_CONCAT(CONCAT(CD_PESSOA_ORDAL_VIS, ':', ID_CODIGO_VTP_VIS) ORDER BY ID_CODIGO_VIS) FROM VISITANTE"),
                 QStringLiteral("V00001:1,V00002:2,V00004:1"));
        QVERIFY(v("SELECT MIN(ID_CODIGO_VIS) FROM VISITANTE").toInt() >= 50001);
        QVERIFY(log.contains(QStringLiteral("Codigo de Rota 9 no ORDAL não existe no Velmor!")));
        QVERIFY(log.contains(QStringLiteral("Unidade1 => 999 Unidade2 => Z Unidade3 =>  não localizada será adicionada!")));

        // Equipment by the kind table.
        QCOMPARE(v("SELECT GROUP_CONCAT(CONCAT(DS_EQUIPAMENTO_EQP, ':', ID_CODIGO_EQT_EQP, ':', IC_HABILITADO_EQP, ':', "
                   "IC_GRAVA_EVENTO_EQP, ':', IC_ACIONA_RELE3_EQP) ORDER BY ID_CODIGO_EQP) FROM EQUIPAMENTOS"),
                 QStringLiteral("PORTARIA:9:True:N:S,GARAGEM:14:True:S:N"));
        QVERIFY(log.contains(QStringLiteral("Equipamento Desconhecido : XPTO")));

        // Parcels: the one whose person is unknown is logged, the next one imported.
        QCOMPARE(v("SELECT GROUP_CONCAT(CONCAT(E.CD_ENCOMENDA_ENC, ':', E.ID_CODIGO_PES_ENC, ':', T.DS_TIPO_ENCOMENDA_ECT) "
                   "ORDER BY E.ID_CODIGO_ENC) FROM ENCOMENDAS E JOIN ENCOMENDA_TIPOS T ON T.ID_CODIGO_ECT = E.ID_CODIGO_ECT_ENC"),
                 QStringList({"E1:" + p1 + ":CAIXA", "E3:" + p2 + ":ENVELOPE"}).join(QLatin1Char(',')));
        QVERIFY(log.contains(QStringLiteral("Erro cadastro ENCOMENDA Pessoa : P00099 Encomenda E2")));
    }

    // The rules engine's distribution pass takes the imported credentials: jobs for the
    // imported equipment, every credential marked taken.
    void distribuicao()
    {
        regras::Distribuicao d(st->form()->dbConexao().connectionName());
        d.setTemBravas(0);
        QSignalSpy fim(&d, &regras::Distribuicao::passeConcluido);
        d.solicitar(QStringLiteral("2"));
        QVERIFY(fim.wait(60000));
        QCOMPARE(fim.first().first().toBool(), true);
        // Every credential that an imported equipment accepts is taken, with its jobs; the others
        // wait for an equipment of their kind.
        const QString aceita = QStringLiteral("EXISTS (SELECT 1 FROM EQUIPAMENTO_DISPOSITIVO_TIPOS T JOIN EQUIPAMENTOS E ON "
                                              "E.ID_CODIGO_EQT_EQP = T.ID_CODIGO_EQT_EDT WHERE T.ID_CODIGO_DPT_EDT = "
                                              "S.ID_CODIGO_DPT_DSP)");
        QCOMPARE(v("SELECT COUNT(*) FROM DISPOSITIVOS S WHERE IC_ATUAL_DIST_DSP = 'N' AND " + aceita), QStringLiteral("0"));
        QVERIFY(v("SELECT COUNT(*) FROM DISPOSITIVOS S WHERE IC_ATUAL_DIST_DSP = 'S'").toInt() > 0);
        QCOMPARE(v("SELECT COUNT(*) FROM DISPOSITIVOS S WHERE IC_ATUAL_DIST_DSP = 'S' AND NOT EXISTS (SELECT 1 FROM "
                   "DISTRIBUICAO_DISP_EQUIP D WHERE D.ID_CODIGO_DSP_DDE = S.ID_CODIGO_DSP)"),
                 QStringLiteral("0"));
    }

    // "CRIAR COLUNAS FOTO" with the columns in place: the photo links only.
    void fotosVisitantes()
    {
        QSignalSpy fim(tela, &TImp_F_Ordal::fotosLigadas);
        Mensagens::clear();
        tela->btnCriaColMigracao()->click();
        QVERIFY(fim.wait(30000));
        QCOMPARE(Mensagens::recorded(), QStringList());
        const QString v1 = v("SELECT ID_CODIGO_VIS FROM VISITANTE WHERE CD_PESSOA_ORDAL_VIS = 'V00001'");
        QCOMPARE(v("SELECT GROUP_CONCAT(ID_CODIGO_FOTO_VIS ORDER BY ID_CODIGO_VIS) FROM VISITANTE"),
                 QStringList({v1, v1, "0"}).join(QLatin1Char(',')));
        QCOMPARE(readTextFile(tela->edtDestinoVisitantes()->text() + QLatin1Char('/') + v1 + QStringLiteral(".jpg")),
                 QStringLiteral("FOTO V1"));
    }

    // An unreachable legacy database: the step says so and the import still ends.
    void legadoInacessivel()
    {
        tela->setLegado(contaLegado(QStringLiteral("velmor_t_nao_existe")));
        for (auto p : ImportacaoOrdal::ordem())
            tela->passo(p)->setChecked(p == ImportacaoOrdal::Unidades || p == ImportacaoOrdal::Equipamentos);
        Mensagens::clear();
        QSignalSpy fim(tela, &TImp_F_Ordal::importacaoTerminada);
        tela->Confirma();
        QVERIFY(fim.wait(60000));
        const QStringList m = Mensagens::recorded();
        QCOMPARE(m.size(), 3);
        QCOMPARE(m.at(0), QStringLiteral("Não foi possível abrir a tabela ORDAL.Pessoa UNIDADES!"));
        QVERIFY(m.at(1).startsWith(QStringLiteral("Erro Sql\rSELECT * FROM POSICAO")));
        QCOMPARE(m.at(2), QStringLiteral("Importação Realizada!"));
    }
};

QTEST_MAIN(TstImportacaoOrdal)
#include "tst_importacao_ordal.moc"

// The export window over a small fixture: each page's query with its filters, the CSV and the
// spreadsheet read back, the personal-data switch, the outputs bound to their own page, the
// generator's failures, and the four listings printed to PDF and read back with pdftotext.
#include "SaidasExportacao.h"
#include "TCad_F_Geracao_CSV.h"
#include "TelaTeste.h"
#include "Db.h"
#include "InstallSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace velmor;
using namespace velmor::test;
using P = PaginaExportacao;

namespace {

// Text of a process's output, or "" when it could not run.
QString rodar(const QString &programa, const QStringList &args, int *codigo = nullptr)
{
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(30000))
        return QString();
    if (codigo)
        *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The shared strings of a workbook (every text of the sheet).
QString textosPlanilha(const QString &xlsx)
{
    return rodar(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,zipfile;print(zipfile.ZipFile(sys.argv[1]).read('xl/sharedStrings.xml').decode())"),
                  xlsx});
}

const QString kNomeLongo = QStringLiteral("ANA MARIA DOS SANTOS PEREIRA DA SILVA");   // 37 characters
const QString kNomeAspas = QStringLiteral("JOSE;\"ZE\" SOUZA");
const QString kVisitante = QStringLiteral("CARLOS VISITANTE DE UM LUGAR BEM LONGE");

} // namespace

class TstExportacao : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    TCad_F_Geracao_CSV *tela = nullptr;

    bool executar(P p)
    {
        QSignalSpy fim(tela, &TCad_F_Geracao_CSV::consultaTerminada);
        tela->Executar(p);
        return fim.wait(20000);
    }
    QStringList coluna(const QString &nome) const
    {
        QStringList r;
        const int c = tela->resultado()->coluna(nome);
        for (const QStringList &l : tela->resultado()->linhas)
            r << l.value(c);
        return r;
    }
    bool saida(const std::function<void()> &acao)
    {
        QSignalSpy fim(tela, &TCad_F_Geracao_CSV::saidaTerminada);
        acao();
        return fim.wait(30000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext (poppler-utils)");
        const QString erro = iniciarEstacaoTelas(st, QStringLiteral("exportacao"));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        const QStringList sql = {
            "INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI, CD_STATUS_UNI, "
            "QT_VAGAS_UNI) VALUES (11, '101', 'A', '', 'ATIVO', 0), (12, '202', 'B', '', 'ATIVO', 0)",
            "INSERT INTO PARENTESCO (ID_CODIGO_PRT, DS_PARENTESCO_PRT, CD_STATUS_PRT) VALUES (1, 'PROPRIETARIO', 'ATIVO')",
            "INSERT INTO VISITANTE_ORIGEM (ID_CODIGO_VOR, DS_ORIGEM_VOR) VALUES (1, 'PORTARIA')",
            "INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, ID_CODIGO_PRT_PES, "
            "NM_PESSOA_PES, CD_TIPO_PES, CD_STATUS_PES, TS_CADASTRO_PES, DT_VALIDADE_DE_PES) VALUES "
            "(21, 11, 1, 1, 1, '" + kNomeLongo + "', 'C', 'ATIVO', NOW(), '2024-01-01'), "
            "(22, 12, 1, 1, 1, 'JOSE;\"ZE\" SOUZA', 'C', 'ATIVO', NOW(), '2024-01-01')",
            "INSERT INTO VISITANTE (ID_CODIGO_VIS, ID_CODIGO_UNI_VIS, ID_CODIGO_ROT_VIS, ID_CODIGO_GRH_VIS, ID_CODIGO_VTP_VIS, "
            "ID_CODIGO_VOR_VIS, ID_CODIGO_FOTO_VIS, CD_DISP_ACESSO_VIS, TP_DISP_ACESSO_VIS, CD_STATUS_VIS, NM_VISITANTE_VIS, "
            "NM_NOME_AUTORIZOU_VIS, CD_DOCUMENTO_VIS, TP_DOCUMENTO_VIS, TS_CHEGADA_VIS, TS_EXPIRA_VIS) VALUES "
            "(50001, 11, 1, 1, 1, 1, 0, '', '1', 'ATIVO', '" + kVisitante + "', 'ANA', 'AB\"C''D', 'RG', NOW(), NOW()), "
            "(50002, 12, 1, 1, 1, 1, 0, '', '1', 'ATIVO', 'MARIA', 'JOSE', '123', 'RG', NOW(), NOW())",
            "INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, CD_STATUS_EQP) "
            "VALUES (1, 9, 'PORTARIA', 'True', 'ATIVO'), (2, 9, 'GARAGEM', 'True', 'ATIVO')",
            "INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
            "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP, IC_RECUSADO_DSP, TS_CADASTRO_DSP) VALUES "
            "(31, 21, 3, 0, '12345', 'ATIVO', 'S', 'N', NOW()), (32, 22, 3, 0, '999', 'ATIVO', 'S', 'S', NOW())",
            "INSERT INTO PASSAGEM (ID_CODIGO_PES_PAS, ID_CODIGO_DSP_PAS, ID_CODIGO_EQP_PAS, IC_TIPO_PESSOA_PAS, CD_CRITICA_PAS, "
            "NR_LEITOR_PAS, IC_SENTIDO_PAS, TP_EVENTO_PAS, TS_EVENTO_PAS, TS_CADASTRO_PAS) VALUES "
            "(21, 31, 1, 'P', 'OK', 1, 'E', 'ON', CONCAT(CURDATE(), ' 10:00:00'), NOW()), "
            "(50001, 0, 2, 'V', 'OK', 1, 'E', 'ON', CONCAT(CURDATE(), ' 11:00:00'), NOW()), "
            "(22, 32, 1, 'P', 'CL', 1, 'S', 'ON', CONCAT(CURDATE() - INTERVAL 1 DAY, ' 09:00:00'), NOW())",
        };
        for (const QString &s : sql)
            QVERIFY(executarSql(*st, s));
        // Personal data under the installation's key, bound as the programs bind it (on the
        // fixture's session, whose strict mode is off).
        const QString chave = installSetting(Instalacao::ChaveDadosPessoais);
        SqlQuery cryp(st->database().db());
        QVERIFY(cryp.exec(QStringLiteral("INSERT INTO PESSOA_CRYP (ID_CODIGO_PSC, DS_EMAIL_PSC, NR_CPF_PSC) VALUES "
                                         "(21, AES_ENCRYPT(?, ?), AES_ENCRYPT(?, ?))"),
                          {QStringLiteral("ana@x.br"), chave, QStringLiteral("12345678901"), chave}));
        tela = abrirTela<TCad_F_Geracao_CSV>(*st, 34);
        QVERIFY(tela);
        QVERIFY(!tela->pgcCSV()->isEnabled());   // the filter area opens with "Consultar"
        tela->Consultar();
        QVERIFY(tela->pgcCSV()->isEnabled());
        QCOMPARE(tela->cbDS_UNIDADE2_PAR()->count(), 3);   // the empty item, A, B
        QVERIFY(tela->clbCriticas()->count() > 0);
        QCOMPARE(tela->clbEquipamentos()->item(0)->text(), QStringLiteral("001-PORTARIA"));
        TCad_F_Geracao_CSV::abrirArquivo() = [](const QString &) { return true; };
    }

    void cleanupTestCase()
    {
        if (st)
            fecharTela(*st, 34);
        st.reset();
    }

    void campoCsv_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("campo");
        QTest::newRow("plain") << "ABC" << "ABC";
        QTest::newRow("separator") << "A;B" << "\"A;B\"";
        QTest::newRow("quote") << "A\"B" << "\"A\"\"B\"";
        QTest::newRow("line feed") << "A\nB" << "\"A\nB\"";
        QTest::newRow("carriage return") << "A\rB" << "\"A\rB\"";
    }
    void campoCsv()
    {
        QFETCH(QString, valor);
        QFETCH(QString, campo);
        QCOMPARE(velmor::campoCsv(valor), campo);
    }

    void eventosSemIntervalo()
    {
        Mensagens::clear();
        tela->limpar(P::Eventos);
        const ResultadoPtr antes = tela->resultado();
        tela->pagina(P::Eventos).ate->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        tela->Executar(P::Eventos);
        QCOMPARE(Mensagens::recorded(),
                 QStringList{QStringLiteral("Escolha um intervalo de data, caso contrário a pesquisa será muito demorada!")});
        QCOMPARE(tela->resultado(), antes);
    }

    void eventos_data()
    {
        QTest::addColumn<int>("tipo");        // 0 AMBOS, 1 MORADOR, 2 VISITANTE
        QTest::addColumn<int>("diasAtras");   // start of the period
        QTest::addColumn<QString>("critica"); // ticked critique
        QTest::addColumn<QStringList>("nomes");
        QTest::newRow("both, today") << 0 << 0 << "" << QStringList{kNomeLongo, kVisitante};
        QTest::newRow("residents") << 1 << 0 << "" << QStringList{kNomeLongo};
        QTest::newRow("visitors") << 2 << 0 << "" << QStringList{kVisitante};
        QTest::newRow("two days, in order") << 0 << 1 << "" << QStringList{kNomeAspas, kNomeLongo, kVisitante};
        QTest::newRow("critique CL") << 0 << 1 << "CL" << QStringList{kNomeAspas};
    }
    void eventos()
    {
        QFETCH(int, tipo);
        QFETCH(int, diasAtras);
        QFETCH(QString, critica);
        QFETCH(QStringList, nomes);
        tela->limpar(P::Eventos);
        tela->rgTipoPessoa()->button(tipo)->setChecked(true);
        tela->pagina(P::Eventos).de->setText(QDate::currentDate().addDays(-diasAtras).toString(QStringLiteral("dd/MM/yyyy")));
        for (int i = 0; i < tela->clbCriticas()->count(); ++i)
            if (!critica.isEmpty() && tela->clbCriticas()->item(i)->text().startsWith(critica + QLatin1Char('-')))
                tela->clbCriticas()->item(i)->setCheckState(Qt::Checked);
        QVERIFY(executar(P::Eventos));
        QCOMPARE(coluna(QStringLiteral("NOME")), nomes);
        QCOMPARE(tela->resultado()->campos.value(12), QStringLiteral("TIPO"));
        tela->rgTipoPessoa()->button(0)->setChecked(true);
    }

    // A filter holding quotes, the outputs bound to the page that ran, the CSV read back.
    void visitantesCsv()
    {
        tela->limpar(P::Visitantes);
        tela->edtDocumento()->setText(QStringLiteral("AB\"C'D"));
        QVERIFY(executar(P::Visitantes));
        QCOMPARE(coluna(QStringLiteral("NOME")), QStringList{kVisitante});
        QCOMPARE(coluna(QStringLiteral("ORIGEM")), QStringList{QStringLiteral("PORTARIA")});
        QVERIFY(tela->resultado()->coluna(QStringLiteral("Apto")) >= 0);
        QVERIFY(tela->pagina(P::Visitantes).csv->isEnabled());
        // The other pages' outputs stay off: their files never get this page's rows.
        for (P p : {P::Eventos, P::Pessoas, P::Dispositivos, P::ExportApp})
            QVERIFY(!tela->pagina(p).csv->isEnabled());
        QFile::remove(QDir(pastaExportacao()).filePath(QStringLiteral("DISPOSITIVOS.CSV")));
        tela->criarCsv(P::Dispositivos);
        QVERIFY(!QFile::exists(QDir(pastaExportacao()).filePath(QStringLiteral("DISPOSITIVOS.CSV"))));

        Mensagens::clear();
        QVERIFY(saida([&] { tela->criarCsv(P::Visitantes); }));
        QCOMPARE(Mensagens::recorded(), (QStringList{QStringLiteral("Arquivo salvo com sucesso."),
                                                     QStringLiteral("O Arquivo será aberto pelo bloco de Notas")}));
        const QString arquivo = QDir(pastaExportacao()).filePath(QStringLiteral("PESSOA.CSV"));
        QCOMPARE(QFile::permissions(arquivo) & 0x0077, QFileDevice::Permissions());
        const QStringList linhas = readTextFile(arquivo).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(linhas.at(0), QStringLiteral("NOME;DOCUMENTO;CHEGADA;SAIDA;AUTORIZADO;STATUS;TELEFONE;PLACA;Apto;Bloco;"
                                              "xxxx;ORIGEM;TIPO VISITA"));
        QVERIFY(linhas.at(1).startsWith(kVisitante + QStringLiteral(";\"AB\"\"C'D\";")));
    }

    // Without the switch no personal data; with it, decrypted; "Export APP" always decrypts.
    void pessoasLgpd()
    {
        QVERIFY(executarSql(*st, QStringLiteral("UPDATE PARAMETROS SET IC_IMPRIMIR_LGPD_PAR = 'N'")));
        tela->limpar(P::Pessoas);
        QVERIFY(executar(P::Pessoas));
        QCOMPARE(coluna(QStringLiteral("NOME")), (QStringList{kNomeLongo, kNomeAspas}));
        QCOMPARE(tela->resultado()->coluna(QStringLiteral("EMAIL")), -1);

        QVERIFY(executarSql(*st, QStringLiteral("UPDATE PARAMETROS SET IC_IMPRIMIR_LGPD_PAR = 'S'")));
        QVERIFY(executar(P::Pessoas));
        QCOMPARE(coluna(QStringLiteral("EMAIL")), (QStringList{QStringLiteral("ana@x.br"), QString()}));
        QCOMPARE(coluna(QStringLiteral("FOTO")), (QStringList{QStringLiteral("21.jpg"), QStringLiteral("22.jpg")}));
        QCOMPARE(coluna(QStringLiteral("CPF")).first(), QStringLiteral("12345678901"));

        // The block filter.
        tela->cbDS_UNIDADE2_PAR()->setCurrentText(QStringLiteral("B"));
        QVERIFY(executar(P::Pessoas));
        QCOMPARE(coluna(QStringLiteral("NOME")), QStringList{kNomeAspas});
        QVERIFY(saida([&] { tela->criarCsv(P::Pessoas); }));
        const QString csv = readTextFile(QDir(pastaExportacao()).filePath(QStringLiteral("PESSOA.CSV")));
        QVERIFY2(csv.contains(QStringLiteral("\r\n\"JOSE;\"\"ZE\"\" SOUZA\";202;B;")), qPrintable(csv));

        QVERIFY(executarSql(*st, QStringLiteral("UPDATE PARAMETROS SET IC_IMPRIMIR_LGPD_PAR = 'N'")));
        QVERIFY(executar(P::ExportApp));
        QCOMPARE(coluna(QStringLiteral("NM_PESSOA_PES")), QStringList{kNomeLongo});
        QCOMPARE(coluna(QStringLiteral("DS_EMAIL_PSC")), QStringList{QStringLiteral("ana@x.br")});
        QVERIFY(saida([&] { tela->pagina(P::ExportApp).excel->click(); }));
        QVERIFY(readTextFile(QDir(pastaExportacao()).filePath(QStringLiteral("EXPORT_APP.CSV"))).contains(QStringLiteral("ana@x.br")));
    }

    void dispositivosFiltros()
    {
        tela->limpar(P::Dispositivos);
        tela->ckbRecusados()->setChecked(true);
        QVERIFY(executar(P::Dispositivos));
        QCOMPARE(coluna(QStringLiteral("DISPOSITIVO")), QStringList{QStringLiteral("999")});
        tela->ckbRecusados()->setChecked(false);
        tela->cbStatusDispositivo()->setCurrentText(QStringLiteral("INATIVO"));
        QVERIFY(executar(P::Dispositivos));
        QCOMPARE(tela->resultado()->linhas.size(), 0);
        // An empty result leaves the page's outputs off.
        QVERIFY(!tela->pagina(P::Dispositivos).csv->isEnabled());
        QVERIFY(!tela->pagina(P::Dispositivos).impressao->isEnabled());
        tela->cbStatusDispositivo()->setCurrentIndex(0);
    }

    void planilha()
    {
        GeradorPlanilha::setPrograma(QStringLiteral(VELMOR_BIN_DIR "/GeraPlanilha"));
        tela->limpar(P::Pessoas);
        QVERIFY(executar(P::Pessoas));
        Mensagens::clear();
        QVERIFY(saida([&] { tela->criarExcel(P::Pessoas); }));
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Planilha criada com sucesso!")});
        const QDir pasta(pastaExportacao());
        QVERIFY(!pasta.exists(QStringLiteral("temp_data.json")));   // it may hold personal data
        QCOMPARE(QFile::permissions(pasta.filePath(QStringLiteral("temp_data.xlsx"))) & 0x0077, QFileDevice::Permissions());
        const QString textos = textosPlanilha(pasta.filePath(QStringLiteral("temp_data.xlsx")));
        QVERIFY2(textos.contains(kNomeLongo) && textos.contains(kNomeAspas)
                     && textos.contains(QStringLiteral("PARENTESCO")),
                 qPrintable(textos));

        // A generator that fails, and one that cannot be started.
        const QString falha = pasta.filePath(QStringLiteral("falha.sh"));
        QFile f(falha);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 3\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GeradorPlanilha::setPrograma(falha);
        Mensagens::clear();
        QVERIFY(saida([&] { tela->criarExcel(P::Pessoas); }));
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Falha ao criar a planilha. Código de saída: 3")});
        QVERIFY(!pasta.exists(QStringLiteral("temp_data.json")));
        GeradorPlanilha::setPrograma(pasta.filePath(QStringLiteral("nao_existe")));
        Mensagens::clear();
        QVERIFY(saida([&] { tela->criarExcel(P::Pessoas); }));
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Falha ao executar o script Python.")});
        GeradorPlanilha::setPrograma(QString());
    }

    // The generator refuses what is not its input.
    void geradorEntrada_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<int>("codigo");
        QTest::newRow("rows") << QByteArray("[[\"A\",\"B\"],[\"1\",\"\\\"x\\\"\"]]") << 0;
        QTest::newRow("header only") << QByteArray("[[\"A\"]]") << 0;
        QTest::newRow("not json") << QByteArray("[[\"A\"") << 3;
        QTest::newRow("a number") << QByteArray("[[\"A\"],[1]]") << 3;
        QTest::newRow("not rows") << QByteArray("{\"A\":1}") << 3;
    }
    void geradorEntrada()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(int, codigo);
        QTemporaryDir dir;
        const QString dados = dir.filePath(QStringLiteral("d.json"));
        QFile f(dados);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        f.close();
        int saida = -9;
        rodar(QStringLiteral(VELMOR_BIN_DIR "/GeraPlanilha"), {QStringLiteral("--file"), dados}, &saida);
        QCOMPARE(saida, codigo);
        QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("d.xlsx"))), codigo == 0);
    }

    void listagens_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("nome");    // as printed
        QTest::addColumn<int>("total");
        QTest::newRow("events, whole name") << int(P::Eventos) << "Relatório de Eventos" << kNomeLongo << 3;
        QTest::newRow("visitors") << int(P::Visitantes) << "Relatório de Visitantes" << kVisitante.left(28) << 2;
        QTest::newRow("people") << int(P::Pessoas) << "Relatório de Pessoas" << kNomeLongo.left(28) << 2;
        QTest::newRow("credentials") << int(P::Dispositivos) << "Relatório de Dispositivos" << kNomeLongo.left(28) << 2;
    }
    void listagens()
    {
        QFETCH(int, pagina);
        QFETCH(QString, titulo);
        QFETCH(QString, nome);
        QFETCH(int, total);
        const P p = P(pagina);
        tela->limpar(p);
        if (p == P::Eventos)
            tela->pagina(p).de->setText(QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
        QVERIFY(executar(p));
        QVERIFY(tela->pagina(p).impressao->isEnabled());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("l.pdf"));
        TCad_F_Geracao_CSV::arquivoPdf() = pdf;
        QVERIFY(saida([&] { tela->imprimir(p); }));
        TCad_F_Geracao_CSV::arquivoPdf().clear();
        const QString texto = rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(texto.contains(titulo), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("Total de Registros : ") + QString::number(total)));
        QVERIFY(texto.contains(QStringLiteral("Pag.: 1")));
        QVERIFY(texto.contains(QStringLiteral("Data : ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
        QVERIFY2(texto.contains(nome), qPrintable(texto));
        if (nome != kNomeLongo && p != P::Visitantes)
            QVERIFY(!texto.contains(kNomeLongo));
    }
};

QTEST_MAIN(TstExportacao)
#include "tst_exportacao.moc"

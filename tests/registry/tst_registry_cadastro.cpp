// The registration frame over its six catalogue screens, driven as an operator would and
// checked against the database and the messages shown.
#include "Catalogos.h"
#include "ShellFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

using namespace velmor;
using namespace velmor::test;

class TstRegistryCadastro : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    CadastroFrame *abrir(int tag)
    {
        st->form()->abrirJanela(tag);
        auto *f = qobject_cast<CadastroFrame *>(st->form()->janela(tag));
        if (f)
            f->setPassoProgressoMs(1);
        return f;
    }
    void fechar(int tag)
    {
        st->form()->FechaJanelas(tag);
        deixarRodar();
    }
    QLineEdit *descricao(CadastroFrame *f)
    {
        return qobject_cast<QLineEdit *>(f->editor(f->descricao().descricao()));
    }
    static bool quatroHabilitados(CadastroFrame *f)
    {
        return f->btnIncluir()->isEnabled() && f->btnAlterar()->isEnabled() && f->btnExcluir()->isEnabled()
               && f->btnConsultar()->isEnabled();
    }
    static bool quatroDesabilitados(CadastroFrame *f)
    {
        return !f->btnIncluir()->isEnabled() && !f->btnAlterar()->isEnabled() && !f->btnExcluir()->isEnabled()
               && !f->btnConsultar()->isEnabled();
    }
    // A row of a catalogue as another station would have written it.
    bool inserir(const DescricaoCadastro &d, const char *descricao, const char *status)
    {
        QString erro, colunas, valores;
        for (auto it = d.novosValores.cbegin(); it != d.novosValores.cend(); ++it) {
            colunas += QStringLiteral(", ") + it.key();
            valores += QStringLiteral(", ") + it.value().toString();
        }
        const bool ok = st->database().exec(
            QStringLiteral("INSERT INTO %1 (%2, CD_STATUS_%3, CD_USU_CAD_%3, TS_CADASTRO_%3, CD_USU_ULT_ATU_%3, TS_ULT_ATU_%3%6) "
                           "VALUES ('%4', '%5', 1, NOW(), 1, NOW()%7)")
                .arg(d.tabela, d.descricao(), d.codigo, QString::fromUtf8(descricao), QString::fromUtf8(status), colunas,
                     valores),
            &erro);
        if (!ok)
            qWarning() << erro;
        return ok;
    }
    QStringList descricoes(CadastroFrame *f)
    {
        QStringList r;
        for (int i = 0; i < f->linhas(); ++i)
            r << f->valor(i, f->descricao().descricao());
        return r;
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("registry_cadastro"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        QVERIFY(st->start());
        VelmorMain::auxUsuario = 7;
        VelmorMain::auxGrupoUsu = 1;
    }

    void telas_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("extra");      // a further default of a new row: column=value
        for (const DescricaoCadastro &d : catalogos()) {
            QString extra;
            if (d.tag == 30)
                extra = QStringLiteral("CD_GUARITA_COR=6");
            if (d.tag == 31)
                extra = QStringLiteral("CD_GUARITA_FBV=22");
            QTest::newRow(qPrintable(d.tabela)) << d.tag << d.titulo << extra;
        }
    }

    // Include, alter and soft delete on every screen: both audit pairs, the screen's own
    // defaults, the row leaving the list while the count stays.
    void telas()
    {
        QFETCH(int, tag);
        QFETCH(QString, titulo);
        QFETCH(QString, extra);
        const DescricaoCadastro &d = *catalogo(tag);
        const QString t = d.tabela, c = d.codigo, ds = d.descricao();
        QVERIFY(st->database().exec(QStringLiteral("DELETE FROM %1").arg(t)));
        QVERIFY(inserir(d, "ZETA", "ATIVO"));
        QVERIFY(inserir(d, "OCULTO", "INATIVO"));
        CadastroFrame *f = abrir(tag);
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), titulo);
        // The first load reads every row; the inactive one never shows.
        QCOMPARE(descricoes(f), QStringList{"ZETA"});
        QCOMPARE(f->lbQtde()->text(), QStringLiteral("1"));
        QVERIFY(!f->pnCadastro()->isEnabled());

        f->btnIncluir()->click();
        QVERIFY(f->editando());
        QVERIFY(quatroDesabilitados(f));
        QVERIFY(f->btnCancelar()->isEnabled() && f->btnConfirma()->isEnabled());
        QVERIFY(descricao(f));
        QCOMPARE(descricao(f)->maxLength(), d.colunas.first().tamanho);
        descricao(f)->setText(QStringLiteral("ALFA"));
        if (tag == 48)
            qobject_cast<QComboBox *>(f->editor("IC_BAIXA_VIS_SAIDA_VTP"))->setCurrentText("N");
        f->btnConfirma()->click();
        QTRY_VERIFY(!f->editando());
        QVERIFY(quatroHabilitados(f));
        QCOMPARE(f->progresso()->value(), 0);
        const QString onde = QStringLiteral(" FROM %1 WHERE %2 = 'ALFA'").arg(t, ds);
        QCOMPARE(st->value(QStringLiteral("SELECT CONCAT(CD_STATUS_%1, '/', CD_USU_CAD_%1, '/', CD_USU_ULT_ATU_%1, '/', "
                                          "TS_CADASTRO_%1 IS NOT NULL, '/', TS_ULT_ATU_%1 IS NOT NULL)").arg(c) + onde),
                 QStringLiteral("ATIVO/7/7/1/1"));
        if (!extra.isEmpty())
            QCOMPARE(st->value(QStringLiteral("SELECT %1").arg(extra.section('=', 0, 0)) + onde), extra.section('=', 1));
        if (tag == 48)
            QCOMPARE(st->value("SELECT IC_BAIXA_VIS_SAIDA_VTP" + onde), QStringLiteral("N"));
        // The list is not reloaded after a write: the new row is still at the end.
        QCOMPARE(descricoes(f).last(), QStringLiteral("ALFA"));

        // Alter: the last-update pair moves to the operator who altered.
        VelmorMain::auxUsuario = 9;
        f->setLinhaAtual(f->linhas() - 1);
        f->btnAlterar()->click();
        QCOMPARE(descricao(f)->text(), QStringLiteral("ALFA"));
        descricao(f)->setText(QStringLiteral("ALFA 2"));
        f->btnConfirma()->click();
        QTRY_VERIFY(!f->editando());
        QCOMPARE(st->value(QStringLiteral("SELECT CONCAT(CD_USU_CAD_%1, '/', CD_USU_ULT_ATU_%1) FROM %2 WHERE %3 = 'ALFA 2'")
                               .arg(c, t, ds)),
                 QStringLiteral("7/9"));
        VelmorMain::auxUsuario = 7;

        // Cancel reloads in description order; then delete ALFA 2.
        f->btnCancelar()->click();
        QCOMPARE(descricoes(f), (QStringList{"ALFA 2", "ZETA"}));
        f->setLinhaAtual(0);
        Mensagens::clear();
        Mensagens::setAnswers({false});
        f->btnExcluir()->click();
        QCOMPARE(st->value(QStringLiteral("SELECT CD_STATUS_%1 FROM %2 WHERE %3 = 'ALFA 2'").arg(c, t, ds)), QStringLiteral("ATIVO"));
        Mensagens::setAnswers({true});
        f->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Você tem certeza que deseja excluir o registro?",
                                                      "Você tem certeza que deseja excluir o registro?",
                                                      "Exclusão relizada com sucesso!"}));
        QCOMPARE(st->value(QStringLiteral("SELECT CONCAT(CD_STATUS_%1, '/', CD_USU_ULT_ATU_%1) FROM %2 WHERE %3 = 'ALFA 2'")
                               .arg(c, t, ds)),
                 QStringLiteral("INATIVO/7"));
        QCOMPARE(descricoes(f), QStringList{"ZETA"});
        QCOMPARE(f->lbQtde()->text(), QStringLiteral("2"));
        fechar(tag);
    }

    // Consult: "*" stands for any run of characters, a quote is searched for literally, an
    // empty filter lists every active row in order, nothing found empties the list.
    void consulta_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QStringList>("achados");
        QTest::newRow("vazio") << "" << QStringList{"CUNHADO", "D'AVILA", "IRMAO", "TIO AVO"};
        QTest::newRow("trecho") << "AVI" << QStringList{"D'AVILA"};
        QTest::newRow("asterisco") << "T*VO" << QStringList{"TIO AVO"};
        QTest::newRow("aspas") << "D'A" << QStringList{"D'AVILA"};
        QTest::newRow("aspas que tentam fechar") << "' OR '1'='1" << QStringList{};
        QTest::newRow("inativo não aparece") << "PRIMO" << QStringList{};
    }
    void consulta()
    {
        QFETCH(QString, filtro);
        QFETCH(QStringList, achados);
        QVERIFY(st->database().exec("DELETE FROM PARENTESCO"));
        const DescricaoCadastro &d = *catalogo(28);
        for (const char *ds : {"TIO AVO", "IRMAO", "D''AVILA", "CUNHADO"})
            QVERIFY(inserir(d, ds, "ATIVO"));
        QVERIFY(inserir(d, "PRIMO", "INATIVO"));
        CadastroFrame *f = abrir(28);
        f->btnConsultar()->click();
        QVERIFY(f->pnConsulta()->isVisible());
        QVERIFY(quatroDesabilitados(f));
        f->filtro("DS_PARENTESCO_PRT")->setText(filtro);
        Mensagens::clear();
        f->btnExecutar()->click();
        QVERIFY(!f->pnConsulta()->isVisible());
        QCOMPARE(descricoes(f), achados);
        QCOMPARE(f->lbQtde()->text(), QString::number(achados.size()));
        QCOMPARE(Mensagens::recorded(),
                 achados.isEmpty() ? QStringList{"A pesquisa não retornou nenhum registro!"} : QStringList{});
        QVERIFY(quatroHabilitados(f));
        QCOMPARE(st->value("SELECT COUNT(*) FROM PARENTESCO"), QStringLiteral("5"));
        fechar(28);
    }

    // A list read in pages ends as the same rows, in the same order, with the same count and
    // messages as the list read whole; its first rows are there before the rest.
    void paginasComoLeituraInteira_data()
    {
        QTest::addColumn<bool>("ordemDaTabela");
        QTest::addColumn<QString>("filtro");     // empty: the load; otherwise a consult ("-": no text)
        QTest::addColumn<int>("primeira");
        QTest::newRow("carga na ordem da descrição") << false << "" << 2;
        QTest::newRow("consulta sem filtro") << false << "-" << 2;
        QTest::newRow("consulta com filtro") << false << "IR" << 1;
        QTest::newRow("consulta que nada acha") << false << "XYZ" << 2;
        QTest::newRow("consulta na ordem da chave") << true << "-" << 3;
        QTest::newRow("carga na ordem da chave (sem WHERE: inteira)") << true << "" << 2;
        QTest::newRow("primeira página só de inativos") << false << "-" << 1;
    }
    void paginasComoLeituraInteira()
    {
        QFETCH(bool, ordemDaTabela);
        QFETCH(QString, filtro);
        QFETCH(int, primeira);
        QVERIFY(st->database().exec("DELETE FROM PARENTESCO"));
        DescricaoCadastro d = *catalogo(28);
        d.ordemDaTabela = ordemDaTabela;
        // Ties, case and accents that the collation orders together, inactive rows first in
        // key order, more rows than a few pages.
        for (const char *ds : {"ZETA", "ALFA", "Árvore", "arvore", "IRMAO", "ARVORE", "IRMA", "BETA", "ALFA",
                               "irmão", "GAMA", "DELTA", "EPSILON", "ALFA", "ÔMEGA", "OMEGA", "TIO"})
            QVERIFY(inserir(d, ds, "ATIVO"));
        QVERIFY(st->database().exec("UPDATE PARENTESCO SET CD_STATUS_PRT = 'INATIVO' WHERE DS_PARENTESCO_PRT "
                                    "IN ('ZETA', 'ALFA', 'TIO')"));
        struct Lida {
            QList<QVariantMap> linhas;
            QString qtde;
            QStringList mensagens;
            int primeiras = 0;
        };
        auto ler = [&](bool paginas, Lida &r) {
            DescricaoCadastro desc = d;
            if (paginas)
                desc.paginasPor = QStringLiteral("ID_CODIGO_PRT");
            Mensagens::clear();
            auto *f = new CadastroFrame(desc);
            f->setPaginas(primeira, 2);
            f->iniciar();
            if (!filtro.isEmpty()) {
                f->btnConsultar()->click();
                f->filtro("DS_PARENTESCO_PRT")->setText(filtro == "-" ? QString() : filtro);
                f->btnExecutar()->click();
            }
            r.primeiras = f->linhas();
            QTRY_VERIFY_WITH_TIMEOUT(!f->lendo(), 5000);
            for (int i = 0; i < f->linhas(); ++i)
                r.linhas << f->linha(i);
            r.qtde = f->lbQtde()->text();
            r.mensagens = Mensagens::recorded();
            delete f;
        };
        Lida inteira, paginas;
        ler(false, inteira);
        ler(true, paginas);
        if (QTest::currentTestFailed())
            return;
        // The same rows; in the same order, where the order is defined: descriptions that the
        // collation takes as equal ("IRMAO", "irmão") may come either way.
        auto porChave = [](QList<QVariantMap> l) {
            std::sort(l.begin(), l.end(), [](const QVariantMap &a, const QVariantMap &b) {
                return a.value("ID_CODIGO_PRT").toInt() < b.value("ID_CODIGO_PRT").toInt();
            });
            return l;
        };
        auto ordem = [ordemDaTabela](const QList<QVariantMap> &l) {
            QStringList r;
            for (const QVariantMap &m : l) {
                QString t = ordemDaTabela ? m.value("ID_CODIGO_PRT").toString()
                                          : m.value("DS_PARENTESCO_PRT").toString().normalized(QString::NormalizationForm_D);
                t.remove(QRegularExpression("\\p{Mn}"));
                r << t.toCaseFolded();
            }
            return r;
        };
        QCOMPARE(porChave(paginas.linhas), porChave(inteira.linhas));
        QCOMPARE(ordem(paginas.linhas), ordem(inteira.linhas));
        QCOMPARE(paginas.qtde, inteira.qtde);
        QCOMPARE(paginas.mensagens, inteira.mensagens);
        const bool emPaginas = !(ordemDaTabela && filtro.isEmpty());
        if (emPaginas && inteira.linhas.size() > 3)
            QVERIFY2(paginas.primeiras < inteira.linhas.size(), qPrintable(QString::number(paginas.primeiras)));
    }

    // The four operations follow the group's rights row; a group without one sees none of
    // them but can still browse, cancel and leave.
    void direitos_data()
    {
        QTest::addColumn<QString>("linha");      // incluir,alterar,excluir,consultar; empty: no row
        QTest::addColumn<QList<bool>>("visiveis");
        QTest::newRow("sem linha") << "" << QList<bool>{false, false, false, false};
        QTest::newRow("tudo") << "True,TRUE,true,True" << QList<bool>{true, true, true, true};
        QTest::newRow("só consultar") << "False,False,False,True" << QList<bool>{false, false, false, true};
        QTest::newRow("incluir e excluir") << "True,False,true,False" << QList<bool>{true, false, true, false};
    }
    void direitos()
    {
        QFETCH(QString, linha);
        QFETCH(QList<bool>, visiveis);
        QVERIFY(st->database().exec("DELETE FROM GRUPO_USUARIO_PROG WHERE ID_CODIGO_GRU_GUP = 5"));
        if (!linha.isEmpty()) {
            const QStringList v = linha.split(',');
            QVERIFY(st->database().exec(
                QStringLiteral("INSERT INTO GRUPO_USUARIO_PROG (ID_CODIGO_PRO_GUP, ID_CODIGO_GRU_GUP, IC_PERMISSAO_GUP, "
                               "IC_INCLUIR_GUP, IC_ALTERAR_GUP, IC_EXCLUIR_GUP, IC_CONSULTAR_GUP, IC_LISTAR_GUP, "
                               "CD_USU_ULT_ATU_GUP, TS_ULT_ATU_GRU) SELECT ID_CODIGO_PRO, 5, 'True', '%1', '%2', "
                               "'%3', '%4', 'True', 1, NOW() FROM PROGRAMA WHERE CD_BOTAO_MENU_PRO = 'btnCores'")
                    .arg(v[0], v[1], v[2], v[3])));
        }
        VelmorMain::auxGrupoUsu = 5;
        CadastroFrame *f = abrir(30);
        VelmorMain::auxGrupoUsu = 1;
        QVERIFY(f);
        QCOMPARE((QList<bool>{!f->btnIncluir()->isHidden(), !f->btnAlterar()->isHidden(), !f->btnExcluir()->isHidden(),
                              !f->btnConsultar()->isHidden()}),
                 visiveis);
        for (QPushButton *b : {f->btnCancelar(), f->btnConfirma(), f->btnSaida(), f->btnAjuda(), f->btnEstilo()})
            QVERIFY(!b->isHidden() && b->isEnabled());
        f->btnCancelar()->click();
        QVERIFY(!f->editando());
        f->btnSaida()->click();
        deixarRodar();
        QVERIFY(!st->form()->janela(30));
    }

    // Confirma with nothing in edit, and a write the database refuses: the changes are
    // dropped, the operations stay disabled until "Cancelar".
    void confirmaSemEdicaoEFalha()
    {
        QVERIFY(st->database().exec("DELETE FROM AREAS_CONDOMINIO"));
        CadastroFrame *f = abrir(52);
        Mensagens::clear();
        f->btnConfirma()->click();
        f->btnConsultar()->click();
        f->btnConfirma()->click();
        f->btnCancelarConsulta()->click();
        f->btnAlterar()->click();
        f->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Não existe Registros em modo Edição", "Não existe Registros em modo Edição",
                                                      "Não existe Registros para serem alterados",
                                                      "Não existe Registros para serem Excluídos"}));

        f->btnIncluir()->click();
        // Longer than the column: the strict server refuses the row.
        descricao(f)->setMaxLength(32767);
        descricao(f)->setText(QString(101, QLatin1Char('X')));
        Mensagens::clear();
        f->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Erro Atualização, tente novamente!"});
        QCOMPARE(f->linhas(), 0);
        QVERIFY(f->editando());
        QVERIFY(quatroDesabilitados(f));
        QCOMPARE(st->value("SELECT COUNT(*) FROM AREAS_CONDOMINIO"), QStringLiteral("0"));
        Mensagens::clear();
        f->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Não existe Registros em modo Edição"});
        f->btnCancelar()->click();
        QVERIFY(quatroHabilitados(f));
        QVERIFY(!f->editando());
        fechar(52);
    }

    // Visitor types: "Consultar" puts the caret in the filter field.
    void tipoVisitanteFocaFiltro()
    {
        CadastroFrame *f = abrir(48);
        f->activateWindow();
        f->btnConsultar()->click();
        QTRY_VERIFY(f->filtro("DS_TIPOS_VISITA_VTP")->hasFocus());
        f->btnCancelarConsulta()->click();
        QVERIFY(quatroHabilitados(f));
        fechar(48);
    }

    void cleanupTestCase() { st.reset(); }
};

QTEST_MAIN(TstRegistryCadastro)
#include "tst_registry_cadastro.moc"

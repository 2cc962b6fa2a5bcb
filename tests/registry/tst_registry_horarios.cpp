// Schedules, schedule groups and their equipment links, driven offscreen on the private
// database; the real rules engine then decides accesses by the windows entered here.
#include "RegrasTeste.h"
#include "TelaTeste.h"

#include "GravaLog.h"
#include "Json.h"
#include "NucleoRegras.h"
#include "TCadGrupoHorarioEquipamentos.h"
#include "TCadHorarios.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

using namespace velmor;
using namespace velmor::test;

namespace {
const QString kSegunda = QStringLiteral("06/01/2025");   // a Monday
const QString kTerca = QStringLiteral("07/01/2025");
} // namespace

class TstRegistryHorarios : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    std::unique_ptr<BarramentoTeste> m_bus;
    std::unique_ptr<regras::NucleoRegras> m_nucleo;
    std::unique_ptr<DriverTeste> m_driver;
    quint16 m_portaRegras = 0;

    template <class T> T *abrir(int tag) { return abrirTela<T>(*st, tag); }
    void fechar(int tag) { fecharTela(*st, tag); }
    bool sql(const QString &s)
    {
        QString erro;
        const bool ok = executarLeniente(st->database(), {s}, &erro);
        if (!ok)
            qWarning() << erro;
        return ok;
    }
    QString valor(const QString &s) { return st->value(s); }

    // A schedule typed into the grid; the messages it got.
    QStringList novoHorario(TCadHorarios *h, const QString &ds, const QString &ini, const QString &fim,
                            const QStringList &diasTrue)
    {
        Mensagens::clear();
        h->btnIncluir()->click();
        h->setTextoEditor("DS_HORARIO_HOR", ds);
        qobject_cast<QLineEdit *>(h->editor("HR_INICIO_HOR"))->setText(ini);
        qobject_cast<QLineEdit *>(h->editor("HR_FIM_HOR"))->setText(fim);
        for (const QString &d : diasTrue)
            h->setTextoEditor(d, "True");
        h->btnConfirma()->click();
        return Mensagens::recorded();
    }
    QStringList textos(QTableWidget *t, int coluna)
    {
        QStringList r;
        for (int i = 0; i < t->rowCount(); ++i)
            r << t->item(i, coluna)->text();
        return r;
    }
    // The critique the rules engine gives person 13's credential at equipment 905.
    QString decidir(const QString &data, const QString &hora)
    {
        sql("UPDATE PESSOA SET IC_NIVEL_ACES1_PES = 'A', IC_NIVEL_ACES2_PES = 'A', IC_NIVEL_ACES3_PES = 'A' "
            "WHERE ID_CODIGO_PES = 13");
        m_bus->limpar();
        m_driver->enviar(Json_0001("0", "13", "905", "24", "000024", data, hora, "1", "OK", QString(), QString()));
        const QString m = m_bus->proxima(QStringLiteral("0002"), 10000);
        return Pega_Execucao(QString(), m, QStringLiteral("cd_critica"));
    }

private slots:
    void initTestCase()
    {
        AppLog::resetForTests();
        AppLog::setPopupLauncher([](const QString &, const QStringList &) { return true; });
        AppLog::start();
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("registry_horarios"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        m_bus = std::make_unique<BarramentoTeste>();
        m_portaRegras = portaLivre();
        QString erro;
        QVERIFY2(criarCenario(st->database(), m_bus->porta(), m_portaRegras, &erro), qPrintable(erro));
        QVERIFY(st->start());
        VelmorMain::auxUsuario = 1;
        VelmorMain::auxGrupoUsu = 1;
    }
    void cleanupTestCase()
    {
        m_driver.reset();
        m_nucleo.reset();
        m_bus.reset();
        st.reset();
    }
    void init() { Mensagens::clear(); }

    // ---- Schedules ----

    void horasDigitadas_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("manha") << "09:00" << "11:00" << true;
        QTest::newRow("fim antes do inicio") << "18:00" << "08:00" << true;
        QTest::newRow("extremos") << "00:00" << "23:59" << true;
        QTest::newRow("hora 24") << "24:00" << "10:00" << false;
        QTest::newRow("minuto 60") << "10:00" << "10:60" << false;
        QTest::newRow("incompleta") << "9:" << "10:00" << false;
    }
    void horasDigitadas()
    {
        QFETCH(QString, ini);
        QFETCH(QString, fim);
        QFETCH(bool, aceito);
        auto *h = abrir<TCadHorarios>(13);
        QVERIFY(h);
        const QString ds = QStringLiteral("H %1 %2").arg(ini, fim);
        const QStringList msgs = novoHorario(h, ds, ini, fim, {"IC_SEG_HOR"});
        // The operation buttons stay enabled while including.
        if (aceito) {
            QVERIFY2(msgs.isEmpty(), qPrintable(msgs.join('|')));
            QCOMPARE(valor(QStringLiteral("SELECT CONCAT(DATE_FORMAT(HR_INICIO_HOR, '%Y-%m-%d %H:%i'), '/', "
                                          "DATE_FORMAT(HR_FIM_HOR, '%Y-%m-%d %H:%i'), '/', IC_SEG_HOR, IC_TER_HOR, "
                                          "'/', CD_STATUS_HOR) FROM HORARIOS WHERE DS_HORARIO_HOR = '%1'").arg(ds)),
                     QStringLiteral("1899-12-30 %1/1899-12-30 %2/TrueFalse/ATIVO").arg(ini, fim));
            // Read back through the driver as typed.
            QTRY_VERIFY(!h->editando());
            h->btnCancelar()->click();
            const int r = linhaCom(h, "DS_HORARIO_HOR", ds);
            QVERIFY(r >= 0);
            QCOMPARE(h->grade()->model()->index(r, 1).data().toString(), ini);
            QCOMPARE(h->grade()->model()->index(r, 2).data().toString(), fim);
            // The weekdays show as check boxes, never as "True"/"False".
            const QModelIndex seg = h->grade()->model()->index(r, 3), ter = h->grade()->model()->index(r, 4);
            QCOMPARE(seg.data().toString(), QString());
            QCOMPARE(seg.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
            QCOMPARE(ter.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            // Columns as wide as their heading and texts (none cut), never wider than the view.
            for (int c = 0; c < 5; ++c)
                QVERIFY(h->grade()->columnWidth(c) >= h->grade()->horizontalHeader()->sectionSizeHint(c));
            QVERIFY(h->grade()->columnWidth(0) >= h->grade()->fontMetrics().horizontalAdvance(ds));
            QVERIFY(h->grade()->columnWidth(0) <= h->grade()->viewport()->width());
        } else {
            QCOMPARE(msgs, QStringList{"Hora Inválida! Informe hh:mm, de 00:00 a 23:59."});
            QVERIFY(h->pendente());
            QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM HORARIOS WHERE DS_HORARIO_HOR = '%1'").arg(ds)),
                     QStringLiteral("0"));
        }
        fechar(13);
    }

    // Only the older link table holds a schedule back.
    void horarioExcluido_data()
    {
        QTest::addColumn<QString>("ligacao");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<QString>("resta");
        QTest::newRow("ligado na tabela antiga")
            << "INSERT INTO GRUPO_HORARIOS_HORARIOS (ID_CODIGO_GRH_GHH, ID_CODIGO_HOR_GHH, CD_STATUS_GHH) VALUES (901, %1, 'ATIVO')"
            << QStringList{"Exclusão não permitida existem 1 Grupos de Horários cadastrados com este Horário!"} << "1";
        QTest::newRow("ligacao antiga inativa")
            << "INSERT INTO GRUPO_HORARIOS_HORARIOS (ID_CODIGO_GRH_GHH, ID_CODIGO_HOR_GHH, CD_STATUS_GHH) VALUES (901, %1, 'INATIVO')"
            << QStringList{"Você tem certeza que deseja excluir o registro?"} << "0";
        QTest::newRow("so em equipamento")
            << "INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, CD_STATUS_GEH) "
               "VALUES (901, %1, 'ATIVO')"
            << QStringList{"Você tem certeza que deseja excluir o registro?"} << "0";
    }
    void horarioExcluido()
    {
        QFETCH(QString, ligacao);
        QFETCH(QStringList, mensagens);
        QFETCH(QString, resta);
        auto *h = abrir<TCadHorarios>(13);
        QVERIFY(novoHorario(h, "APAGAR", "10:00", "11:00", {}).isEmpty());
        const QString id = valor("SELECT MAX(ID_CODIGO_HOR) FROM HORARIOS");
        QVERIFY(sql(ligacao.arg(id)));
        QTRY_VERIFY(!h->editando());
        h->btnCancelar()->click();
        h->setLinhaAtual(linhaCom(h, "ID_CODIGO_HOR", id));
        Mensagens::clear();
        h->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), mensagens);
        QCOMPARE(valor("SELECT COUNT(*) FROM HORARIOS WHERE ID_CODIGO_HOR = " + id), resta);
        sql("DELETE FROM GRUPO_HORARIOS_HORARIOS");
        sql("DELETE FROM GRUPO_HORARIO_EQUIPAMENTO_HORARIOS WHERE ID_CODIGO_HOR_GEH = " + id);
        fechar(13);
    }

    // ---- Schedule groups ----

    void grupoHorarioExcluido()
    {
        auto *g = abrir<TCadGrupoHorarios>(14);
        QVERIFY(g);
        // Group 1 is refused before the question.
        g->setLinhaAtual(linhaCom(g, "ID_CODIGO_GRH", "1"));
        g->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Não é permitida a exclusão do Grupo de Horário 1 Livre!"});
        QCOMPARE(valor("SELECT CD_STATUS_GRH FROM GRUPO_HORARIOS WHERE ID_CODIGO_GRH = 1"), QStringLiteral("ATIVO"));

        // A new group with a link and a person: the links go first, the people stay.
        g->btnIncluir()->click();
        QVERIFY(g->btnIncluir()->isEnabled());
        g->setTextoEditor("DS_GRUPO_HORARIO_GRH", "TEMPORARIO");
        g->btnConfirma()->click();
        const QString id = valor("SELECT ID_CODIGO_GRH FROM GRUPO_HORARIOS WHERE DS_GRUPO_HORARIO_GRH = 'TEMPORARIO'");
        QCOMPARE(valor("SELECT CONCAT(IC_VISITANTE_GRH, CD_STATUS_GRH) FROM GRUPO_HORARIOS WHERE ID_CODIGO_GRH = " + id),
                 QStringLiteral("NATIVO"));
        QVERIFY(sql("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, CD_STATUS_GHE) VALUES "
                    "(" + id + ", 905, 'ATIVO'), (" + id + ", 901, 'ATIVO')"));
        QVERIFY(sql("UPDATE PESSOA SET ID_CODIGO_GRH_PES = " + id + " WHERE ID_CODIGO_PES = 14"));
        QTRY_VERIFY(!g->editando());
        g->setLinhaAtual(linhaCom(g, "ID_CODIGO_GRH", id));
        Mensagens::clear();
        g->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Você tem certeza que deseja excluir o registro?",
                                                     "Exclusão relizada com sucesso!"}));
        QCOMPARE(valor("SELECT CD_STATUS_GRH FROM GRUPO_HORARIOS WHERE ID_CODIGO_GRH = " + id), QStringLiteral("INATIVO"));
        QCOMPARE(valor("SELECT COUNT(*) FROM GRUPO_HORARIO_EQUIPAMENTOS WHERE CD_STATUS_GHE = 'ATIVO' AND "
                       "ID_CODIGO_GRH_GHE = " + id),
                 QStringLiteral("0"));
        QCOMPARE(linhaCom(g, "ID_CODIGO_GRH", id), -1);
        fechar(14);
    }

    // ---- Links of group and equipment, and the rules engine deciding by them ----

    void ligacoesEDecisao()
    {
        // The rules engine on its bus and its rules server.
        regras::IntervalosRegras intervalos;
        intervalos.conexaoMonitorMs = 100;
        intervalos.primeiraDistribuicaoMs = 3600 * 1000;
        m_nucleo = std::make_unique<regras::NucleoRegras>(st->database().db(), nullptr, intervalos);
        m_nucleo->setEnderecoEscuta(QHostAddress::LocalHost);
        m_nucleo->iniciar();
        QVERIFY(m_nucleo->servidorAberto());
        QVERIFY(m_bus->esperarCliente());
        m_driver = std::make_unique<DriverTeste>();
        QVERIFY(m_driver->conectar(m_portaRegras));

        // Person 13 moves to a new group that has no window anywhere yet.
        auto *g = abrir<TCadGrupoHorarios>(14);
        g->btnIncluir()->click();
        g->setTextoEditor("DS_GRUPO_HORARIO_GRH", "PORTEIROS");
        g->btnConfirma()->click();
        QTRY_VERIFY(!g->editando());
        fechar(14);
        const int grupo = valor("SELECT ID_CODIGO_GRH FROM GRUPO_HORARIOS WHERE DS_GRUPO_HORARIO_GRH = 'PORTEIROS'").toInt();
        QVERIFY(sql(QStringLiteral("UPDATE PESSOA SET ID_CODIGO_GRH_PES = %1 WHERE ID_CODIGO_PES = 13").arg(grupo)));
        QCOMPARE(decidir(kSegunda, "10:00:00"), QStringLiteral("FH"));

        auto *h = abrir<TCadHorarios>(13);
        QVERIFY(novoHorario(h, "PORTEIROS SEG", "09:00", "11:00", {"IC_SEG_HOR"}).isEmpty());
        const QString horario = valor("SELECT ID_CODIGO_HOR FROM HORARIOS WHERE DS_HORARIO_HOR = 'PORTEIROS SEG'");
        QTRY_VERIFY(!h->editando());
        fechar(13);
        QVERIFY(sql("UPDATE HORARIOS SET CD_STATUS_HOR = 'INATIVO' WHERE DS_HORARIO_HOR = 'H 00:00 23:59'"));
        const QString inativo = valor("SELECT ID_CODIGO_HOR FROM HORARIOS WHERE DS_HORARIO_HOR = 'H 00:00 23:59'");

        auto *e = abrir<TCadGrupoHorarioEquipamentos>(21);
        QVERIFY(e);
        e->btnIncluir()->click();
        QVERIFY(!e->btnAdicionar()->isHidden());
        e->escolherGrupo(grupo, "PORTEIROS");
        QCOMPARE(e->gradeLinks()->rowCount(), 0);
        e->escolherEquipamento(905, "PORTA SERVICO");
        // A new pair offers the active schedules only.
        QVERIFY(textos(e->gradeDisponiveis(), 0).contains(horario));
        QVERIFY(!textos(e->gradeDisponiveis(), 0).contains(inativo));
        QCOMPARE(e->gradeSelecionados()->rowCount(), 0);
        const int r = int(textos(e->gradeDisponiveis(), 0).indexOf(horario));
        e->gradeDisponiveis()->setCurrentCell(r, 0);
        e->btnAdicionar()->click();
        QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join('|')));
        // The first schedule made the link, which is now the current row.
        const int link = e->linkDoPar();
        QVERIFY(link > 0);
        QCOMPARE(e->gradeLinks()->item(e->gradeLinks()->currentRow(), 0)->text(), QString::number(link));
        QCOMPARE(textos(e->gradeSelecionados(), 1), QStringList{"PORTEIROS SEG"});
        // Attached once: it left the available list, where the inactive one now shows.
        QVERIFY(!textos(e->gradeDisponiveis(), 0).contains(horario));
        QVERIFY(textos(e->gradeDisponiveis(), 0).contains(inativo));

        // The rules engine decides by the window.
        QCOMPARE(decidir(kSegunda, "10:00:00"), QStringLiteral("OK"));
        QCOMPARE(decidir(kSegunda, "11:00:00"), QStringLiteral("OK"));
        QCOMPARE(decidir(kSegunda, "12:00:00"), QStringLiteral("FH"));
        QCOMPARE(decidir(kTerca, "10:00:00"), QStringLiteral("FH"));

        // The link cannot be retired while an active person is in the group.
        Mensagens::clear();
        e->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(),
                 QStringList{"Exclusão não permitida existem 1 Pessoas cadastradas neste Grupo de Horários!"});

        // The last schedule removed leaves the link, and the access is refused again.
        e->btnCancelar()->click();
        QVERIFY(e->btnAdicionar()->isHidden());
        e->escolherGrupo(grupo, "PORTEIROS");
        QCOMPARE(e->equipamento(), 905);
        e->btnAlterar()->click();
        QVERIFY(!e->btnRemover()->isHidden());
        Mensagens::clear();
        e->btnRemover()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Você tem certeza que deseja excluir o Horário do Grupo?"});
        QCOMPARE(e->gradeSelecionados()->rowCount(), 0);
        QVERIFY(!e->areaRegistro()->isEnabled());
        QCOMPARE(valor(QStringLiteral("SELECT CD_STATUS_GHE FROM GRUPO_HORARIO_EQUIPAMENTOS WHERE ID_CODIGO_GHE = %1").arg(link)),
                 QStringLiteral("ATIVO"));
        QCOMPARE(decidir(kSegunda, "10:00:00"), QStringLiteral("FH"));

        // Without the person the link and its schedules are retired together.
        QVERIFY(sql("UPDATE PESSOA SET ID_CODIGO_GRH_PES = 901 WHERE ID_CODIGO_PES = 13"));
        e->escolherGrupo(grupo, "PORTEIROS");
        e->btnIncluir()->click();
        e->btnAdicionar()->click();
        QCOMPARE(e->gradeSelecionados()->rowCount(), 1);
        Mensagens::clear();
        e->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Deseja excluir todo o Grupo de Horário Equipamentos?"});
        QCOMPARE(valor(QStringLiteral("SELECT CONCAT(L.CD_STATUS_GHE, '/', COUNT(S.ID_CODIGO_GEH)) FROM "
                                      "GRUPO_HORARIO_EQUIPAMENTOS L LEFT JOIN GRUPO_HORARIO_EQUIPAMENTO_HORARIOS S ON "
                                      "S.ID_CODIGO_GHE_GEH = L.ID_CODIGO_GHE AND S.CD_STATUS_GEH = 'ATIVO' WHERE "
                                      "L.ID_CODIGO_GHE = %1 GROUP BY L.CD_STATUS_GHE").arg(link)),
                 QStringLiteral("INATIVO/0"));
        QVERIFY(!textos(e->gradeLinks(), 0).contains(QString::number(link)));
        fechar(21);
    }

    // A write that fails half-way leaves nothing done: the group keeps its links, the link
    // keeps its schedules.
    void falhaNoMeioDesfazTudo()
    {
        QVERIFY(sql("INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH, IC_VISITANTE_GRH) "
                    "VALUES (950, 'TRAVADO', 'ATIVO', 'N')"));
        QVERIFY(sql("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, CD_STATUS_GHE) "
                    "VALUES (950, 950, 905, 'ATIVO')"));
        QVERIFY(sql("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, CD_STATUS_GEH) "
                    "VALUES (950, 901, 'ATIVO')"));
        const QString links = "SELECT CD_STATUS_GHE FROM GRUPO_HORARIO_EQUIPAMENTOS WHERE ID_CODIGO_GHE = 950";
        const QString horarios = "SELECT CD_STATUS_GEH FROM GRUPO_HORARIO_EQUIPAMENTO_HORARIOS WHERE ID_CODIGO_GHE_GEH = 950";

        // The group's own write fails after its links were set inactive.
        QVERIFY(sql("CREATE TRIGGER TRAVA_GRH BEFORE UPDATE ON GRUPO_HORARIOS FOR EACH ROW BEGIN IF OLD.ID_CODIGO_GRH = 950 "
                    "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'travado'; END IF; END"));
        auto *g = abrir<TCadGrupoHorarios>(14);
        g->setLinhaAtual(linhaCom(g, "ID_CODIGO_GRH", "950"));
        Mensagens::clear();
        g->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Você tem certeza que deseja excluir o registro?",
                                                     "Erro ao Excluir Registro."}));
        QCOMPARE(valor(links), QStringLiteral("ATIVO"));
        QCOMPARE(valor("SELECT CD_STATUS_GRH FROM GRUPO_HORARIOS WHERE ID_CODIGO_GRH = 950"), QStringLiteral("ATIVO"));
        fechar(14);
        QVERIFY(sql("DROP TRIGGER TRAVA_GRH"));

        // The link's write fails after its schedules were set inactive.
        QVERIFY(sql("CREATE TRIGGER TRAVA_GHE BEFORE UPDATE ON GRUPO_HORARIO_EQUIPAMENTOS FOR EACH ROW BEGIN IF "
                    "OLD.ID_CODIGO_GHE = 950 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'travado'; END IF; END"));
        auto *e = abrir<TCadGrupoHorarioEquipamentos>(21);
        e->escolherGrupo(950, "TRAVADO");
        QCOMPARE(e->equipamento(), 905);
        Mensagens::clear();
        e->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded().size(), 2);
        QVERIFY(Mensagens::recorded().last().startsWith("Erro Sql\r"));
        QCOMPARE(valor(horarios), QStringLiteral("ATIVO"));
        QCOMPARE(valor(links), QStringLiteral("ATIVO"));
        fechar(21);
        QVERIFY(sql("DROP TRIGGER TRAVA_GHE"));
    }

    void adicionarSemSelecao()
    {
        auto *e = abrir<TCadGrupoHorarioEquipamentos>(21);
        e->btnRefresh()->click();
        QVERIFY(e->gradeLinks()->rowCount() > 0);   // the scenario's links
        QVERIFY(e->grupo() > 0 && e->equipamento() > 0);   // the first link is the selection
        // With no link left, starting over selects nothing.
        sql("UPDATE GRUPO_HORARIO_EQUIPAMENTOS SET CD_STATUS_GHE = 'X' WHERE CD_STATUS_GHE = 'ATIVO'");
        e->btnRefresh()->click();
        QCOMPARE(e->grupo(), 0);
        e->btnIncluir()->click();
        Mensagens::clear();
        e->btnAdicionar()->click();
        e->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Escolher um Grupo de Horário e um Equipamento para associação!",
                                                     "Escolher um Grupo de Horário e um Equipamento para Exclusão!"}));
        sql("UPDATE GRUPO_HORARIO_EQUIPAMENTOS SET CD_STATUS_GHE = 'ATIVO' WHERE CD_STATUS_GHE = 'X'");
        fechar(21);
    }

    // Coming back to the window takes the link the list points at; an empty list, no current
    // row or a row without its cells changes nothing, and neither does a return while the
    // operator is choosing a pair of his own.
    void ativacaoTomaLinkAtual()
    {
        QVERIFY(sql("INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH, IC_VISITANTE_GRH) "
                    "VALUES (960, 'SEM LIGACAO', 'ATIVO', 'N')"));
        auto *e = abrir<TCadGrupoHorarioEquipamentos>(21);
        QTableWidget *links = e->gradeLinks();
        QVERIFY(links->rowCount() > 1);
        const QString ultimoLink = links->item(links->rowCount() - 1, 0)->text();
        auto ativar = [e] {
            QEvent ev(QEvent::WindowActivate);
            QCoreApplication::sendEvent(e, &ev);
        };
        auto selecao = [e] { return QStringLiteral("%1/%2/%3/%4").arg(e->grupo()).arg(e->equipamento()).arg(e->textoGrupo(), e->textoEquipamento()); };

        // Moved without a click (the keyboard): the activation takes the row.
        const int r = links->rowCount() - 1;
        links->setCurrentCell(r, 0);
        ativar();
        QCOMPARE(selecao(), QStringLiteral("%1/%2/%3/%4").arg(links->item(r, 3)->text(), links->item(r, 4)->text(),
                                                              links->item(r, 1)->text(), links->item(r, 2)->text()));
        QCOMPARE(e->linkDoPar(), ultimoLink.toInt());
        const QString tomada = selecao();
        links->setCurrentCell(-1, -1);
        ativar();
        QCOMPARE(selecao(), tomada);
        links->insertRow(links->rowCount());
        links->setCurrentCell(links->rowCount() - 1, 0);
        ativar();
        QCOMPARE(selecao(), tomada);

        // The operator's own pair, a group without links, stays through the activation.
        e->btnIncluir()->click();
        e->escolherGrupo(960, "SEM LIGACAO");
        QCOMPARE(links->rowCount(), 0);
        e->escolherEquipamento(905, "PORTA SERVICO");
        ativar();
        QCOMPARE(selecao(), QStringLiteral("960/905/SEM LIGACAO/PORTA SERVICO"));
        QVERIFY(e->gradeDisponiveis()->rowCount() > 0);

        // Browsing an empty list.
        e->btnCancelar()->click();
        QVERIFY(sql("UPDATE GRUPO_HORARIO_EQUIPAMENTOS SET CD_STATUS_GHE = 'X' WHERE CD_STATUS_GHE = 'ATIVO'"));
        e->btnRefresh()->click();
        QCOMPARE(links->rowCount(), 0);
        ativar();
        QCOMPARE(e->grupo(), 0);
        QVERIFY(sql("UPDATE GRUPO_HORARIO_EQUIPAMENTOS SET CD_STATUS_GHE = 'ATIVO' WHERE CD_STATUS_GHE = 'X'"));
        QVERIFY(Mensagens::recorded().isEmpty());
        fechar(21);
    }
};

QTEST_MAIN(TstRegistryHorarios)
#include "tst_registry_horarios.moc"

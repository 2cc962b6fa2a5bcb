#include "Distribuicao.h"

#include "Db.h"
#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "Json.h"
#include "LigacaoMonitor.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "Validacao.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

// ---- Distribution query ------------------------------------------------------------

DescricaoCadastro TConsulta_F_Distribuicao::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(24, QStringLiteral("btnDistribuicao"),
                                                QStringLiteral("Consulta de Dispositivos Pendentes"),
                                                QStringLiteral("Consulta de Distribuição"),
                                                QStringLiteral("DISTRIBUICAO_DISP_EQUIP"), QStringLiteral("DDE"));
    d.detalhe();
    auto ro = [](const char *c, const char *cab) {
        return ColunaCadastro::leitura(QString::fromLatin1(c), QString::fromUtf8(cab), false);
    };
    d.colunas = {ro("ID_CODIGO_PES", "Código"),        ro("NM_PESSOA_PES", "Nome Pessoa"),
                 ro("DS_TIPO_CODIGO_DPT", "Eqpto"),     ro("DS_EQUIPAMENTO_EQP", "Local Eqpto"),
                 ro("ID_CODIGO_DDE", "ID Distrib."),    ro("IC_EXCLUSAO_DDE", "IC Excl."),
                 ro("TS_EXCLUSAO_DDE", "Data Excl."),   ro("IC_INCLUSAO_DDE", "IC Incl."),
                 ro("TS_INCLUSAO_DDE", "Data Inc."),    ro("CD_STATUS_DDE", "Status Distr.")};
    d.filtroAtivos = false;
    d.consultarDesabilita = true;
    d.lotesPor = QStringLiteral("X.ID_CODIGO_DDE");
    return d;
}

TConsulta_F_Distribuicao::TConsulta_F_Distribuicao(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("Consulta_F_Distribuicao"));
    m_nome = new QLineEdit(pnConsulta());
    m_nome->setReadOnly(true);
    m_id = new QLineEdit(pnConsulta());
    m_status = new QComboBox(pnConsulta());
    m_status->addItems({QString(), QStringLiteral("ATIVO"), QStringLiteral("INATIVO")});
    m_status->setCurrentIndex(1);
    auto *btn = new QToolButton(pnConsulta());
    btn->setText(QStringLiteral("..."));
    auto *h = new QHBoxLayout;
    h->addWidget(m_nome);
    h->addWidget(btn);
    formConsulta()->addRow(QStringLiteral("Nome :"), h);
    formConsulta()->addRow(QString(), m_id);
    formConsulta()->addRow(QStringLiteral("Status :"), m_status);
    connect(btn, &QToolButton::clicked, this, [this] {
        VelmorMain::auxDeBotao = QStringLiteral("S");
        if (LV(30, QStringLiteral("NM_PESSOA_PES"),
               QStringLiteral("Select NM_PESSOA_PES AS Nome, ID_CODIGO_PES AS Codigo FROM PESSOA WHERE CD_STATUS_PES = "
                              "\"ATIVO\""),
               QString(), VelmorMain::auxDeBotao, QStringLiteral(" order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
            escolherPessoa(RET(2).toLongLong(), RET(1));
    });
    iniciar();
}

bool TConsulta_F_Distribuicao::carregarDados() { return carregarDistribuicao(0, QString()); }

bool TConsulta_F_Distribuicao::carregarDistribuicao(qlonglong pessoa, const QString &status)
{
    // The list is read in pages in the order of the distribution key: without a person, the
    // distribution rows lead the join so that each page is a range of that key, not a sort of
    // the whole join; a person's few rows are found from the person.
    QString sql = QStringLiteral("SELECT ") + (pessoa > 0 ? QString() : QStringLiteral("STRAIGHT_JOIN "));
    sql += QStringLiteral(
        "P.ID_CODIGO_PES, P.NM_PESSOA_PES, T.DS_TIPO_CODIGO_DPT, E.DS_EQUIPAMENTO_EQP, X.ID_CODIGO_DDE, "
        "X.IC_EXCLUSAO_DDE, X.TS_EXCLUSAO_DDE, X.IC_INCLUSAO_DDE, X.TS_INCLUSAO_DDE, X.CD_STATUS_DDE, X.IC_EM_ROTA_DDE "
        "FROM DISTRIBUICAO_DISP_EQUIP X "
        "JOIN DISPOSITIVOS D ON D.ID_CODIGO_DSP = X.ID_CODIGO_DSP_DDE AND D.CD_STATUS_DSP = \"ATIVO\" "
        "JOIN PESSOA P ON P.ID_CODIGO_PES = D.ID_CODIGO_PES_DSP AND P.CD_STATUS_PES = \"ATIVO\" "
        "JOIN DISPOSITIVO_TIPOS T ON T.ID_CODIGO_DPT = D.ID_CODIGO_DPT_DSP AND T.CD_STATUS_DPT = \"ATIVO\" "
        "JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = X.ID_CODIGO_EQP_DDE AND E.CD_STATUS_EQP = \"ATIVO\" WHERE 1 = 1");
    QVariantList valores;
    if (pessoa > 0) {
        sql += QStringLiteral(" AND P.ID_CODIGO_PES = ?");
        valores << pessoa;
    }
    if (!status.isEmpty()) {
        sql += QStringLiteral(" AND X.CD_STATUS_DDE = ?");
        valores << status;
    }
    if (!carregar(sql, valores)) {
        ShowMessage(QStringLiteral("Erro Sql \r") + sql);
        return false;
    }
    return true;
}

void TConsulta_F_Distribuicao::escolherPessoa(qlonglong id, const QString &nome)
{
    m_id->setText(QString::number(id));
    m_nome->setText(nome);
}

void TConsulta_F_Distribuicao::Executar()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    carregarDistribuicao(SoNumero(m_id->text()).toLongLong(), m_status->currentText());
    pnConsulta()->hide();
    botoesHabilita(true);
    QApplication::restoreOverrideCursor();
}

void TConsulta_F_Distribuicao::Limpar()
{
    m_id->clear();
    m_nome->clear();
    m_status->setCurrentIndex(0);
}

void TConsulta_F_Distribuicao::Cancelar()
{
    pnConsulta()->hide();
    botoesHabilita(true);
    carregarDistribuicao(0, QString());
}

void TConsulta_F_Distribuicao::Alterar()
{
    // The list is read only: nothing can be put into edit.
    if (linhas() == 0) {
        ShowMessage(QStringLiteral("Não existe Registros para serem alterados"));
        return;
    }
    botoesHabilita(false);
}

// ---- Full reload requests ----------------------------------------------------------

TAtual_F_Equipamentos::Tempos &TAtual_F_Equipamentos::temposPadrao()
{
    static Tempos t;
    return t;
}

TAtual_F_Equipamentos::TAtual_F_Equipamentos(QWidget *parent)
    : CadastroFrame(22, QStringLiteral("btnCargas"), QStringLiteral("Atualização de Equipamentos"), parent),
      m_tempos(temposPadrao())
{
    setObjectName(QStringLiteral("Atual_F_Equipamentos"));
    auto *titulo = new QHBoxLayout;
    titulo->addWidget(new QLabel(QStringLiteral("ATUALIZAÇÃO DE EQUIPAMENTOS"), this), 1);
    m_operacao = new QLabel(QStringLiteral("OPERAÇÃO"), this);
    m_operacao->setObjectName(QStringLiteral("pnOperacao"));
    titulo->addWidget(m_operacao);
    conteudo()->addLayout(titulo);
    auto *scroll = new QScrollArea(this);
    m_area = new QWidget(scroll);
    m_area->setObjectName(QStringLiteral("sbEquipamentos"));
    scroll->setWidget(m_area);
    scroll->setWidgetResizable(false);
    auto *corpo = new QHBoxLayout;
    corpo->addWidget(scroll, 1);
    auto *legenda = new QVBoxLayout;
    const char *cores[][2] = {{"lime", "Aguardando Execução"}, {"yellow", "Executando"}, {"red", "Erro de Execução"},
                              {"white", "Sem configuração"}};
    for (const auto &c : cores) {
        auto *l = new QLabel(QString::fromUtf8(c[1]), this);
        l->setStyleSheet(QStringLiteral("border-left:12px solid %1;padding-left:4px;").arg(QLatin1String(c[0])));
        legenda->addWidget(l);
    }
    auto *refresh = new QPushButton(QStringLiteral("Refresh"), this);
    auto *executar = new QPushButton(QStringLiteral("Executar Cargas Pendentes"), this);
    legenda->addWidget(refresh);
    legenda->addWidget(executar);
    legenda->addStretch(1);
    m_monitor = new LigacaoMonitor(this, QStringLiteral("btnCargas"), m_tempos.religar);
    m_monitor->setCodigosDeTodos({QStringLiteral("0034")});
    legenda->addWidget(m_monitor->lampada());
    corpo->addLayout(legenda);
    conteudo()->addLayout(corpo, 1);
    connect(refresh, &QPushButton::clicked, this, [this] { atualizarLampadas(); });
    connect(executar, &QPushButton::clicked, this, [this] { executarCargas(); });
    connect(m_monitor, &LigacaoMonitor::mensagem, this, [this](const QString &codigo, const QString &) {
        if (codigo != QLatin1String("0034"))
            return;
        m_tmLampadas->stop();
        atualizarLampadas();
        m_tmLampadas->start();
    });

    m_tmLampadas = new QTimer(this);
    m_tmLampadas->setInterval(m_tempos.lampadas);
    connect(m_tmLampadas, &QTimer::timeout, this, [this] { atualizarLampadas(); });
    m_tmVigia = new QTimer(this);
    m_tmVigia->setInterval(m_tempos.primeiraVigia);
    connect(m_tmVigia, &QTimer::timeout, this, [this] {
        m_tmVigia->setInterval(m_tempos.vigia);
        vigiarEnderecos();
    });

    iniciar();
    montarLista();
    atualizarLampadas();
    m_area->setEnabled(false);
    m_monitor->iniciar();
    m_tmLampadas->start();
    m_tmVigia->start();
}

void TAtual_F_Equipamentos::montarLista()
{
    const QString sqlSeis = QStringLiteral(
        "SELECT E.ID_CODIGO_EQP FROM EQUIPAMENTOS E JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP AND "
        "T.CD_STATUS_EQT = \"ATIVO\" WHERE E.CD_STATUS_EQP = \"ATIVO\" AND E.IC_HABILITADO_EQP = \"True\" AND "
        "E.ID_CODIGO_EQT_EQP = 6");
    SqlQuery q(conexao());
    if (!q.exec(sqlSeis)) {
        ShowMessage(QStringLiteral("Sql Erro \r") + sqlSeis);
        return;
    }
    // Installations with Bravas controllers reload only those; others their terminals.
    const QString condicao = q.countRows() > 0 ? QStringLiteral("E.ID_CODIGO_EQT_EQP = 6")
                                               : QStringLiteral("T.ID_CODIGO_CTL_EQT IN (3, 4, 5, 7, 9, 10, 12)");
    const QString sql = QStringLiteral(
        "SELECT E.ID_CODIGO_EQP, E.DS_EQUIPAMENTO_EQP, E.CD_IP_EQP, E.CD_PORTA_EQP FROM EQUIPAMENTOS E JOIN "
        "EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP AND T.CD_STATUS_EQT = \"ATIVO\" WHERE "
        "E.CD_STATUS_EQP = \"ATIVO\" AND E.IC_HABILITADO_EQP = \"True\" AND ") + condicao +
                            QStringLiteral(" ORDER BY E.ID_CODIGO_EQP");
    if (!q.exec(sql)) {
        ShowMessage(QStringLiteral("Sql Erro \r") + sql);
        return;
    }
    int n = 0;
    while (q.next()) {
        ++n;
        const QString nn = TamCampo(QString::number(n), QStringLiteral("NUMBER"), 2);
        auto *celula = new QFrame(m_area);
        celula->setObjectName(QStringLiteral("Term") + nn);
        celula->setGeometry(5, 16 * (n - 1) + 3, 30, 15);
        auto *lamp = new QLabel(QString::number(n), celula);
        lamp->setObjectName(QStringLiteral("Shape") + nn);
        lamp->setGeometry(0, 0, 30, 15);
        lamp->setAlignment(Qt::AlignCenter);
        auto *cb = new QCheckBox(q.text(1), m_area);
        cb->setObjectName(QStringLiteral("lbTerm") + nn);
        cb->setGeometry(40, 16 * (n - 1) + 3, 160, 15);
        cb->setToolTip(q.text(2) + QStringLiteral(":") + q.text(3));
        m_ids << q.value(0).toLongLong();
        m_enderecos << q.text(2);
        m_caixas << cb;
        m_lampadas << lamp;
        m_estados << QString();
    }
    m_area->resize(210, 16 * n + 6);
}

void TAtual_F_Equipamentos::atualizarLampadas()
{
    const QString sql = QStringLiteral("SELECT TP_ATUALIZACAO_ATG FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = ? AND "
                                       "CD_STATUS_ATG = \"ATIVO\" ORDER BY ID_CODIGO_ATG");
    SqlQuery q(conexao());
    for (int i = 0; i < m_ids.size(); ++i) {
        if (!q.exec(sql, {m_ids.at(i)})) {
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
            return;
        }
        QString tp = q.next() ? q.text(0) : QString();
        const char *cor = tp == QLatin1String("S") ? "lime" : tp == QLatin1String("C") ? "yellow"
                        : tp == QLatin1String("N") ? "red" : "white";
        if (cor == QLatin1String("white"))
            tp.clear();
        m_estados[i] = tp;
        m_lampadas.at(i)->setStyleSheet(QStringLiteral("background:%1;border:1px solid gray;").arg(QLatin1String(cor)));
    }
}

void TAtual_F_Equipamentos::vigiarEnderecos()
{
    for (int e = 1; e <= VelmorMain::auxMainCountEqpto; ++e) {
        const QString ip = VelmorMain::auxOnLine_CD_IP_EQP.value(e);
        const bool vermelho = VelmorMain::auxOnLine_CD_COLOR_EQP.value(e).toInt() == 255;
        for (int i = 0; i < m_enderecos.size(); ++i)
            if (m_enderecos.at(i) == ip)
                m_caixas.at(i)->setEnabled(!vermelho);
    }
}

void TAtual_F_Equipamentos::Incluir()
{
    for (QCheckBox *c : std::as_const(m_caixas))
        c->setChecked(false);
    m_area->setEnabled(true);
    m_modo = QStringLiteral("I");
    m_operacao->setText(QStringLiteral("INCLUSÃO"));
}

void TAtual_F_Equipamentos::Excluir()
{
    m_area->setEnabled(true);
    m_modo = QStringLiteral("E");
    m_operacao->setText(QStringLiteral("EXCLUSÃO"));
}

void TAtual_F_Equipamentos::Confirma()
{
    if (!m_monitor->verde()
        && !AskYesNo(QStringLiteral("O programa Monitor não esta ativo no Monitor, continua a solicitação de Carga?")))
        return;
    QList<int> marcados;
    for (int i = 0; i < m_caixas.size(); ++i)
        if (m_caixas.at(i)->isChecked())
            marcados << i;
    if (marcados.isEmpty()) {
        ShowMessage(QStringLiteral("Não existe nenhum equipamento selecionado para Atualização!"));
        return;
    }
    if (m_modo == QLatin1String("E") && !AskYesNo(QStringLiteral("Você tem certeza que deseja executar as exclusões?")))
        return;
    TdmValidacoes v(conexao());
    v.auxUsuario = VelmorMain::auxUsuario;
    for (int i : std::as_const(marcados)) {
        v.Validacao_Atualizar_Equipamento(QStringLiteral("btnCargas"), QString::number(m_ids.at(i)), m_modo);
        atualizarLampadas();
        gravarSolicitacao(m_ids.at(i));
    }
    executarCargas();
    rodarProgresso();
    voltar();
}

void TAtual_F_Equipamentos::gravarSolicitacao(qlonglong equipamento)
{
    QString fecho;
    if (m_modo == QLatin1String("I"))
        fecho = QStringLiteral("C");
    else if (m_modo == QLatin1String("E"))
        fecho = QStringLiteral("E");
    else
        return;
    const QDateTime agora = QDateTime::currentDateTime();
    const QString fecha = QStringLiteral("UPDATE ATUALIZACAO_GERAL SET CD_STATUS_ATG = \"INATIVO\", TP_ATUALIZACAO_ATG = ?, "
                                         "CD_USU_ULT_ATU_ATG = ?, TS_ULT_ATU_ATG = ? WHERE ID_CODIGO_EQP_ATG = ? AND "
                                         "CD_STATUS_ATG = \"ATIVO\"");
    SqlQuery q(conexao());
    if (!q.exec(fecha, {fecho, VelmorMain::auxUsuario, agora, equipamento})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + fecha);
        return;
    }
    if (m_modo == QLatin1String("I")) {
        const QString insere = QStringLiteral(
            "INSERT INTO ATUALIZACAO_GERAL (ID_CODIGO_EQP_ATG, CD_STATUS_ATG, TP_ATUALIZACAO_ATG, NR_ATUALIZACAO_TIME_ATG, "
            "CD_USU_CAD_ATG, CD_USU_ULT_ATU_ATG, TS_CADASTRO_ATG, TS_ULT_ATU_ATG) VALUES (?, \"ATIVO\", \"S\", 0, ?, ?, ?, ?)");
        if (!q.exec(insere, {equipamento, VelmorMain::auxUsuario, VelmorMain::auxUsuario, agora, agora}))
            ShowMessage(QStringLiteral("Erro Sql\r") + insere);
    }
    atualizarLampadas();
}

void TAtual_F_Equipamentos::executarCargas()
{
    if (!m_monitor->verde()) {
        ShowMessage(QStringLiteral("Aviso: Sem conexão com Controlador Monitor!"));
        return;
    }
    if (!m_monitor->enviar(Json_0028(VelmorMain::auxEstacao, QStringLiteral("Executar carga Total"))))
        ShowMessage(QStringLiteral("Não foi possível enviar o aviso de Atualização de Dispositivo"));
}

void TAtual_F_Equipamentos::voltar()
{
    botoesHabilita(true);
    m_area->setEnabled(false);
    progresso()->setValue(0);
    m_operacao->setText(QStringLiteral("OPERAÇÃO"));
    for (QCheckBox *c : std::as_const(m_caixas))
        c->setChecked(false);
}

void TAtual_F_Equipamentos::Cancelar() { voltar(); }

void TAtual_F_Equipamentos::aoFechar()
{
    m_tmLampadas->stop();
    m_tmVigia->stop();
    m_monitor->parar();
}

VELMOR_REGISTRAR_JANELA(24, TConsulta_F_Distribuicao)
VELMOR_REGISTRAR_JANELA(22, TAtual_F_Equipamentos)

} // namespace velmor

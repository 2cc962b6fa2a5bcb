#include "TCadHorarios.h"

#include "Db.h"
#include "JanelaRegistro.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kInicio = QStringLiteral("HR_INICIO_HOR");
const QString kFim = QStringLiteral("HR_FIM_HOR");
const QDate kDiaZero(1899, 12, 30);
} // namespace

QDateTime TCadHorarios::horaDigitada(const QString &texto)
{
    static const QRegularExpression forma(QStringLiteral("^([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = forma.match(texto.trimmed());
    if (!m.hasMatch())
        return {};
    const int h = m.captured(1).toInt(), min = m.captured(2).toInt();
    if (h > 23 || min > 59)
        return {};
    return QDateTime(kDiaZero, QTime(h, min));
}

QString TCadHorarios::horaExibida(const QString &armazenada)
{
    const QDateTime dt = QDateTime::fromString(armazenada, Qt::ISODate);
    if (dt.isValid())
        return dt.time().toString(QStringLiteral("HH:mm"));
    for (const QString &forma : {QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss")}) {
        const QDateTime alt = QDateTime::fromString(armazenada, forma);
        if (alt.isValid())
            return alt.time().toString(QStringLiteral("HH:mm"));
    }
    return armazenada;
}

DescricaoCadastro TCadHorarios::descricaoTela()
{
    DescricaoCadastro d;
    d.tag = 13;
    d.botaoMenu = QStringLiteral("btnHorarios");
    d.titulo = QStringLiteral("Cadastro de Horários");
    d.tituloPainel = QStringLiteral("Horários");
    d.tabela = QStringLiteral("HORARIOS");
    d.codigo = QStringLiteral("HOR");
    ColunaCadastro ds{QStringLiteral("DS_HORARIO_HOR"), QStringLiteral("Descrição do Horário"), 40};
    ColunaCadastro ini{kInicio, QStringLiteral("Hr Ini"), 5};
    ColunaCadastro fim{kFim, QStringLiteral("Hr Fim"), 5};
    ini.exibir = fim.exibir = &TCadHorarios::horaExibida;
    d.colunas = {ds, ini, fim};
    const char *const dias[7][2] = {{"IC_SEG_HOR", "SEG"}, {"IC_TER_HOR", "TER"}, {"IC_QUA_HOR", "QUA"},
                                    {"IC_QUI_HOR", "QUI"}, {"IC_SEX_HOR", "SEX"}, {"IC_SAB_HOR", "SAB"},
                                    {"IC_DOM_HOR", "DOM"}};
    for (const auto &dia : dias) {
        d.colunas << ColunaCadastro{QString::fromLatin1(dia[0]), QString::fromLatin1(dia[1]), 5,
                                    {QStringLiteral("False"), QStringLiteral("True")}};
        d.novosValores.insert(QString::fromLatin1(dia[0]), QStringLiteral("False"));
    }
    d.filtros = {{QStringLiteral("Horário :"), ds.nome}};
    d.filtroAtivos = false;
    d.ordemDaTabela = true;
    d.cargaEscreveQtde = false;
    d.incluirSoNova = true;
    d.incluirDesabilita = false;
    d.alterarDesabilita = false;
    d.consultarDesabilita = false;
    d.cancelarConsultaNavega = false;
    return d;
}

TCadHorarios::TCadHorarios(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("CadHorarios"));
    iniciar();
}

void TCadHorarios::prepararHoras()
{
    for (const QString &c : {kInicio, kFim})
        if (auto *e = qobject_cast<QLineEdit *>(editor(c))) {
            const QString t = horaExibida(RegistroTabela::texto(linhaCorrente().value(c)));
            e->setInputMask(QStringLiteral("99:99;_"));
            e->setText(t);
        }
}

void TCadHorarios::Incluir()
{
    CadastroFrame::Incluir();
    prepararHoras();
    if (QWidget *w = editor(QStringLiteral("DS_HORARIO_HOR")))
        w->setFocus();
}

void TCadHorarios::Alterar()
{
    const bool jaPendente = pendente();
    CadastroFrame::Alterar();
    if (!jaPendente)
        prepararHoras();
}

bool TCadHorarios::conferir(const QVariantMap &l)
{
    for (const QString &c : {kInicio, kFim}) {
        if (!horaDigitada(RegistroTabela::texto(l.value(c))).isValid()) {
            ShowMessage(QStringLiteral("Hora Inválida! Informe hh:mm, de 00:00 a 23:59."));
            if (QWidget *w = editor(c))
                w->setFocus();
            return false;
        }
    }
    return true;
}

void TCadHorarios::antesDeGravar(QVariantMap &l)
{
    for (const QString &c : {kInicio, kFim})
        l.insert(c, horaDigitada(RegistroTabela::texto(l.value(c))));
}

void TCadHorarios::Excluir()
{
    // Only the older link table holds a schedule back; links to equipment that name a deleted
    // schedule are shown as not found and ignored by the rules engine.
    excluirDaTabela(QStringLiteral("SELECT ID_CODIGO_HOR_GHH FROM GRUPO_HORARIOS_HORARIOS WHERE ID_CODIGO_HOR_GHH = ? "
                                   "AND CD_STATUS_GHH = \"ATIVO\""),
                    QStringLiteral("Exclusão não permitida existem %1 Grupos de Horários cadastrados com este Horário!"));
}

DescricaoCadastro TCadGrupoHorarios::descricaoTela()
{
    DescricaoCadastro d;
    d.tag = 14;
    d.botaoMenu = QStringLiteral("btnGrupoHorarios");
    d.titulo = QStringLiteral("Cadastro de Grupo Horário");
    d.tituloPainel = QStringLiteral("Grupo de Horários");
    d.tabela = QStringLiteral("GRUPO_HORARIOS");
    d.codigo = QStringLiteral("GRH");
    d.colunas = {{QStringLiteral("DS_GRUPO_HORARIO_GRH"), QStringLiteral("Descrição do Grupo Horário"), 40},
                 {QStringLiteral("IC_VISITANTE_GRH"), QStringLiteral("Visitante"), 1, {QStringLiteral("S"), QStringLiteral("N")}}};
    d.novosValores.insert(QStringLiteral("IC_VISITANTE_GRH"), QStringLiteral("N"));
    d.filtros = {{QStringLiteral("Descrição :"), QStringLiteral("DS_GRUPO_HORARIO_GRH")}};
    d.ordemDaTabela = true;
    d.incluirDesabilita = false;
    d.cancelarConsultaNavega = false;
    return d;
}

TCadGrupoHorarios::TCadGrupoHorarios(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("CadGrupoHorarios"));
    auto *nota = new QPushButton(QStringLiteral("?"), this);
    nota->setObjectName(QStringLiteral("btnNotaVisitante"));
    nota->setMaximumWidth(24);
    nota->setToolTip(QStringLiteral("Visitante"));
    auto *l = new QHBoxLayout;
    l->addStretch(1);
    l->addWidget(nota);
    conteudo()->insertLayout(0, l);
    connect(nota, &QPushButton::clicked, this,
            [] { ShowMessage(QStringLiteral("É permitido apena um Grupo de horário para Visitantes!")); });
    iniciar();
}

void TCadGrupoHorarios::Excluir()
{
    if (linhas() == 0 || linhaAtual() < 0) {
        ShowMessage(QStringLiteral("Não existe Registros para serem Excluídos"));
        return;
    }
    const QVariant id = linhaCorrente().value(QStringLiteral("ID_CODIGO_GRH"));
    if (id.toInt() == 1) {
        ShowMessage(QStringLiteral("Não é permitida a exclusão do Grupo de Horário 1 Livre!"));
        return;
    }
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o registro?")))
        return;
    // The links and the group go together or not at all.
    const QSqlDatabase db = conexao();
    Db::begin(db);
    const QString links = QStringLiteral(
        "UPDATE GRUPO_HORARIO_EQUIPAMENTOS SET CD_STATUS_GHE = \"INATIVO\", TS_ULT_ATU_GHE = CURRENT_TIMESTAMP(), "
        "CD_USU_ULT_ATU_GHE = ? WHERE ID_CODIGO_GRH_GHE = ?");
    SqlQuery q(db);
    if (!q.exec(links, {VelmorMain::auxUsuario, id})) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Erro Sql \r") + links);
        return;
    }
    SqlQuery g(db);
    if (!g.exec(QStringLiteral("UPDATE GRUPO_HORARIOS SET CD_STATUS_GRH = \"INATIVO\", CD_USU_ULT_ATU_GRH = ?, "
                               "TS_ULT_ATU_GRH = ? WHERE ID_CODIGO_GRH = ?"),
                {VelmorMain::auxUsuario, QDateTime::currentDateTime(), id})
        || !Db::commit(db)) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Erro ao Excluir Registro."));
        return;
    }
    carregarDados();
    rodarProgresso();
    ShowMessage(QStringLiteral("Exclusão relizada com sucesso!"));
}

VELMOR_REGISTRAR_JANELA(13, TCadHorarios)
VELMOR_REGISTRAR_JANELA(14, TCadGrupoHorarios)

} // namespace velmor

#include "TCadUnidades.h"

#include "Db.h"
#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kOrdem = QStringLiteral(" ORDER BY CD_UNIDADE2_UNI, CAST(CD_UNIDADE1_UNI AS UNSIGNED), CD_UNIDADE3_UNI");
QString rotuloUnidade(int n)
{
    return parametro(QStringLiteral("DS_UNIDADE%1_PAR").arg(n));
}
} // namespace

DescricaoCadastro TCadUnidades::descricaoTela()
{
    DescricaoCadastro d;
    d.detalhe();
    d.tag = 12;
    d.botaoMenu = QStringLiteral("btnUnidades");
    d.titulo = QStringLiteral("Cadastro de Unidades");
    d.tituloPainel = QStringLiteral("Unidades");
    d.tabela = QStringLiteral("UNIDADES");
    d.codigo = QStringLiteral("UNI");
    ColunaCadastro id{QStringLiteral("ID_CODIGO_UNI"), QStringLiteral("Código"), 0};
    id.editavel = false;
    id.rotulo = QStringLiteral("ID Unidade :");
    auto col = [](const char *nome, const char *cab, int tam, const char *rot) {
        ColunaCadastro c{QString::fromLatin1(nome), QString::fromUtf8(cab), tam};
        c.rotulo = QString::fromUtf8(rot);
        return c;
    };
    d.colunas = {id,
                 col("CD_UNIDADE1_UNI", "Unidade 1", 10, "Unidade 1 :"),
                 col("CD_UNIDADE2_UNI", "Unidade 2", 10, "Unidade 2 :"),
                 col("CD_UNIDADE3_UNI", "Unidade 3", 10, "Unidade 3 :"),
                 col("QT_VAGAS_UNI", "Vagas", 5, "Qtd Vagas :"),
                 col("QT_VAGAS_OCUPADA_UNI", "Ocupadas", 5, "Vagas Usadas:"),
                 col("DS_POSICAO_VAGAS_UNI", "Posição da Vaga", 20, "Posição Vagas :"),
                 col("DS_ENDERECO_UNI", "Endereço", 150, "Endereço :")};
    d.colunaDescricao = QStringLiteral("CD_UNIDADE1_UNI");
    for (int i = 1; i <= 3; ++i)
        d.filtros << FiltroCadastro{QStringLiteral("Unidade %1 :").arg(i), QStringLiteral("CD_UNIDADE%1_UNI").arg(i)};
    d.filtros << FiltroCadastro{QStringLiteral("Posição Vagas :"), QStringLiteral("DS_POSICAO_VAGAS_UNI")};
    d.incluirSoNova = false;
    d.cargaEscreveQtde = false;
    d.cancelarConsultaNavega = true;
    d.executarNavega = true;
    d.msgFalhaGravacao = QStringLiteral("Erro ao Incluir novo Registro!");
    d.msgExclusaoOk.clear();
    d.msgFalhaExclusao = QStringLiteral("Erro ao Excluir Registro!");
    d.progressoNaExclusao = false;
    return d;
}

TCadUnidades::TCadUnidades(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("CadUnidades"));
    auto *tarefas = new QHBoxLayout;
    m_criar = new QPushButton(QStringLiteral("Criar Unidades"), this);
    m_reset = new QPushButton(QStringLiteral("Reset Vagas"), this);
    tarefas->addWidget(m_criar);
    tarefas->addWidget(m_reset);
    tarefas->addStretch(1);
    rodape()->addLayout(tarefas);

    m_lote = new QFrame(this);
    m_lote->setObjectName(QStringLiteral("pnCriarUnidades"));
    m_lote->setFrameShape(QFrame::Panel);
    m_lote->setAutoFillBackground(true);
    m_lote->setGeometry(204, 9, 571, 182 + 120);
    auto *ll = new QVBoxLayout(m_lote);
    ll->addWidget(new QLabel(QStringLiteral("Criação de Unidades em Lote"), m_lote));
    auto *f = new QFormLayout;
    const QList<QPair<const char *, QString>> campos = {
        {"edtInicioUnid", QStringLiteral("Início das Unidades  :")}, {"edtIntervaloUnid", QStringLiteral("Intervalo  Unidades :")},
        {"edtUnidPorAndar", QStringLiteral("Unidades Por Andar :")}, {"edtQtdeAndar", QStringLiteral("Quantidade Andar :")},
        {"edtDifProxAndar", QStringLiteral("Dif. Proximo Andar :")}, {"edtBloco", rotuloUnidade(2)},
        {"edtVagas", QStringLiteral("Vagas Veic. :")}};
    for (const auto &[nome, rotulo] : campos) {
        auto *e = new QLineEdit(m_lote);
        e->setObjectName(QString::fromLatin1(nome));
        f->addRow(rotulo, e);
        m_camposLote.insert(QString::fromLatin1(nome), e);
        if (QLatin1String(nome) == QLatin1String("edtBloco")) {
            e->setMaxLength(3);
            connect(e, &QLineEdit::textEdited, e, [e](const QString &t) { e->setText(t.toUpper()); });
        } else {
            connect(e, &QLineEdit::editingFinished, e, [e] { e->setText(SoNumero(e->text())); });
        }
    }
    ll->addLayout(f);
    auto *bl = new QHBoxLayout;
    m_gerar = new QPushButton(QStringLiteral("Gerar"), m_lote);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), m_lote);
    bl->addWidget(m_gerar);
    bl->addWidget(cancelar);
    ll->addLayout(bl);
    m_memo = new QPlainTextEdit(m_lote);
    m_memo->setObjectName(QStringLiteral("mmUnidade"));
    m_memo->setReadOnly(true);
    ll->addWidget(m_memo);
    m_lote->hide();

    connect(m_criar, &QPushButton::clicked, this, [this] {
        m_lote->setVisible(!m_lote->isVisible());
        m_lote->raise();
    });
    connect(cancelar, &QPushButton::clicked, m_lote, &QWidget::hide);
    connect(m_gerar, &QPushButton::clicked, this, &TCadUnidades::Gerar);
    connect(m_reset, &QPushButton::clicked, this, &TCadUnidades::ResetVagas);

    // Field exits of the parking counters.
    if (auto *vagas = qobject_cast<QLineEdit *>(editor(QStringLiteral("QT_VAGAS_UNI"))))
        connect(vagas, &QLineEdit::editingFinished, vagas, [vagas] {
            if (vagas->text().trimmed().isEmpty())
                vagas->setText(QStringLiteral("0"));
        });
    for (const char *c : {"QT_VAGAS_OCUPADA_UNI", "DS_POSICAO_VAGAS_UNI"})
        if (auto *e = qobject_cast<QLineEdit *>(editor(QString::fromLatin1(c))))
            connect(e, &QLineEdit::editingFinished, this, &TCadUnidades::saidaVagas);

    cabecalhos();
    iniciar();
}

QLineEdit *TCadUnidades::campoLote(const QString &nome) const { return m_camposLote.value(nome); }

void TCadUnidades::cabecalhos()
{
    QAbstractItemModel *modelo = grade()->model();
    for (int i = 1; i <= 3; ++i) {
        const QString r = rotuloUnidade(i).remove(QLatin1Char(':'));
        if (modelo && !r.isEmpty())
            modelo->setHeaderData(i, Qt::Horizontal, r);
    }
}

bool TCadUnidades::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        cabecalhos();
    return CadastroFrame::event(e);
}

void TCadUnidades::saidaVagas()
{
    auto *ocupadas = qobject_cast<QLineEdit *>(editor(QStringLiteral("QT_VAGAS_OCUPADA_UNI")));
    auto *posicao = qobject_cast<QLineEdit *>(editor(QStringLiteral("DS_POSICAO_VAGAS_UNI")));
    if (ocupadas->text().trimmed().isEmpty())
        ocupadas->setText(QStringLiteral("0"));
    else
        posicao->setText(QString(posicao->text()).remove(QLatin1Char(' ')));
}

QString TCadUnidades::sqlCarga() const
{
    return QStringLiteral("SELECT * FROM UNIDADES WHERE CD_STATUS_UNI = \"ATIVO\" "
                          "ORDER BY CD_UNIDADE2_UNI, CAST(CD_UNIDADE1_UNI AS UNSIGNED)");
}

QString TCadUnidades::sqlConsulta() const
{
    QString sql = QStringLiteral("SELECT * FROM UNIDADES ");
    for (const FiltroCadastro &f : descricao().filtros)
        sql += SqlForm(sql, f.coluna, filtro(f.coluna)->text(), QStringLiteral("LIKE"), QStringLiteral("="),
                       VelmorMain::auxBanco);
    sql += SqlForm(sql, QStringLiteral("CD_STATUS_UNI"), QStringLiteral("ATIVO"), QStringLiteral("CHAR"),
                   QStringLiteral("="), VelmorMain::auxBanco);
    return sql + kOrdem;
}

bool TCadUnidades::preencherNovo(QVariantMap &l)
{
    l.insert(QStringLiteral("QT_VAGAS_UNI"), 0);
    l.insert(QStringLiteral("QT_VAGAS_OCUPADA_UNI"), 0);
    return true;
}

bool TCadUnidades::podeExcluir(const QVariantMap &l)
{
    const int id = l.value(QStringLiteral("ID_CODIGO_UNI")).toInt();
    struct Guarda {
        QString sql, mensagem;
    };
    const Guarda guardas[] = {
        {QStringLiteral("SELECT COUNT(*) FROM PESSOA WHERE ID_CODIGO_UNI_PES = ? AND CD_STATUS_PES = \"ATIVO\""),
         QStringLiteral("Exclusão não permitida existem %1 Pessoas cadastradas nesta Unidade!")},
        {QStringLiteral("SELECT COUNT(*) FROM VISITANTE WHERE ID_CODIGO_UNI_VIS = ?"),
         QStringLiteral("Exclusão não permitida existem %1 Visitantes cadastrados nesta Unidade!")}};
    for (const Guarda &g : guardas) {
        SqlQuery q(conexao());
        if (!q.exec(g.sql, {id}) || !q.next()) {
            ShowMessage(QStringLiteral("Erro Sql \r") + g.sql);
            return false;
        }
        if (q.value(0).toInt() > 0) {
            ShowMessage(g.mensagem.arg(q.value(0).toInt()));
            return false;
        }
    }
    return true;
}

void TCadUnidades::Gerar()
{
    for (QLineEdit *e : std::as_const(m_camposLote))
        if (e->objectName() != QLatin1String("edtBloco"))
            e->setText(SoNumero(e->text()));
    for (QLineEdit *e : std::as_const(m_camposLote))
        if (e->text().trimmed().isEmpty()) {
            ShowMessage(QStringLiteral("Favor Preencher todos os campos!"));
            return;
        }
    auto n = [this](const char *nome) { return m_camposLote.value(QString::fromLatin1(nome))->text().toLongLong(); };
    const qlonglong inicio = n("edtInicioUnid"), passo = n("edtIntervaloUnid"), porAndar = n("edtUnidPorAndar"),
                    andares = n("edtQtdeAndar"), dif = n("edtDifProxAndar"), vagas = n("edtVagas");
    if (inicio == 0 || passo == 0 || porAndar == 0 || andares == 0 || dif == 0) {
        ShowMessage(QStringLiteral("Os únicos campos que podem ser Zero são os campos Vagas ou ") + rotuloUnidade(2)
                    + QStringLiteral("!"));
        return;
    }
    const QString bloco = m_camposLote.value(QStringLiteral("edtBloco"))->text();
    const QString sql = QStringLiteral(
        "INSERT INTO UNIDADES (CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI, CD_STATUS_UNI, QT_VAGAS_UNI, "
        "QT_VAGAS_OCUPADA_UNI, CD_USU_CAD_UNI, TS_CADASTRO_UNI, CD_USU_ULT_ATU_UNI, TS_ULT_ATU_UNI) "
        "VALUES (?, ?, \"\", \"ATIVO\", ?, 0, ?, NOW(), ?, NOW())");
    QSqlDatabase db = conexao();
    // One commit for the whole batch; a failing unit ends it and the ones before it stay.
    Db::begin(db);
    for (qlonglong f = 0; f < andares; ++f) {
        for (qlonglong k = 0; k < porAndar; ++k) {
            const QString codigo = QString::number(inicio + f * dif + k * passo);
            SqlQuery q(db);
            if (!q.exec(sql, {codigo, bloco, vagas, VelmorMain::auxUsuario, VelmorMain::auxUsuario})) {
                Db::commit(db);
                ShowMessage(QStringLiteral("Erro Sql\r") + sql);
                return;
            }
            m_memo->appendPlainText(QStringLiteral("Unid: %1 Bloco: %2").arg(codigo, bloco));
        }
    }
    if (!Db::commit(db)) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    }
}

void TCadUnidades::ResetVagas()
{
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja eftuar um RESET no Controle de Vagas?")))
        return;
    QSqlDatabase db = conexao();
    const QString passos[] = {
        QStringLiteral("UPDATE UNIDADES SET QT_VAGAS_OCUPADA_UNI = 0"),
        QStringLiteral("UPDATE DISPOSITIVOS SET IC_ULT_SENTIDO_VAGA_DSP = \"A\" WHERE CD_STATUS_DSP = \"ATIVO\""),
        QStringLiteral("INSERT INTO LOG_RESET_VAGA (CD_USU_CAD_LRV, TS_CADASTRO_LRV) VALUES (?, NOW())")};
    // All three or none; a failure is never reported as a reset.
    Db::begin(db);
    for (const QString &sql : passos) {
        SqlQuery q(db);
        const QVariantList valores = sql.startsWith(QLatin1String("INSERT")) ? QVariantList{VelmorMain::auxUsuario}
                                                                             : QVariantList{};
        if (!q.exec(sql, valores)) {
            Db::rollback(db);
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
            return;
        }
    }
    if (!Db::commit(db)) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Erro Sql\r") + passos[2]);
        return;
    }
    ShowMessage(QStringLiteral("Reset realizado com sucesso."));
}

VELMOR_REGISTRAR_JANELA(12, TCadUnidades)

} // namespace velmor

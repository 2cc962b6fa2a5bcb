/*
 * Three registration screens are built on CadastroFrame: active equipment types with the device
 * types they use, the device types themselves, and the table that pairs the two. Each class
 * describes its table and columns in a static descricaoTela(), passes that to the base
 * constructor, adds its own controls and calls iniciar() last. The pair screen has no typed
 * fields: lookup choices gather in m_escolha, lerCampos lays them over the row, conferir rejects
 * an existing pair and gravar writes it. Since a pair is identified by both of its ids, the old
 * pair is kept in m_original for the duration of an edit.
 */
#include "TiposEquipamento.h"

#include "Db.h"
#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

// ---- Equipment-type viewer ---------------------------------------------------------

DescricaoCadastro TCadTipoEquipamentos::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(17, QStringLiteral("btnTipoEqpto"),
                                                QStringLiteral("Cadastro de Tipo de Equipamento x Dispositivos"),
                                                QStringLiteral("Tipos de Equipamentos"), QStringLiteral("EQUIPAMENTO_TIPOS"),
                                                QStringLiteral("EQT"));
    // Column names are plain ASCII, but the headings carry accents, so they are decoded as UTF-8.
    // Read as Latin-1, the two bytes of the ç in "Descrição" would show as two separate
    // characters.
    auto ro = [](const char *c, const char *cab) {
        return ColunaCadastro::leitura(QString::fromLatin1(c), QString::fromUtf8(cab));
    };
    // AUXDS_CONTROLADOR_CTL is not a column of EQUIPAMENTO_TIPOS. It is the alias that sqlCarga()
    // gives its subquery, so the two names have to stay equal.
    d.colunas = {ro("ID_CODIGO_EQT", "ID"), ro("DS_TIPO_EQUIPAMENTO_EQT", "Descrição"),
                 ro("AUXDS_CONTROLADOR_CTL", "Controlador"), ro("CD_PAINEL_EQUIPAMENTO_EQT", "Painel Configuração :"),
                 ro("CD_STATUS_EQT", "Status"), ro("DS_FOTO_EQUIPAMENTO_EQT", "Foto :")};
    d.colunaDescricao = QStringLiteral("DS_TIPO_EQUIPAMENTO_EQT");
    d.filtros = {{QStringLiteral("Tipo de Equipamento :"), QStringLiteral("DS_TIPO_EQUIPAMENTO_EQT")}};
    d.cargaSoAtivos = true;
    return d;
}

// The device grid and the linhaMudou connection are in place before iniciar(), so a row change
// raised from there on finds a table to fill. Calling iniciar() from this constructor body also
// matters because virtual calls made during the base constructor would not reach the overrides of
// this class.
TCadTipoEquipamentos::TCadTipoEquipamentos(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("CadTipoEquipamentos"));
    conteudo()->addWidget(new QLabel(QStringLiteral("Dispositivos Utilizados"), this));
    m_dispositivos = new QTableWidget(0, 2, this);
    m_dispositivos->setObjectName(QStringLiteral("grdDispositivos"));
    m_dispositivos->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Tipo de Dispositivo")});
    m_dispositivos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dispositivos->horizontalHeader()->setStretchLastSection(true);
    conteudo()->addWidget(m_dispositivos);
    connect(this, &CadastroFrame::linhaMudou, this, [this] { carregarDispositivos(); });
    iniciar();
}

// An aggregate without GROUP BY yields exactly one row, so an equipment type stays in the list
// even when its controller is missing. With 0 or 2 matching controllers COUNT(*) differs from 1
// and the text falls back to 'Não Localizado'; with 1 match, MAX simply returns that one
// description.
QString TCadTipoEquipamentos::sqlCarga() const
{
    // The controller's description when exactly one row names the family.
    return QStringLiteral("SELECT T.*, (SELECT CASE WHEN COUNT(*) = 1 THEN MAX(C.DS_CONTROLADOR_CTL) ELSE 'Não Localizado' "
                          "END FROM CONTROLADORES C WHERE C.ID_CODIGO_CTL = T.ID_CODIGO_CTL_EQT) AS AUXDS_CONTROLADOR_CTL "
                          "FROM EQUIPAMENTO_TIPOS T WHERE T.CD_STATUS_EQT = \"ATIVO\" ORDER BY T.DS_TIPO_EQUIPAMENTO_EQT");
}

// Refills the lower grid with the device types paired to the current equipment type. The pairs
// come from the table that TCad_F_TpEqpto_TpDispos maintains, read here without a status test, so
// inactive device types are listed too.
void TCadTipoEquipamentos::carregarDispositivos()
{
    const QVariant tipo = linhaCorrente().value(QStringLiteral("ID_CODIGO_EQT"));
    if (tipo.isNull() || !tipo.isValid())
        return;
    // Emptied before the query runs, so a failed query leaves a blank grid rather than the devices
    // of the previously selected type.
    m_dispositivos->setRowCount(0);
    const QString sql = QStringLiteral(
        "SELECT P.ID_CODIGO_DPT_EDT, (SELECT CASE WHEN COUNT(*) = 1 THEN MAX(D.DS_TIPO_CODIGO_DPT) ELSE 'Não Localizado' END "
        "FROM DISPOSITIVO_TIPOS D WHERE D.ID_CODIGO_DPT = P.ID_CODIGO_DPT_EDT) FROM EQUIPAMENTO_DISPOSITIVO_TIPOS P "
        "WHERE P.ID_CODIGO_EQT_EDT = ? ORDER BY P.ID_CODIGO_DPT_EDT");
    SqlQuery q(conexao());
    if (!q.exec(sql, {tipo})) {
        ShowMessage(QStringLiteral("Sql Erro\r") + sql);
        return;
    }
    while (q.next()) {
        // The row count before the insertion is the index of the new last row: 0 for the first
        // device, 1 for the second. The table takes ownership of the items passed to setItem.
        const int r = m_dispositivos->rowCount();
        m_dispositivos->insertRow(r);
        m_dispositivos->setItem(r, 0, new QTableWidgetItem(q.text(0)));
        m_dispositivos->setItem(r, 1, new QTableWidgetItem(q.text(1)));
    }
}

// ---- Credential types --------------------------------------------------------------

DescricaoCadastro TCad_F_Tipo_Dispositivo::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(35, QStringLiteral("btnTipoDispositivo"),
                                                QStringLiteral("Cadastro Tipo de Dispositivos"),
                                                QStringLiteral("Tipo de Dispositivos"), QStringLiteral("DISPOSITIVO_TIPOS"),
                                                QStringLiteral("DPT"));
    // The value lists hold the exact codes stored in the table. Setting CD_STATUS_DPT to INATIVO
    // reaches beyond this screen: the type leaves the lookup in buscarTipo(), and its pairs drop
    // out of the joins in base().
    d.colunas = {{QStringLiteral("DS_TIPO_CODIGO_DPT"), QStringLiteral("Descrição do Tipo de Dispositivo"), 20},
                 {QStringLiteral("CD_STATUS_DPT"), QStringLiteral("Situação"), 10,
                  {QStringLiteral("ATIVO"), QStringLiteral("INATIVO")}},
                 {QStringLiteral("IC_ACEITA_PANICO_DPT"), QStringLiteral("Hab. Pânico"), 1,
                  {QStringLiteral("N"), QStringLiteral("S")}}};
    // Every type is listed and edited, inactive ones too.
    d.filtroAtivos = false;
    return d;
}

TCad_F_Tipo_Dispositivo::TCad_F_Tipo_Dispositivo(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("Cad_F_Tipo_Dispositivo"));
    auto *ajuda = new QToolButton(this);
    ajuda->setText(QStringLiteral("?"));
    conteudo()->addWidget(ajuda);
    connect(ajuda, &QToolButton::clicked, this,
            [] { ShowMessage(QStringLiteral("\"Habilitar Pânico\", Habilitado apenas para equipamentos ZK.")); });
    iniciar();
}

// ---- Accepted pairs ----------------------------------------------------------------

DescricaoCadastro TCad_F_TpEqpto_TpDispos::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(39, QStringLiteral("btnTpEqpTpDisp"),
                                                QStringLiteral("Cadastro Tipo de Equipamento X Tipo Dispositivo"),
                                                QStringLiteral("Tipo de Equipamento X Tipo Dispositivo"),
                                                QStringLiteral("EQUIPAMENTO_DISPOSITIVO_TIPOS"), QStringLiteral("EDT"));
    // The key column holds just the equipment half of the pair, and one equipment type can have
    // several rows. That is why gravar() addresses a row by both ids instead of by this key.
    d.chave = QStringLiteral("ID_CODIGO_EQT_EDT");
    auto ro = [](const char *c, const char *cab) {
        return ColunaCadastro::leitura(QString::fromLatin1(c), QString::fromUtf8(cab));
    };
    // The AUXDS_ names are aliases produced by base(), and escolherTipoEquipamento() and
    // escolherTipoDispositivo() fill the same names, so renaming one means changing it in all of
    // these places.
    d.colunas = {ro("AUXDS_TIPO_EQUIPAMENTO_EQT", "Tipo de Equipamento"), ro("ID_CODIGO_EQT_EDT", "ID"),
                 ro("AUXDS_TIPO_CODIGO_DPT", "Tipo de Dispositivo"), ro("ID_CODIGO_DPT_EDT", "ID")};
    d.colunaDescricao = QStringLiteral("AUXDS_TIPO_EQUIPAMENTO_EQT");
    // The pair table is handled without a status of its own; whether a pair is shown depends on
    // the status of the two types it joins.
    d.temStatus = false;
    return d;
}

TCad_F_TpEqpto_TpDispos::TCad_F_TpEqpto_TpDispos(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("Cad_F_TpEqpto_TpDispos"));
    // One parent widget holds both lookup buttons and the help button, so habilitarCampos() can
    // switch them together with a single call.
    m_lookups = new QWidget(this);
    auto *h = new QHBoxLayout(m_lookups);
    auto *be = new QPushButton(QStringLiteral("Tipo de Equipamento..."), m_lookups);
    auto *bd = new QPushButton(QStringLiteral("Tipo de Dispositivo..."), m_lookups);
    auto *ajuda = new QToolButton(m_lookups);
    ajuda->setText(QStringLiteral("?"));
    h->addWidget(be);
    h->addWidget(bd);
    h->addStretch(1);
    h->addWidget(ajuda);
    conteudo()->addWidget(m_lookups);
    // RET(1) is the description and RET(2) the id, following the column order of the SELECT in
    // buscarTipo(). They are read straight after a successful lookup; when it returns false the
    // pending choice stays as it was.
    connect(be, &QPushButton::clicked, this, [this] {
        if (buscarTipo(true))
            escolherTipoEquipamento(RET(2).toInt(), RET(1));
    });
    connect(bd, &QPushButton::clicked, this, [this] {
        if (buscarTipo(false))
            escolherTipoDispositivo(RET(2).toInt(), RET(1));
    });
    connect(ajuda, &QToolButton::clicked, this, [] {
        ShowMessage(QStringLiteral("Atenção para incluir qualquer registro nesta Tabela, deverá ter certeza absoluta  que o "
                                   "equipamento que será associado a um tipo de dispositivo esteja implementado no sistema."));
    });

    // The consult panel's two lookups keep the chosen identifiers as filters.
    m_edtFiltroEqt = new QLineEdit(pnConsulta());
    // Read-only because the visible text is just the description. The query uses the id in
    // m_filtroEqt, and typing here would let the two disagree; filtrarTipoEquipamento() sets both
    // at once.
    m_edtFiltroEqt->setReadOnly(true);
    m_edtFiltroDpt = new QLineEdit(pnConsulta());
    m_edtFiltroDpt->setReadOnly(true);
    auto *fe = new QToolButton(pnConsulta());
    fe->setText(QStringLiteral("..."));
    auto *fd = new QToolButton(pnConsulta());
    fd->setText(QStringLiteral("..."));
    auto *le = new QHBoxLayout;
    le->addWidget(m_edtFiltroEqt);
    le->addWidget(fe);
    auto *ld = new QHBoxLayout;
    ld->addWidget(m_edtFiltroDpt);
    ld->addWidget(fd);
    formConsulta()->addRow(QStringLiteral("Tipo de Equipamento :"), le);
    formConsulta()->addRow(QStringLiteral("Tipo de Dispositivo :"), ld);
    connect(fe, &QToolButton::clicked, this, [this] {
        if (buscarTipo(true))
            filtrarTipoEquipamento(RET(2).toInt(), RET(1));
    });
    connect(fd, &QToolButton::clicked, this, [this] {
        if (buscarTipo(false))
            filtrarTipoDispositivo(RET(2).toInt(), RET(1));
    });
    iniciar();
}

// Opens the list of active equipment types (true) or active device types (false) and returns what
// LV reports. Both queries put the description first and the code second, which the RET(1) and
// RET(2) reads in the callers rely on, and "order by 1" therefore sorts by description.
bool TCad_F_TpEqpto_TpDispos::buscarTipo(bool equipamento)
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    return equipamento
               ? LV(30, QStringLiteral("DS_TIPO_EQUIPAMENTO_EQT"),
                    QStringLiteral("Select DS_TIPO_EQUIPAMENTO_EQT AS Descricao, ID_CODIGO_EQT AS Codigo FROM "
                                   "EQUIPAMENTO_TIPOS WHERE CD_STATUS_EQT = \"ATIVO\""),
                    QString(), VelmorMain::auxDeBotao, QStringLiteral(" order by 1"), QStringLiteral("S"),
                    QStringLiteral("S"), 0)
               : LV(30, QStringLiteral("DS_TIPO_CODIGO_DPT"),
                    QStringLiteral("Select DS_TIPO_CODIGO_DPT AS Descricao, ID_CODIGO_DPT AS Codigo FROM "
                                   "DISPOSITIVO_TIPOS WHERE CD_STATUS_DPT = \"ATIVO\""),
                    QString(), VelmorMain::auxDeBotao, QStringLiteral(" order by 1"), QStringLiteral("S"),
                    QStringLiteral("S"), 0);
}

// Shared SELECT for loading and consulting, without WHERE or ORDER BY so that callers can append
// theirs. The inner joins hide a pair as soon as either type is inactive or missing. The row still
// exists in the table, and conferir(), which does not use these joins, still counts it.
QString TCad_F_TpEqpto_TpDispos::base() const
{
    return QStringLiteral("SELECT P.ID_CODIGO_EQT_EDT, T.DS_TIPO_EQUIPAMENTO_EQT AS AUXDS_TIPO_EQUIPAMENTO_EQT, "
                          "P.ID_CODIGO_DPT_EDT, D.DS_TIPO_CODIGO_DPT AS AUXDS_TIPO_CODIGO_DPT, P.CD_USU_CAD_EDT, "
                          "P.TS_CADASTRO_EDT FROM EQUIPAMENTO_DISPOSITIVO_TIPOS P "
                          "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = P.ID_CODIGO_EQT_EDT AND T.CD_STATUS_EQT = \"ATIVO\" "
                          "JOIN DISPOSITIVO_TIPOS D ON D.ID_CODIGO_DPT = P.ID_CODIGO_DPT_EDT AND D.CD_STATUS_DPT = \"ATIVO\"");
}

QString TCad_F_TpEqpto_TpDispos::sqlCarga() const
{
    return base() + QStringLiteral(" ORDER BY T.DS_TIPO_EQUIPAMENTO_EQT");
}

QString TCad_F_TpEqpto_TpDispos::sqlInclusao() const { return sqlCarga(); }

// "WHERE 1 = 1" lets each filter be appended with AND, whichever are set. With m_filtroEqt at 5
// and m_filtroDpt at 0 the condition becomes "WHERE 1 = 1 AND P.ID_CODIGO_EQT_EDT = 5"; with both
// at 0 all pairs of active types are returned.
QString TCad_F_TpEqpto_TpDispos::sqlConsulta() const
{
    // The filters are identifiers the program chose from lists: numbers only.
    QString sql = base() + QStringLiteral(" WHERE 1 = 1");
    if (m_filtroEqt > 0)
        sql += QStringLiteral(" AND P.ID_CODIGO_EQT_EDT = %1").arg(m_filtroEqt);
    if (m_filtroDpt > 0)
        sql += QStringLiteral(" AND P.ID_CODIGO_DPT_EDT = %1").arg(m_filtroDpt);
    return sql + QStringLiteral(" ORDER BY T.DS_TIPO_EQUIPAMENTO_EQT");
}

void TCad_F_TpEqpto_TpDispos::filtrarTipoEquipamento(int id, const QString &ds)
{
    m_filtroEqt = id;
    m_edtFiltroEqt->setText(ds);
}

void TCad_F_TpEqpto_TpDispos::filtrarTipoDispositivo(int id, const QString &ds)
{
    m_filtroDpt = id;
    m_edtFiltroDpt->setText(ds);
}

// An id of 0 means no filter, because sqlConsulta() adds a condition just for values above zero.
// The null text empties the matching box.
void TCad_F_TpEqpto_TpDispos::Limpar()
{
    filtrarTipoEquipamento(0, QString());
    filtrarTipoDispositivo(0, QString());
}

// Keeps the choice in m_escolha until lerCampos() collects it; outside a pending edit the call
// does nothing. The id and its description are stored together so the row does not show one type
// while holding the id of another.
void TCad_F_TpEqpto_TpDispos::escolherTipoEquipamento(int id, const QString &ds)
{
    if (!pendente())
        return;
    m_escolha.insert(QStringLiteral("ID_CODIGO_EQT_EDT"), id);
    m_escolha.insert(QStringLiteral("AUXDS_TIPO_EQUIPAMENTO_EQT"), ds);
}

void TCad_F_TpEqpto_TpDispos::escolherTipoDispositivo(int id, const QString &ds)
{
    if (!pendente())
        return;
    m_escolha.insert(QStringLiteral("ID_CODIGO_DPT_EDT"), id);
    m_escolha.insert(QStringLiteral("AUXDS_TIPO_CODIGO_DPT"), ds);
}

// Entering an edit takes a snapshot of the row before any choice is merged into it, as gravar()
// needs the old pair to find the row to update. Clearing m_escolha keeps choices from an earlier
// edit out of this one.
void TCad_F_TpEqpto_TpDispos::habilitarCampos(bool on)
{
    CadastroFrame::habilitarCampos(on);
    m_lookups->setEnabled(on);
    if (on && pendente()) {
        m_original = linhaCorrente();
        m_escolha.clear();
    }
}

// Columns without a new choice keep the value already in the row. Changing just the device type of
// pair (4, 2) to 7 therefore gives (4, 7).
void TCad_F_TpEqpto_TpDispos::lerCampos(QVariantMap &l) const
{
    for (auto it = m_escolha.cbegin(); it != m_escolha.cend(); ++it)
        l.insert(it.key(), it.value());
}

// Stamps a new pair with the user and time. The INSERT in gravar() stores both, while its UPDATE
// leaves them out, so an altered pair keeps its original registration data.
bool TCad_F_TpEqpto_TpDispos::preencherNovo(QVariantMap &l)
{
    l.insert(QStringLiteral("CD_USU_CAD_EDT"), VelmorMain::auxUsuario);
    l.insert(QStringLiteral("TS_CADASTRO_EDT"), QDateTime::currentDateTime());
    return true;
}

// Returns true when the pair is not yet in the table. A failed query also returns false, so
// nothing is saved when the check could not be made.
bool TCad_F_TpEqpto_TpDispos::conferir(const QVariantMap &l)
{
    // An unchanged alteration finds itself and is refused as well.
    const QString sql = QStringLiteral("SELECT ID_CODIGO_EQT_EDT FROM EQUIPAMENTO_DISPOSITIVO_TIPOS "
                                       "WHERE ID_CODIGO_EQT_EDT = ? AND ID_CODIGO_DPT_EDT = ?");
    SqlQuery q(conexao());
    const bool ok = q.exec(sql, {l.value(QStringLiteral("ID_CODIGO_EQT_EDT")), l.value(QStringLiteral("ID_CODIGO_DPT_EDT"))});
    if (!ok)
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    if (!ok || q.next()) {
        ShowMessage(QStringLiteral("Registro já cadastrado!"));
        return false;
    }
    return true;
}

// Returns the equipment id, matching the key column of the screen, or -1 when either half of the
// pair is missing or the statement fails. Changing (4, 2) to (4, 7) binds 4, 7 as the new values
// and 4, 2 from m_original in the WHERE clause, then returns 4.
qlonglong TCad_F_TpEqpto_TpDispos::gravar(QVariantMap &l, bool nova)
{
    const QVariant eqt = l.value(QStringLiteral("ID_CODIGO_EQT_EDT"));
    const QVariant dpt = l.value(QStringLiteral("ID_CODIGO_DPT_EDT"));
    if (eqt.isNull() || dpt.isNull())
        return -1;
    SqlQuery q(conexao());
    bool ok;
    if (nova) {
        ok = q.exec(QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT, "
                                   "CD_USU_CAD_EDT, TS_CADASTRO_EDT) VALUES (?, ?, ?, ?)"),
                    {eqt, dpt, l.value(QStringLiteral("CD_USU_CAD_EDT")), l.value(QStringLiteral("TS_CADASTRO_EDT"))});
    } else {
        // The old pair names the row.
        ok = q.exec(QStringLiteral("UPDATE EQUIPAMENTO_DISPOSITIVO_TIPOS SET ID_CODIGO_EQT_EDT = ?, ID_CODIGO_DPT_EDT = ? "
                                   "WHERE ID_CODIGO_EQT_EDT = ? AND ID_CODIGO_DPT_EDT = ?"),
                    {eqt, dpt, m_original.value(QStringLiteral("ID_CODIGO_EQT_EDT")),
                     m_original.value(QStringLiteral("ID_CODIGO_DPT_EDT"))});
    }
    return ok ? eqt.toLongLong() : -1;
}

// The numbers 17, 35 and 39 are the same ones passed first to DescricaoCadastro::de() in each
// descricaoTela(), so a change to one has to be made in both places.
VELMOR_REGISTRAR_JANELA(17, TCadTipoEquipamentos)
VELMOR_REGISTRAR_JANELA(35, TCad_F_Tipo_Dispositivo)
VELMOR_REGISTRAR_JANELA(39, TCad_F_TpEqpto_TpDispos)

} // namespace velmor

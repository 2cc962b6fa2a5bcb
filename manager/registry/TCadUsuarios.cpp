#include "TCadUsuarios.h"

#include "Db.h"
#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "Mensagem.h"
#include "SenhaOperador.h"
#include "TCadGrupoPrivilegios.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace velmor {

namespace {
const QString kLogin = QStringLiteral("CD_USUARIO_USU");
const QString kGrupo = QStringLiteral("ID_CODIGO_GRU_USU");
const QString kReset = QStringLiteral("IC_PRIM_ACESSO_USU");
const QString kSenha = QStringLiteral("CD_SENHA_USU");
// Kept in the edited row only: never a column of the table.
const QString kSenhaNova = QStringLiteral("AUX_SENHA_PROVISORIA");
const QString kNomeGrupo = QStringLiteral("AUX_DS_GRUPO_GRU");
const char *const kColSecao[6] = {"IC_AUTORIZACAO_USU", "IC_INFRA_ESTR_USU", "IC_CADASTRO_USU",
                                  "IC_RELATORIO_USU", "IC_UTILITARIO_USU", "IC_CONFIGURACAO_USU"};
const char *const kRotSecao[6] = {"Autorizações", "Infra Estrutura", "Cadastros", "Relatórios", "Utilitários",
                                  "Configurações"};
QString texto(const QVariant &v) { return RegistroTabela::texto(v); }
} // namespace

DescricaoCadastro TCadUsuarios::descricaoTela()
{
    DescricaoCadastro d;
    d.detalhe();
    d.tag = 8;
    d.botaoMenu = QStringLiteral("btnUsuarios");
    d.titulo = QStringLiteral("Cadastro de Usuário");
    d.tituloPainel = QStringLiteral("Usuário");
    d.tabela = QStringLiteral("USUARIO");
    d.codigo = QStringLiteral("USU");
    ColunaCadastro id{QStringLiteral("ID_CODIGO_USU"), QStringLiteral("ID"), 0};
    id.editavel = false;
    id.naGrade = false;
    id.rotulo = QStringLiteral("ID Usuário :");
    ColunaCadastro login{kLogin, QStringLiteral("Usuário"), 20};
    login.rotulo = QStringLiteral("Usuário :");
    ColunaCadastro nome{QStringLiteral("NM_USUARIO_USU"), QStringLiteral("Nome do Usuário"), 40};
    nome.rotulo = QStringLiteral("Nome :");
    ColunaCadastro reset{kReset, QStringLiteral("Reset"), 1, {QStringLiteral("N"), QStringLiteral("S")}};
    reset.rotulo = QStringLiteral("Reset de Senha :");
    reset.naGrade = false;
    d.colunas = {id, login, nome, reset};
    d.colunaDescricao = kLogin;
    d.filtros = {{QStringLiteral("Nome :"), QStringLiteral("NM_USUARIO_USU"), QStringLiteral("CHAR")},
                 {QStringLiteral("Grupo :"), kGrupo, QStringLiteral("NUMBER")}};
    d.cargaSoAtivos = true;
    d.ordemDaTabela = true;
    d.cargaEscreveQtde = false;
    d.alterarDesabilita = false;
    d.consultarDesabilita = false;
    d.msgFalhaGravacao = QStringLiteral("Erro na Atualização do registro!");
    d.msgExclusaoOk.clear();
    return d;
}

TCadUsuarios::TCadUsuarios(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("CadUsuarios"));
    resize(937, height());
    resize(673, height());
    QGridLayout *g = formCadastro();
    QWidget *area = pnCadastro();
    int r = g->rowCount();

    auto *gw = new QWidget(area);
    auto *gl = new QHBoxLayout(gw);
    gl->setContentsMargins(0, 0, 0, 0);
    m_nomeGrupo = new QLabel(gw);
    m_nomeGrupo->setObjectName(QStringLiteral("lbNomeGrupo"));
    auto *btnGrupo = new QToolButton(gw);
    btnGrupo->setObjectName(QStringLiteral("btnGrupo"));
    btnGrupo->setText(QStringLiteral("..."));
    gl->addWidget(m_nomeGrupo, 1);
    gl->addWidget(btnGrupo);
    g->addWidget(new QLabel(QStringLiteral("Privilégios :"), area), r, 0);
    g->addWidget(gw, r++, 1);

    m_senha = new QLineEdit(area);
    m_senha->setObjectName(QStringLiteral("edtSenhaProvisoria"));
    m_senha->setEchoMode(QLineEdit::Password);
    g->addWidget(new QLabel(QStringLiteral("Senha Provisória :"), area), r, 0);
    g->addWidget(m_senha, r++, 1);

    auto *menus = new QGroupBox(QStringLiteral("Menus Autorizados"), area);
    auto *ml = new QGridLayout(menus);
    for (int i = 0; i < 6; ++i) {
        m_secoes[i] = new QCheckBox(QString::fromUtf8(kRotSecao[i]), menus);
        m_secoes[i]->setObjectName(QStringLiteral("chk") + QString::fromLatin1(kColSecao[i]));
        ml->addWidget(m_secoes[i], i / 3, i % 3);
    }
    g->addWidget(menus, r++, 0, 1, 2);
    m_proprios << btnGrupo << m_senha;

    // The consult panel's group: a read-only number and name filled by the lookup.
    QLineEdit *filtroGrupo = filtro(kGrupo);
    filtroGrupo->setReadOnly(true);
    auto *cw = new QWidget(pnConsulta());
    auto *cl = new QHBoxLayout(cw);
    cl->setContentsMargins(0, 0, 0, 0);
    m_nomeGrupoConsulta = new QLabel(cw);
    auto *btnGrupoConsulta = new QToolButton(cw);
    btnGrupoConsulta->setText(QStringLiteral("..."));
    cl->addWidget(m_nomeGrupoConsulta, 1);
    cl->addWidget(btnGrupoConsulta);
    formConsulta()->addRow(QString(), cw);

    connect(btnGrupo, &QToolButton::clicked, this, [this] {
        QString n, nome;
        if (escolherGrupoUsuario(&n, &nome))
            escolherGrupo(n, nome);
    });
    connect(btnGrupoConsulta, &QToolButton::clicked, this, [this] {
        QString n, nome;
        if (escolherGrupoUsuario(&n, &nome))
            escolherGrupoConsulta(n, nome);
    });
    edtUsuario()->installEventFilter(this);
    // A login typed again is a new one to warn about.
    connect(edtUsuario(), &QLineEdit::textEdited, this, [this] { m_loginAvisado.clear(); });
    iniciar();
}

QLineEdit *TCadUsuarios::edtUsuario() const { return qobject_cast<QLineEdit *>(editor(kLogin)); }
QComboBox *TCadUsuarios::cbReset() const { return qobject_cast<QComboBox *>(editor(kReset)); }

void TCadUsuarios::escolherGrupo(const QString &numero, const QString &nome)
{
    m_grupo = numero;
    m_nomeGrupo->setText(nome);
}

void TCadUsuarios::escolherGrupoConsulta(const QString &numero, const QString &nome)
{
    filtro(kGrupo)->setText(numero);
    m_nomeGrupoConsulta->setText(nome);
}

void TCadUsuarios::Limpar()
{
    CadastroFrame::Limpar();
    m_nomeGrupoConsulta->clear();
}

bool TCadUsuarios::eventFilter(QObject *o, QEvent *e)
{
    if (o == edtUsuario() && e->type() == QEvent::FocusOut) {
        // Only a move to another field of this window leaves the login: a message box or
        // another program taking the focus does not, and a move to "Confirma" is checked by
        // "Confirma" itself.
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(e)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason
            && QApplication::focusWidget() != btnConfirma())
            saidaUsuario();
    }
    return CadastroFrame::eventFilter(o, e);
}

int TCadUsuarios::loginsIguais(const QString &login, const QVariant &id)
{
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_USU FROM USUARIO WHERE CD_STATUS_USU = \"ATIVO\" AND CD_USUARIO_USU = ? AND ID_CODIGO_USU <> ?");
    SqlQuery q(conexao());
    if (!q.exec(sql, {login.toUpper(), id.isNull() ? 0 : id.toInt()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return -1;
    }
    return q.countRows();
}

void TCadUsuarios::saidaUsuario()
{
    if (!pendente() || m_checandoLogin)
        return;
    const QVariantMap l = bufferEdicao();
    const QString login = texto(l.value(kLogin)).trimmed().toUpper();
    if (login == m_loginAvisado)
        return;   // already told about this login
    m_checandoLogin = true;
    if (loginsIguais(login, l.value(QStringLiteral("ID_CODIGO_USU"))) > 0) {
        m_loginAvisado = login;
        ShowMessage(QStringLiteral("Já existe esse usuário!"));
        edtUsuario()->setFocus();
    }
    m_checandoLogin = false;
}

QString TCadUsuarios::nomeGrupo(const QVariant &numero)
{
    if (numero.isNull())
        return QString();
    SqlQuery q(conexao());
    if (q.exec(QStringLiteral("SELECT DS_GRUPO_GRU FROM GRUPO_USUARIO WHERE ID_CODIGO_GRU = ?"), {numero}) && q.next())
        return q.text(0);
    return QStringLiteral("Erro Leitura Programa ID = ") + texto(numero);
}

bool TCadUsuarios::preencherNovo(QVariantMap &l)
{
    l.insert(kReset, QStringLiteral("S"));
    for (const char *c : kColSecao)
        l.insert(QString::fromLatin1(c), QStringLiteral("False"));
    l.insert(QStringLiteral("CD_USU_ULT_ATU_USU"), VelmorMain::auxUsuario);
    l.insert(QStringLiteral("TS_ULT_ATU_USU"), QDateTime::currentDateTime());
    m_senha->clear();
    m_loginAvisado.clear();
    if (edtUsuario())
        edtUsuario()->setFocus();
    return true;
}

bool TCadUsuarios::exigeSenha(const QVariantMap &l) const
{
    // A new operator, or a reset asked for now: whoever first typed the login would
    // otherwise choose the account's password.
    return inserindo() || (texto(l.value(kReset)) == QLatin1String("S") && texto(linhaCorrente().value(kReset)) != QLatin1String("S"));
}

bool TCadUsuarios::conferir(const QVariantMap &l)
{
    // Two active operators with one login could never log in: the login wants exactly one.
    // Right after the warning on leaving the field, the refusal is not told a second time.
    const QString login = texto(l.value(kLogin)).trimmed().toUpper();
    const int iguais = loginsIguais(login, l.value(QStringLiteral("ID_CODIGO_USU")));
    if (iguais != 0) {
        if (iguais > 0 && login != m_loginAvisado)
            ShowMessage(QStringLiteral("Já existe esse usuário!"));
        m_loginAvisado.clear();
        edtUsuario()->setFocus();
        return false;
    }
    if (exigeSenha(l) && m_senha->text().isEmpty()) {
        ShowMessage(QStringLiteral("Informe a Senha Provisória do usuário!"));
        m_senha->setFocus();
        return false;
    }
    return true;
}

void TCadUsuarios::antesDeGravar(QVariantMap &l)
{
    // The login compares the upper-case text typed in its field.
    l.insert(kLogin, texto(l.value(kLogin)).trimmed().toUpper());
    if (exigeSenha(l)) {
        l.insert(kSenha, hashSenhaOperador(m_senha->text()).toLatin1());
        l.insert(kReset, QStringLiteral("S"));
    } else {
        l.remove(kSenha);
    }
    m_senha->clear();
}

void TCadUsuarios::mostrarCampos(const QVariantMap &l)
{
    CadastroFrame::mostrarCampos(l);
    escolherGrupo(texto(l.value(kGrupo)), l.contains(kNomeGrupo) ? texto(l.value(kNomeGrupo)) : nomeGrupo(l.value(kGrupo)));
    for (int i = 0; i < 6; ++i)
        m_secoes[i]->setChecked(True_False(texto(l.value(QString::fromLatin1(kColSecao[i])))));
    m_senha->clear();
    m_loginAvisado.clear();
}

void TCadUsuarios::lerCampos(QVariantMap &l) const
{
    l.insert(kGrupo, m_grupo.isEmpty() ? QVariant() : QVariant(m_grupo.toInt()));
    l.insert(kNomeGrupo, m_nomeGrupo->text());
    for (int i = 0; i < 6; ++i)
        l.insert(QString::fromLatin1(kColSecao[i]), m_secoes[i]->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void TCadUsuarios::habilitarCampos(bool on)
{
    CadastroFrame::habilitarCampos(on);
    for (QWidget *w : std::as_const(m_proprios))
        w->setEnabled(on);
}

VELMOR_REGISTRAR_JANELA(8, TCadUsuarios)

} // namespace velmor

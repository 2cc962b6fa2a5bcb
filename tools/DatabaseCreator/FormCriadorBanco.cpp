/*
 * Builds the creator's window and ties its buttons to the operations of the CriadorBanco it holds
 * as a member. The creator does not read the widgets, so the handlers that need typed values call
 * lerCampos first and then start the operation. Validar alone is followed by atualizarBotoes,
 * which turns the creator's three flags into enabled or disabled buttons. Control also comes back
 * from the creator: through the bancoCriado signal when the database step ends, and through the
 * callback that asks for the first operator's password. The first show of the window may ask for a
 * configuration password.
 */
#include "FormCriadorBanco.h"

#include "Mensagem.h"

#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmor::dbcreator {

// The options are moved into m_criador before the body runs, so the body must not read opcoes
// again. Qt::Window keeps this a separate window even when a parent is given.
FormCriadorBanco::FormCriadorBanco(OpcoesCriador opcoes, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_criador(std::move(opcoes))
{
    setWindowTitle(QStringLiteral("BANCO VELMOR"));
    setFixedSize(305, 513);

    auto *layout = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("CONFIGURAÇÃO"), this);
    titulo->setAlignment(Qt::AlignCenter);
    layout->addWidget(titulo);

    // The line edit is passed as a reference to a pointer, so the new widget lands in the caller's
    // member. Both fields made here hide what is typed.
    auto campo = [this, layout](const QString &rotulo, QLineEdit *&edit) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(rotulo, this));
        edit = new QLineEdit(this);
        edit->setEchoMode(QLineEdit::Password);
        row->addWidget(edit);
        layout->addLayout(row);
    };
    campo(QStringLiteral("Senha Config.:"), EdtSenha);
    // The configuration password is typed in capitals.
    connect(EdtSenha, &QLineEdit::textEdited, this, [this](const QString &t) {
        // setText puts the cursor at the end, so its place is saved and restored. Typing "b"
        // between "A" and "C" gives "AbC" with the cursor at 2; the text becomes "ABC" and the
        // cursor returns to 2. setText does not emit textEdited, so this handler does not call
        // itself.
        const int pos = EdtSenha->cursorPosition();
        EdtSenha->setText(t.toUpper());
        EdtSenha->setCursorPosition(pos);
    });
    campo(QStringLiteral("Senha root :"), edtSenhaBanco);
    btnValidar = new QPushButton(QStringLiteral("Validar"), this);
    btnValidar->setToolTip(QStringLiteral("Testar Conexão de Banco"));
    layout->addWidget(btnValidar);

    auto *ipRow = new QHBoxLayout;
    edtIP = new QLineEdit(this);
    btnLocalHost = new QPushButton(QStringLiteral("LocalHost"), this);
    ipRow->addWidget(edtIP);
    ipRow->addWidget(btnLocalHost);
    layout->addLayout(ipRow);

    // Each call appends to the layout, so the order of the calls below is the order of the buttons
    // from top to bottom.
    auto botao = [this, layout](const QString &texto) {
        auto *b = new QPushButton(texto, this);
        layout->addWidget(b);
        return b;
    };
    btnCriarDsn = botao(QStringLiteral("Criar Conexão Banco - DSN"));
    btnCriarBanco = botao(QStringLiteral("Criar Banco \"Velmor\""));
    btnCriarUsuario = botao(QStringLiteral("Criar Usuario Velmor"));
    btnCriarTabela = botao(QStringLiteral("Criar Tabelas"));
    btnAgendar = botao(QStringLiteral("Agendar Back-up"));
    btnVerificar = botao(QStringLiteral("Verificação de Instalação"));
    btnAtalhoVelmor = botao(QStringLiteral("Criar Atalho Ordal"));
    btnAtalhoControlador = botao(QStringLiteral("Criar Atalho Controlador"));
    auto *rodape = new QLabel(QStringLiteral("Criar BANCO VELMOR"), this);
    rodape->setAlignment(Qt::AlignCenter);
    layout->addWidget(rodape);

    // The lambda keeps a pointer to this form. That holds because the creator is a member and does
    // not outlive it.
    m_criador.setPedirSenhaOperador([this] { return pedirSenhaOperador(); });

    connect(btnValidar, &QPushButton::clicked, this, [this] {
        lerCampos();
        // Focus returns to the configuration password only when validation fails and database
        // creation is still disabled; a failure that leaves that button enabled keeps the focus
        // where it was.
        if (!m_criador.validar() && !m_criador.criarBancoHabilitado())
            EdtSenha->setFocus();
        // Needed after success and failure alike, because either outcome may have changed the
        // flags.
        atualizarBotoes();
    });
    connect(btnLocalHost, &QPushButton::clicked, this, [this] {
        m_criador.localHost();
        edtIP->setText(m_criador.servidor());
    });
    connect(btnCriarBanco, &QPushButton::clicked, this, [this] {
        lerCampos();
        // The return value tells only whether the client started; the outcome arrives later
        // through bancoCriado.
        m_criador.criarBanco();
    });
    // Only a failure that carries a text is shown here; success and an empty error pass without a
    // message.
    connect(&m_criador, &CriadorBanco::bancoCriado, this, [](bool ok, const QString &erro) {
        if (!ok && !erro.isEmpty())
            ShowMessage(erro);
    });
    connect(btnCriarUsuario, &QPushButton::clicked, this, [this] {
        lerCampos();
        m_criador.criarUsuario();
    });
    connect(btnCriarDsn, &QPushButton::clicked, this, [this] {
        lerCampos();
        m_criador.criarConexaoDsn();
    });
    connect(btnCriarTabela, &QPushButton::clicked, this, [this] {
        lerCampos();
        m_criador.criarTabelas();
    });
    connect(btnAgendar, &QPushButton::clicked, this, [this] {
        lerCampos();
        m_criador.agendarBackup();
    });
    connect(btnVerificar, &QPushButton::clicked, this, [this] {
        lerCampos();
        m_criador.verificarInstalacao();
    });
    connect(btnAtalhoVelmor, &QPushButton::clicked, this, [this] { m_criador.criarAtalhoVelmor(); });
    connect(btnAtalhoControlador, &QPushButton::clicked, this, [this] { m_criador.criarAtalhoControlador(); });
    // The three flags start false, so the guarded buttons are disabled until Validar enables them.
    atualizarBotoes();
}

// Copies the texts exactly as they stand, without trimming. An empty address field therefore
// clears a server set earlier.
void FormCriadorBanco::lerCampos()
{
    m_criador.setSenhaConfig(EdtSenha->text());
    m_criador.setSenhaBanco(edtSenhaBanco->text());
    m_criador.setServidor(edtIP->text());
}

// The buttons do not follow the flags by themselves: a change made by the creator shows only at
// the next call.
void FormCriadorBanco::atualizarBotoes()
{
    btnCriarBanco->setEnabled(m_criador.criarBancoHabilitado());
    btnCriarUsuario->setEnabled(m_criador.criarUsuarioHabilitado());
    btnCriarTabela->setEnabled(m_criador.criarTabelaHabilitado());
}

// Cancelling either dialog, an empty password and a mismatch all return an empty string, which the
// creator takes as the signal to create nothing.
QString FormCriadorBanco::pedirSenhaOperador()
{
    bool ok = false;
    const QString senha = QInputDialog::getText(this, windowTitle(), QStringLiteral("Senha do primeiro operador:"),
                                                QLineEdit::Password, QString(), &ok);
    if (!ok || senha.isEmpty())
        return QString();
    const QString confirma = QInputDialog::getText(this, windowTitle(), QStringLiteral("Confirme a senha:"),
                                                   QLineEdit::Password, QString(), &ok);
    if (!ok)
        return QString();
    // The comparison is exact, so "abc" and "Abc" do not match; the operator has to start again
    // from the button.
    if (confirma != senha) {
        ShowMessage(QStringLiteral("Senhas não conferem!"));
        return QString();
    }
    return senha;
}

void FormCriadorBanco::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_mostrada)
        return;
    // Set before the dialog below, whose own event loop could deliver another show event; that one
    // then returns early instead of asking twice. Later shows also leave the window where the user
    // put it.
    m_mostrada = true;
    move(600, 200);
    // An installation without a configuration password defines it before anything else.
    if (!CriadorBanco::senhaConfiguracaoDefinida() && Mensagens::mode() == MessageMode::Show) {
        bool ok = false;
        const QString senha = QInputDialog::getText(this, windowTitle(), QStringLiteral("Defina a Senha de Configuração:"),
                                                    QLineEdit::Password, QString(), &ok);
        // Cancelling defines nothing, so a new window asks again.
        if (ok)
            CriadorBanco::definirSenhaConfiguracao(senha);
    }
}

} // namespace velmor::dbcreator

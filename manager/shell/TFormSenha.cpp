/*
 * Checks an operator's login and, when the check asks for it, leads the same window through a
 * password change. Confirma sends the typed values to LoginVelmor and acts on its result: a
 * message, a change of password, or the main window's Logar. m_trocando tells the two modes apart;
 * iniciarTroca and encerrarTroca switch it together with the widgets, and both confirm methods
 * test it first.
 */
#include "TFormSenha.h"

#include "Mensagem.h"
#include "TVelmorForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace velmor {

TFormSenha::TFormSenha(TVelmorForm *main, QWidget *parent)
    : JanelaVelmor(2, parent), m_main(main)
{
    setObjectName(QStringLiteral("FormSenha"));
    setWindowTitle(QStringLiteral("Senha Velmor"));
    // Without these buttons the window cannot be closed or minimized from its title bar.
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Usuário :"), this), 0, 0);
    m_usuario = new QLineEdit(this);
    m_usuario->setObjectName(QStringLiteral("edtUsuario"));
    g->addWidget(m_usuario, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Senha :"), this), 1, 0);
    m_senha = new QLineEdit(this);
    m_senha->setObjectName(QStringLiteral("edtSenha"));
    m_senha->setEchoMode(QLineEdit::Password);
    g->addWidget(m_senha, 1, 1);
    m_mostrar = new QToolButton(this);
    m_mostrar->setText(QStringLiteral("*"));
    m_mostrar->setCheckable(true);
    g->addWidget(m_mostrar, 1, 2);
    m_trocar = new QCheckBox(QStringLiteral("Trocar Senha"), this);
    g->addWidget(m_trocar, 2, 1);
    m_confirma = new QPushButton(QStringLiteral("Confirma"), this);
    m_confirma->setObjectName(QStringLiteral("btnConfirma"));
    g->addWidget(m_confirma, 2, 2);
    m_digite = new QLabel(QStringLiteral("Digite a Nova Senha"), this);
    g->addWidget(m_digite, 3, 1, 1, 2);
    m_lblNova = new QLabel(QStringLiteral("Nova Senha :"), this);
    g->addWidget(m_lblNova, 4, 0);
    m_nova = new QLineEdit(this);
    m_nova->setObjectName(QStringLiteral("edtNovaSenha"));
    m_nova->setEchoMode(QLineEdit::Password);
    g->addWidget(m_nova, 4, 1);
    m_confirmaNova = new QPushButton(QStringLiteral("Confirma"), this);
    m_confirmaNova->setObjectName(QStringLiteral("btnConfirmaNova"));
    g->addWidget(m_confirmaNova, 4, 2);
    for (QWidget *w : {static_cast<QWidget *>(m_digite), static_cast<QWidget *>(m_lblNova),
                       static_cast<QWidget *>(m_nova), static_cast<QWidget *>(m_confirmaNova)})
        w->setVisible(false);

    // The login is kept in upper case as it is typed.
    connect(m_usuario, &QLineEdit::textEdited, this, [this](const QString &t) {
        // setText does not emit textEdited, so this does not call itself again. It does move the
        // cursor to the end, so the position is saved and restored; otherwise a letter typed in
        // the middle would throw the cursor forward.
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = m_usuario->cursorPosition();
            m_usuario->setText(up);
            m_usuario->setCursorPosition(pos);
        }
    });
    connect(m_mostrar, &QToolButton::toggled, this,
            [this](bool on) { m_senha->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    // Enter in this field serves both modes, because during a change the same field takes the new
    // password.
    connect(m_senha, &QLineEdit::returnPressed, this, [this] {
        if (m_trocando)
            ConfirmaNovaSenha();
        else
            Confirma();
    });
    connect(m_confirma, &QPushButton::clicked, this, &TFormSenha::Confirma);
    connect(m_confirmaNova, &QPushButton::clicked, this, &TFormSenha::ConfirmaNovaSenha);
    setFixedSize(sizeHint().expandedTo(QSize(340, 170)));
}

// Ok hands over to Logar, which only queues the closing of this window. The window therefore still
// exists when the call returns here.
void TFormSenha::Confirma()
{
    if (m_trocando)
        return;
    LoginVelmor login(m_main->dbConexao());
    OperadorLogin op;
    switch (login.conferir(m_usuario->text(), m_senha->text(), m_trocar->isChecked(), &op)) {
    case LoginVelmor::Resultado::Vazio:
        return;
    case LoginVelmor::Resultado::ErroSql:
        ShowMessage(QStringLiteral("Erro Sql\n") + login.sqlErro());
        return;
    case LoginVelmor::Resultado::NaoEncontrado:
        ShowMessage(QStringLiteral("Usuário e senha Inválidos!"));
        return;
    case LoginVelmor::Resultado::SenhaErrada:
        ShowMessage(QStringLiteral("Senha ou Usuário Inválidos!"));
        return;
    case LoginVelmor::Resultado::TrocarSenha:
        iniciarTroca();
        return;
    case LoginVelmor::Resultado::Ok:
        m_main->Logar(op);
        return;
    }
}

// The password field is cleared and reused for the first entry of the new password; m_nova takes
// the repetition. The user name becomes read-only so that the change goes to the operator who was
// just checked.
void TFormSenha::iniciarTroca()
{
    m_trocando = true;
    m_digite->setVisible(true);
    m_senha->clear();
    m_senha->setFocus();
    m_lblNova->setVisible(true);
    m_nova->setVisible(true);
    m_nova->clear();
    m_usuario->setReadOnly(true);
    m_confirmaNova->setVisible(true);
    m_confirma->setVisible(false);
}

// m_senha is not cleared, so after a successful change it holds the new password and Confirma can
// log in with it at once. The check box is cleared so that this login does not ask for another
// change.
void TFormSenha::encerrarTroca()
{
    m_trocando = false;
    m_digite->setVisible(false);
    m_lblNova->setVisible(false);
    m_nova->setVisible(false);
    m_nova->clear();
    m_usuario->setReadOnly(false);
    m_confirma->setVisible(true);
    m_confirmaNova->setVisible(false);
    m_trocar->setChecked(false);
}

// A mismatch or an SQL error leaves the window in change mode with both entries in place, so the
// operator can correct them and try again. Success does not log in by itself: it returns to the
// normal login state.
void TFormSenha::ConfirmaNovaSenha()
{
    if (!m_trocando)
        return;
    // An empty password could never be typed at the login again.
    if (m_senha->text().isEmpty())
        return;
    if (m_senha->text() != m_nova->text()) {
        ShowMessage(QStringLiteral("Senhas não conferem!"));
        m_senha->setFocus();
        return;
    }
    LoginVelmor login(m_main->dbConexao());
    if (!login.trocarSenha(m_usuario->text(), m_nova->text())) {
        ShowMessage(QStringLiteral("Erro Sql\n") + login.sqlErro());
        return;
    }
    encerrarTroca();
}

} // namespace velmor

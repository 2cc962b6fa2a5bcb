#pragma once
#include "JanelaVelmor.h"
#include "LoginVelmor.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velmor {

class TVelmorForm;

// "Senha Velmor": the operator's login, the password change of the first access or on
// request, and then the main window's menu for that operator.
class TFormSenha : public JanelaVelmor {
    Q_OBJECT
public:
    explicit TFormSenha(TVelmorForm *main, QWidget *parent = nullptr);

    QLineEdit *edtUsuario() const { return m_usuario; }
    QLineEdit *edtSenha() const { return m_senha; }
    QLineEdit *edtNovaSenha() const { return m_nova; }
    QCheckBox *chkTrocarSenha() const { return m_trocar; }
    QPushButton *btnConfirma() const { return m_confirma; }
    QPushButton *btnConfirmaNova() const { return m_confirmaNova; }
    QToolButton *btnMostrarSenha() const { return m_mostrar; }
    bool trocandoSenha() const { return m_trocando; }

    void Confirma();
    void ConfirmaNovaSenha();

private:
    void iniciarTroca();
    void encerrarTroca();

    TVelmorForm *m_main;
    QLineEdit *m_usuario;
    QLineEdit *m_senha;
    QToolButton *m_mostrar;
    QCheckBox *m_trocar;
    QPushButton *m_confirma;
    QLabel *m_digite;
    QLabel *m_lblNova;
    QLineEdit *m_nova;
    QPushButton *m_confirmaNova;
    bool m_trocando = false;
};

} // namespace velmor

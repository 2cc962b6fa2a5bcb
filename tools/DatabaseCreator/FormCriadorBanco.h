/*
 * Declares the window that owns one CriadorBanco and shows its state. The controls are public
 * pointers and criador() gives access to the creator, so calling code can fill fields, press
 * buttons and check the result without going through private methods.
 */
#pragma once
#include "CriadorBanco.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace velmor::dbcreator {

// The window "BANCO VELMOR": controls wired to CriadorBanco.
class FormCriadorBanco : public QWidget {
    Q_OBJECT
public:
    explicit FormCriadorBanco(OpcoesCriador opcoes = {}, QWidget *parent = nullptr);

    // The reference is to a member and is valid only while the form exists.
    CriadorBanco &criador() { return m_criador; }
    // The constructor creates these controls as children of the form, which deletes them; callers
    // must not.
    QLineEdit *EdtSenha = nullptr;
    QLineEdit *edtSenhaBanco = nullptr;
    QLineEdit *edtIP = nullptr;
    QPushButton *btnValidar = nullptr;
    QPushButton *btnLocalHost = nullptr;
    QPushButton *btnCriarDsn = nullptr;
    QPushButton *btnCriarBanco = nullptr;
    QPushButton *btnCriarUsuario = nullptr;
    QPushButton *btnCriarTabela = nullptr;
    QPushButton *btnAgendar = nullptr;
    QPushButton *btnVerificar = nullptr;
    QPushButton *btnAtalhoVelmor = nullptr;
    QPushButton *btnAtalhoControlador = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void lerCampos();
    void atualizarBotoes();
    QString pedirSenhaOperador();

    CriadorBanco m_criador;
    // Set at the first show, so positioning and the password question happen once per window.
    bool m_mostrada = false;
};

} // namespace velmor::dbcreator

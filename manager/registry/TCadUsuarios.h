#pragma once
#include "CadastroFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace velmor {

// "Cadastro de Usuário": the operators who log in, their group and the menu sections they
// see. A new operator, and one whose "Reset de Senha" is set, gets a one-time password typed
// by the administrator and stored only as a hash; the first login then forces a change.
class TCadUsuarios : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadUsuarios(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    QLineEdit *edtUsuario() const;
    QLineEdit *edtSenhaProvisoria() const { return m_senha; }
    QComboBox *cbReset() const;
    QCheckBox *chkSecao(int i) const { return m_secoes[i]; }
    QLabel *lbGrupo() const { return m_nomeGrupo; }
    QLabel *lbGrupoConsulta() const { return m_nomeGrupoConsulta; }
    // The group lookups of the record area and of the consult panel.
    void escolherGrupo(const QString &numero, const QString &nome);
    void escolherGrupoConsulta(const QString &numero, const QString &nome);
    // Leaving the login field: warns, once for a typed login, when another active operator
    // holds it.
    void saidaUsuario();

    void Limpar() override;

protected:
    bool preencherNovo(QVariantMap &linha) override;
    bool conferir(const QVariantMap &linha) override;
    void antesDeGravar(QVariantMap &linha) override;
    void mostrarCampos(const QVariantMap &linha) override;
    void lerCampos(QVariantMap &linha) const override;
    void habilitarCampos(bool on) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Active operators other than this row that hold the login; -1 when the read failed.
    int loginsIguais(const QString &login, const QVariant &id);
    QString nomeGrupo(const QVariant &numero);
    bool exigeSenha(const QVariantMap &linha) const;

    QString m_grupo;
    QLabel *m_nomeGrupo = nullptr;
    QLabel *m_nomeGrupoConsulta = nullptr;
    QCheckBox *m_secoes[6] = {};
    QLineEdit *m_senha = nullptr;
    QList<QWidget *> m_proprios;
    QString m_loginAvisado;        // the login last warned about, until it is typed again
    bool m_checandoLogin = false;
};

} // namespace velmor

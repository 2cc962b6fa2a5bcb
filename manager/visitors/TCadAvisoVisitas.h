#pragma once
#include "CadastroFrame.h"

class QComboBox;
class QLabel;

namespace velmor {

class CampoData;

// "Aviso para Visitantes": notices about a visitor's document held for a resident, either a
// plain notice ("AVISO") shown when the visitor arrives, or a bar ("PROIBIDO") that refuses
// the visit, each for a period of validity.
class TCadAvisoVisitas : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadAvisoVisitas(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();
    static QString sqlLista();

    CampoData *edbValidadeDe() const { return m_de; }
    CampoData *edbValidadeAte() const { return m_ate; }
    QLabel *nomePessoa() const { return m_nomePessoa; }
    QLineEdit *edtNomeVisitante() const { return m_cNome; }
    QComboBox *cbConsultaPermissao() const { return m_cPermissao; }

    // What the lookups choose (also what a test chooses in their place).
    void escolherPessoa(const QString &id);
    void escolherPessoaConsulta(const QString &id, const QString &nome);
    void escolherUnidadeConsulta(const QString &id);

    void Incluir() override;
    void Alterar() override;
    void Excluir() override;
    void Consultar() override;
    void Executar() override;
    void Limpar() override;

protected:
    bool preencherNovo(QVariantMap &linha) override;
    bool conferir(const QVariantMap &linha) override;
    void mostrarCampos(const QVariantMap &linha) override;
    void lerCampos(QVariantMap &linha) const override;
    void habilitarCampos(bool on) override;
    QString sqlCarga() const override;

private:
    bool checar(const QVariantMap &linha);
    QString m_idPessoa;
    CampoData *m_de = nullptr, *m_ate = nullptr;
    QLabel *m_nomePessoa = nullptr, *m_statusPessoa = nullptr, *m_unidade[3] = {};
    QList<QWidget *> m_proprios;
    QString m_cIdPessoa, m_cIdUni;
    QLineEdit *m_cPessoa = nullptr, *m_cNome = nullptr, *m_cUni[3] = {};
    QComboBox *m_cPermissao = nullptr;
};

} // namespace velmor

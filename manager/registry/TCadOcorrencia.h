#pragma once
#include "CadastroFrame.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace velmor {

class CamposPessoa;

// "Cadastro de Ocorrências": the gatehouse's book of incidents, complaints and shift notes,
// each tied to a person.
class TCadOcorrencia : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadOcorrencia(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    // The rows the lookups hand back, as the operator picks them.
    void escolherPessoa(const QString &id);
    void escolherPessoaConsulta(const QString &id, const QString &nome);
    void escolherUnidadeConsulta(const QString &id, const QString &c1, const QString &c2, const QString &c3);

    CamposPessoa *pessoa() const { return m_pessoa; }
    QLabel *lbStatusPessoa() const { return m_statusPessoa; }
    QComboBox *cbTipo() const { return m_tipo; }
    QPlainTextEdit *edtOcorrencia() const { return m_texto; }
    QLineEdit *edtNomeConsulta() const { return m_cNome; }
    QLineEdit *edtIdPessoaConsulta() const { return m_cIdPessoa; }
    QComboBox *cbTipoConsulta() const { return m_cTipo; }

    void Consultar() override;
    void Limpar() override;

protected:
    QString sqlCarga() const override;
    QString sqlConsulta() const override;
    bool conferir(const QVariantMap &linha) override;
    bool preencherNovo(QVariantMap &linha) override;
    void mostrarCampos(const QVariantMap &linha) override;
    void lerCampos(QVariantMap &linha) const override;

private:
    QString selecao() const;

    QString m_unidadeFiltro;
    CamposPessoa *m_pessoa = nullptr;
    QLabel *m_statusPessoa = nullptr;
    QComboBox *m_tipo = nullptr;
    QPlainTextEdit *m_texto = nullptr;
    QLineEdit *m_cNome = nullptr, *m_cIdPessoa = nullptr;
    QLabel *m_cUnidade[3] = {};
    QComboBox *m_cTipo = nullptr;
};

} // namespace velmor

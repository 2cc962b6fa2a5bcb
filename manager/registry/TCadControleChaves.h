#pragma once
#include "CadastroFrame.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velmor {

class CamposPessoa;

// "Controle de Chaves": the keys of the common areas lent to residents and returned. An area
// whose key is out is not lent again until the key comes back.
class TCadControleChaves : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadControleChaves(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    // The rows the lookups hand back, as the operator picks them.
    void escolherPessoa(const QString &id);
    // A row of the lookup by unit: refused ("Pessoa/Unidade Inativos!") for a person who is
    // not "ATIVO".
    bool escolherPessoaUnidade(const QString &id, const QString &status, bool naConsulta);
    // Refused while another loan of the area is "RETIRADA".
    bool escolherArea(const QString &id, const QString &descricao);
    void escolherAreaConsulta(const QString &id, const QString &descricao);

    CamposPessoa *pessoa() const { return m_pessoa; }
    QLineEdit *edtArea() const { return m_area; }
    QLabel *foto() const { return m_foto; }
    QPushButton *btnBaixar() const { return m_baixar; }
    QLineEdit *edtIdPessoaConsulta() const { return m_cIdPessoa; }
    QLineEdit *edtIdAreaConsulta() const { return m_cIdArea; }
    QComboBox *cbStatusConsulta() const { return m_cStatus; }

    void Alterar() override;
    void Excluir() override;
    void Limpar() override;
    // "Baixar Chave": the key came back.
    void Baixar();

protected:
    QString sqlCarga() const override;
    QString sqlConsulta() const override;
    bool linhaVisivel(const QVariantMap &linha) const override;
    bool preencherNovo(QVariantMap &linha) override;
    bool conferir(const QVariantMap &linha) override;
    void mostrarCampos(const QVariantMap &linha) override;
    void lerCampos(QVariantMap &linha) const override;

private:
    QString selecao() const;
    void lookupPessoa();
    void lookupPessoaUnidade(bool naConsulta);
    void lookupArea(bool naConsulta);
    void mostrarFotoPessoa(const QString &id);

    QString m_idArea;
    CamposPessoa *m_pessoa = nullptr;
    QLineEdit *m_area = nullptr;
    QToolButton *m_btnArea = nullptr;
    QLabel *m_foto = nullptr;
    QPushButton *m_baixar = nullptr;
    QLineEdit *m_cNome = nullptr, *m_cIdPessoa = nullptr, *m_cArea = nullptr, *m_cIdArea = nullptr;
    QComboBox *m_cStatus = nullptr;
};

} // namespace velmor

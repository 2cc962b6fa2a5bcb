#pragma once
#include "CadastroFrame.h"

class QTableWidget;

namespace velmor {

// "Cadastro de Tipo de Equipamento x Dispositivos": the active equipment types, read only,
// with the credential types each accepts.
class TCadTipoEquipamentos : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadTipoEquipamentos(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();
    // "Dispositivos Utilizados" of the current type.
    QTableWidget *dispositivos() const { return m_dispositivos; }

    void Incluir() override {}
    void Alterar() override {}
    void Excluir() override {}
    void Confirma() override {}
    void Executar() override {}

protected:
    QString sqlCarga() const override;

private:
    void carregarDispositivos();
    QTableWidget *m_dispositivos = nullptr;
};

// "Cadastro Tipo de Dispositivos": description, status and panic acceptance of every
// credential type, whatever its status.
class TCad_F_Tipo_Dispositivo : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCad_F_Tipo_Dispositivo(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    void Consultar() override {}
    void Incluir() override {}
    void Excluir() override {}
};

// "Cadastro Tipo de Equipamento X Tipo Dispositivo": which credential types each equipment
// type accepts. A pair has no key of its own: it is the pair of identifiers.
class TCad_F_TpEqpto_TpDispos : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCad_F_TpEqpto_TpDispos(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    // What the two lookups of the record area do with a chosen row.
    void escolherTipoEquipamento(int id, const QString &descricao);
    void escolherTipoDispositivo(int id, const QString &descricao);
    // What the lookups of the consult panel do: filters of "Executar" (0: none).
    void filtrarTipoEquipamento(int id, const QString &descricao);
    void filtrarTipoDispositivo(int id, const QString &descricao);

    void Excluir() override {}
    void Limpar() override;

protected:
    QString sqlCarga() const override;
    QString sqlConsulta() const override;
    QString sqlInclusao() const override;
    bool preencherNovo(QVariantMap &linha) override;
    bool conferir(const QVariantMap &linha) override;
    qlonglong gravar(QVariantMap &linha, bool nova) override;
    void lerCampos(QVariantMap &linha) const override;
    void habilitarCampos(bool on) override;

private:
    QString base() const;
    bool buscarTipo(bool equipamento);

    QVariantMap m_escolha;       // the pair chosen for the row being edited
    QVariantMap m_original;      // that row's pair as stored
    int m_filtroEqt = 0, m_filtroDpt = 0;
    QLineEdit *m_edtFiltroEqt = nullptr, *m_edtFiltroDpt = nullptr;
    QWidget *m_lookups = nullptr;
};

} // namespace velmor

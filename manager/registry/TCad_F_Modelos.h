#pragma once
#include "CadastroFrame.h"

namespace velmor {

// "Cadastro de Modelos": the models of one vehicle maker at a time.
class TCad_F_Modelos : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCad_F_Modelos(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    // The maker's row and its models (only `modelo` when given); false when a read failed.
    bool carregarFabricante(int fabricante, int modelo = 0);
    int fabricante() const { return m_fabricante; }
    QString nomeFabricante() const;
    QPushButton *btnVeiculos() const { return m_veiculos; }

    void Consultar() override;
    void Incluir() override;
    void Cancelar() override;

protected:
    bool event(QEvent *e) override;
    bool podeExcluir(const QVariantMap &linha) override;
    void antesDeGravar(QVariantMap &linha) override;
    void aposGravar(qlonglong id, bool nova) override;
    void habilitarCampos(bool on) override;

private:
    void fecharFabricante();

    int m_fabricante = 0;
    QLabel *m_idFabricante = nullptr;
    QLabel *m_nomeFabricante = nullptr;
    QPushButton *m_veiculos = nullptr;
    QWidget *m_btnFabricante = nullptr;
};

} // namespace velmor

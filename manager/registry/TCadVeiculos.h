/*
 * Declares a CadastroFrame screen that works on one unit, whose id is kept in m_unidade. The
 * overrides fall into two groups: Incluir, Confirma, Cancelar and Consultar are public and can be
 * called directly on this type, while the protected ones are reached through the base class or
 * from inside this one.
 */
#pragma once
#include "CadastroFrame.h"

class QComboBox;
class QLabel;
class QStandardItemModel;
class QTableView;

namespace velmor {

// "Cadastro de Veículos": the vehicles of one unit at a time, with make, model, colour,
// plate, parking space and remark.
class TCadVeiculos : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadVeiculos(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    // Ler_Tabela_Unidade: the unit, its vehicles and its owners.
    bool lerUnidade(int id);
    int unidade() const { return m_unidade; }
    int proprietarios() const;
    QLineEdit *edtPlaca() const;
    QComboBox *cbFabricante() const { return m_fabricante; }
    QComboBox *cbCor() const { return m_cor; }
    QLabel *lbModelo() const { return m_modelo; }
    void escolherModelo(int id, const QString &descricao);

    void Incluir() override;
    void Confirma() override;
    void Cancelar() override;
    void Consultar() override;

protected:
    bool event(QEvent *e) override;
    bool preencherNovo(QVariantMap &linha) override;
    bool podeExcluir(const QVariantMap &linha) override;
    void antesDeGravar(QVariantMap &linha) override;
    void aposGravar(qlonglong id, bool nova) override;
    void mostrarCampos(const QVariantMap &linha) override;
    void lerCampos(QVariantMap &linha) const override;
    void habilitarCampos(bool on) override;

private:
    bool lerListas();
    bool lerVeiculos();
    void lookupModelo();

    int m_unidade = 0;
    int m_idModelo = 0;
    // The empty braces set the three pointers to null, so a read before the labels exist meets
    // null and not an indeterminate address.
    QLabel *m_codigos[3] = {};
    QLabel *m_vagas = nullptr, *m_idUnidade = nullptr, *m_modelo = nullptr;
    QComboBox *m_fabricante = nullptr, *m_cor = nullptr;
    QTableView *m_gradeDonos = nullptr;
    QStandardItemModel *m_donos = nullptr;
    // Holds plain pointers: destroying the list deletes no widget, so their lifetime has to come
    // from elsewhere, such as a Qt parent.
    QList<QWidget *> m_proprios;
};

} // namespace velmor

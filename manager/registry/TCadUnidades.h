#pragma once
#include "CadastroFrame.h"

class QFrame;
class QPlainTextEdit;

namespace velmor {

// "Cadastro de Unidades": units one by one, a building's units in one batch per floor, and
// the reset of the parking counters.
class TCadUnidades : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadUnidades(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    // The batch panel ("Criação de Unidades em Lote").
    QFrame *pnCriarUnidades() const { return m_lote; }
    QLineEdit *campoLote(const QString &nome) const;   // edtInicioUnid, edtIntervaloUnid, ...
    QPlainTextEdit *mmUnidade() const { return m_memo; }
    QPushButton *btnGerar() const { return m_gerar; }
    QPushButton *btnCriarUnidades() const { return m_criar; }
    QPushButton *btnResetVagas() const { return m_reset; }

    void Gerar();
    void ResetVagas();

protected:
    QString sqlCarga() const override;
    QString sqlConsulta() const override;
    bool preencherNovo(QVariantMap &linha) override;
    bool podeExcluir(const QVariantMap &linha) override;
    bool event(QEvent *e) override;

private:
    void cabecalhos();
    void saidaVagas();

    QFrame *m_lote = nullptr;
    QMap<QString, QLineEdit *> m_camposLote;
    QPlainTextEdit *m_memo = nullptr;
    QPushButton *m_gerar = nullptr, *m_criar = nullptr, *m_reset = nullptr;
};

} // namespace velmor

#pragma once
#include "CadastroFrame.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace velmor {

// "Configuração RTSP": the cameras the RTSP photo station takes photos from. Browsing shows
// the addresses with the password part masked; editing shows them as stored.
class TCad_F_Configuracao_RTSP : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCad_F_Configuracao_RTSP(QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    QLineEdit *edtLocal() const { return m_local; }
    QLineEdit *edtEndereco() const { return m_endereco; }
    QLabel *lblQtde() const { return m_qtde; }
    QWidget *painelConsulta() const { return m_consulta; }
    QLineEdit *edtConsultaLocal() const { return m_consultaLocal; }
    QPushButton *btnExecutar() const { return m_executar; }
    QPushButton *btnLimpar() const { return m_limpar; }
    QPushButton *btnCancelarConsulta() const { return m_cancelarConsulta; }
    int linhas() const;
    QString local(int row) const;
    QString endereco(int row) const;   // as stored

    // The address as the list shows it: "user:password@" becomes "user:****@".
    static QString enderecoMascarado(const QString &endereco);

    void Executar();

protected:
    void Consultar() override;
    void Incluir() override;
    void Excluir() override;
    void Alterar() override;
    void Cancelar() override;
    void Confirma() override;
    void habilitarCampos(bool on) override;
    void aposProgresso() override;

private:
    bool ler(const QString &sql, const QVariantList &valores, bool avisarVazio);
    bool lerAtivos();
    void mostrarAtual();
    void definirLinha(int row, const QString &id, const QString &local, const QString &endereco);

    QTableView *m_grid;
    QStandardItemModel *m_model;
    QLineEdit *m_local;
    QLineEdit *m_endereco;
    QLabel *m_qtde;
    QWidget *m_consulta;
    QLineEdit *m_consultaLocal;
    QPushButton *m_executar;
    QPushButton *m_limpar;
    QPushButton *m_cancelarConsulta;
    int m_linhaEditada = -1;
    bool m_nova = false;
};

} // namespace velmor

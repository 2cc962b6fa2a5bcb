#pragma once
#include "CadastroFrame.h"
#include "ImportacaoOrdal.h"

#include <QMap>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;

namespace velmor {

// "IMPORTAÇÃO BANCO DE  DADOS ORDAL": the chosen steps of the legacy import run in order on a
// worker with its own connections; the window shows the running step, the counter and the log.
class TImp_F_Ordal : public CadastroFrame {
    Q_OBJECT
public:
    explicit TImp_F_Ordal(QWidget *parent = nullptr);

    QCheckBox *passo(ImportacaoOrdal::Passo p) const { return m_passos.value(p); }
    QCheckBox *ckbGeraDspFoto() const { return m_geraFoto; }
    QCheckBox *ckbGeraSemModelo() const { return m_semModelo; }
    QCheckBox *ckbGeraDspBiometria() const { return m_geraBio; }
    QComboBox *cbDispositivos() const { return m_tipos; }
    QLineEdit *edtOrigemPessoas() const { return m_origemPes; }
    QLineEdit *edtDestinoPessoas() const { return m_destinoPes; }
    QLineEdit *edtOrigemVisitantes() const { return m_origemVis; }
    QLineEdit *edtDestinoVisitantes() const { return m_destinoVis; }
    QLabel *lbTabela() const { return m_tabela; }
    QLabel *contador() const { return m_contador; }
    QPlainTextEdit *mmLog() const { return m_log; }
    QPushButton *btnCriaColMigracao() const { return m_colunas; }

    // The legacy database this window reads (the installation's by default; tests set theirs
    // and read the start-up values again).
    void setLegado(const ImportacaoOrdal::Legado &legado);
    void lerInicio();

    void Confirma() override;
    void criarColunasFoto();
    void AddLog(const QString &linha);

    void Consultar() override {}
    void Incluir() override {}
    void Alterar() override {}
    void Excluir() override {}
    void Cancelar() override {}

signals:
    void inicioLido();
    void importacaoTerminada();
    void fotosLigadas();

private:
    ImportacaoOrdal::Opcoes opcoes() const;
    void ocupado(bool on);

    ImportacaoOrdal::Legado m_legado;
    int m_leituras = 0;
    QMap<ImportacaoOrdal::Passo, QCheckBox *> m_passos;
    QCheckBox *m_geraFoto, *m_semModelo, *m_geraBio;
    QComboBox *m_tipos;
    QLineEdit *m_origemPes, *m_destinoPes, *m_origemVis, *m_destinoVis;
    QLabel *m_tabela, *m_contador;
    QPlainTextEdit *m_log;
    QPushButton *m_colunas;
};

} // namespace velmor

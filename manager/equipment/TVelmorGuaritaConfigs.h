#pragma once
#include "GuaritaBloco.h"
#include "JanelaVelmor.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace velmor {

class FilaLampada;
class LigacaoMonitor;

// "Configuração Módulo Guarita": reads, edits, keeps and writes back the configuration,
// display lines and labels of a Guarita module and sets its clock, all through requests on
// the monitor's bus that the Guarita driver carries out; collects the module's credential
// list, imports its people and credentials, exports it, and marks credentials for a new
// distribution. One request is outstanding at a time; the wait for its answers is a timer.
class TVelmorGuaritaConfigs : public JanelaVelmor {
    Q_OBJECT
public:
    // The pauses the screen keeps (ms): bus retry, between the block and each display line.
    struct Tempos {
        int religar = 5000;
        int passo = 500;
        int progresso = 60;
    };
    static Tempos &temposPadrao();
    // Opens the exported file for the operator (the desktop's viewer); tests replace it.
    static std::function<bool(const QString &caminho)> &abrirArquivo();

    explicit TVelmorGuaritaConfigs(QWidget *parent = nullptr);
    ~TVelmorGuaritaConfigs() override;

    // State and controls as tests drive them.
    LigacaoMonitor *monitor() const { return m_monitor; }
    const GuaritaBloco::Linha &linha() const { return m_linha; }
    QComboBox *combo(const QString &coluna) const { return m_combos.value(coluna); }
    QLineEdit *linhaDisplay(int n) const { return n == 1 ? m_edLinha1 : m_edLinha2; }
    bool esperando() const { return m_espera.isActive(); }
    QString aguardado() const { return m_auxCmdWaitReturn; }
    QTableWidget *gradeColeta() const { return m_stgRecolhe; }
    QTableWidget *gradeBlocos() const { return m_blocos; }
    QTableWidget *gradeLabels() const { return m_labels; }
    QTableWidget *gradeMassa() const { return m_massa; }
    QComboBox *tiposMassa() const { return m_cbTipos; }
    QLabel *qtde() const { return m_lbQtde; }
    void setRotaHorario(const QString &rota, const QString &grupo);
    QPushButton *botao(const QString &texto) const;

    // The commands of the buttons.
    void lerDadosGuarita();
    void cancelar();
    void salvarConf();
    void atualizarGuarita();
    void dataHora();
    void importarLabels();
    void enviarLabels();
    void recolher();
    void importarPessoa();
    void importarDispositivo();
    void gerarCsv();
    void executarMassa();
    void liberarMassa();

protected:
    void aoFechar() override;

private:
    QWidget *montarGeral();
    QWidget *montarTeclas();
    QWidget *montarDesperta();
    QWidget *montarPanico();
    QWidget *montarLabels();
    QWidget *montarRecolher();
    QWidget *montarMassa();
    QComboBox *novoCombo(const QString &coluna);
    QPushButton *novoBotao(const QString &texto, void (TVelmorGuaritaConfigs::*acao)());

    void mensagemBus(const QString &codigo, const QString &texto);
    void log(const QString &texto);
    bool guardaOcupado();
    bool guardaConexao();
    void iniciarEspera(int segundos);
    void terminarEspera();
    bool enviar(const QString &mensagem);

    bool abrirConfig();
    void mostrarLinha();
    void abrirLabels();
    bool gravarLinhaLabel(QTableWidget *g, int linha);
    bool gravarLabelsPendentes();
    void salvarLabels() { gravarLabelsPendentes(); }
    void labelsRecebidos(const QString &parte, const QString &dados);
    void gravarLabels(const QStringList &lista);
    void loteRecebido(const QString &texto);
    void carregarTipos();
    QString condicaoTipo(QVariantList *valores) const;

    Tempos m_tempos;
    LigacaoMonitor *m_monitor = nullptr;
    FilaLampada *m_fila = nullptr;
    QTabWidget *m_abas = nullptr;
    QListWidget *m_log = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QLabel *m_aidWait = nullptr;
    QProgressBar *m_progresso = nullptr;
    QMap<QString, QComboBox *> m_combos;
    QLineEdit *m_edLinha1 = nullptr;
    QLineEdit *m_edLinha2 = nullptr;
    QPushButton *m_btSalva = nullptr;
    QPushButton *m_btImportarPessoa = nullptr;
    QTableWidget *m_blocos = nullptr;
    QTableWidget *m_labels = nullptr;
    QTableWidget *m_stgRecolhe = nullptr;
    QTableWidget *m_massa = nullptr;
    QComboBox *m_cbTipos = nullptr;
    QLabel *m_lbQtde = nullptr;
    QLineEdit *m_edRota = nullptr;
    QLineEdit *m_edRotaNome = nullptr;
    QLineEdit *m_edHorario = nullptr;
    QLineEdit *m_edHorarioNome = nullptr;

    GuaritaBloco::Linha m_linha;
    bool m_preenchendo = false;
    QSet<int> m_pendLabels, m_pendBlocos; // rows edited in place, not stored yet
    QString m_auxCmdWaitReturn;
    QTimer m_espera;
    QStringList m_partes;
    QStringList m_codigosTipo;
    int m_auxStgRecolheIdx = 0;
};

} // namespace velmor

#pragma once
#include "CadastroFrame.h"
#include "TCadBioDigitais.h"

#include <QPoint>
#include <QPointer>

class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;

namespace velmor {

class LeituraMesa;
class LigacaoMonitor;


// "Cadastro de Dispositivos": the credentials of one person at a time (cards, tags, remote
// controls, faces, fingerprints, plates, keypad passwords), the code converter, the desk
// reader, the fingerprint windows, and the distribution request with its progress: "0003"
// to the monitor, its replies, the list of what is still pending and the on-line check.
class TCadDispositivos : public CadastroFrame {
    Q_OBJECT
public:
    // Waits of the screen; tests shorten them.
    struct Tempos {
        int antesDoEnvio = 1000;     // before "0003"
        int semResposta = 10000;     // answer to "0003"
        int execucao = 15000;        // after each "0003B"
        int espera = 3000;           // reads of the pending wait
        int pendentes = 30000;       // refresh of the pending list
        int religar = 5000;          // bus re-dial
        int liberar = 5000;          // re-release with the monitor not yet connected
        int devolucao = 1000;        // fingerprint window hand-back
        int leitura = 500;           // desk reader polls
        int maxLeituras = 20;        // reads of the pending wait
    };
    static Tempos &temposPadrao();
    explicit TCadDispositivos(QWidget *parent = nullptr);
    TCadDispositivos(const Tempos &tempos, QWidget *parent);
    ~TCadDispositivos() override;
    static DescricaoCadastro descricaoTela();

    // ---- People ----
    QTableWidget *pessoas() const { return m_pessoas; }
    int pessoa() const { return m_pessoa; }
    void setPessoaAtual(int linha);
    QLabel *lbRota() const { return m_lbRota; }
    QLabel *lbHorario() const { return m_lbHorario; }
    QLabel *lbFace() const { return m_lbFace; }
    QLineEdit *edtNome() const { return m_cNome; }
    QLineEdit *edtIdPessoa() const { return m_cId; }
    QLineEdit *edtCodigoConsulta() const { return m_cCodigo; }

    // ---- Credential ----
    QLineEdit *edtCodigo() const;
    int tipo() const { return m_tipo; }
    QString padrao() const { return m_padrao; }
    // What the type lookup does with a chosen type, then the per-person limit.
    void escolherTipo(int tipo);
    // What the vehicle lookup does with a chosen vehicle.
    void escolherVeiculo(int veiculo, const QString &placa);
    void saidaCodigo();
    // The credential validation: the code made as it will be stored; false (after the
    // duplicate's message) when it cannot be stored.
    bool validar(QString &codigo, int tipo, const QVariant &idProprio);
    bool carregarDispositivos();

    // ---- Converter ----
    QLineEdit *edtHexa() const { return m_hexa; }
    QLineEdit *edtWiegand() const { return m_wiegand; }
    QLineEdit *edtDecimal() const { return m_decimal; }
    void saidaHexa();
    void calcular();
    // The code field's pop-up: "Hexa", "Wiegand" or "Decimal".
    void converterCodigo(const QString &campo);
    // What dragging a converter field carries: its whole text, which a drop on the code field
    // or on the consult's code field puts there.
    static QMimeData *arrasteConversor(const QLineEdit *campo);

    // ---- Desk reader ----
    QToolButton *btnLeitor() const { return m_btnLeitor; }
    void lerMesa();
    // ---- Automatic faces ----
    bool faceAutomatica() const { return m_faceAuto; }
    void alternarFaceAutomatica();
    // ---- Fingerprints ----
    TCadBioDigitais *abrirDigital(const QString &escolha);
    TCadBioDigitais *janelaDigital() const { return m_bio.data(); }

    // ---- Distribution ----
    LigacaoMonitor *monitor() const { return m_monitor; }
    QTableWidget *pendentes() const { return m_pendentes; }
    bool pendentesVerde() const { return m_pendVerde; }
    QPlainTextEdit *log() const { return m_log; }
    QTabWidget *abas() const { return m_abas; }
    bool esperando() const { return m_esperando; }
    QLabel *lbEspera() const { return m_lbEspera; }
    int leituras() const { return m_leituras; }
    void recarregarPendentes(bool online);
    bool verificaOnLine();
    void enviarSolicitacao();
    void Atualizar();
    void LiberarAtualizacao();

    void Consultar() override;
    void Incluir() override;
    void Alterar() override;
    void Excluir() override;
    void Cancelar() override;
    void Confirma() override;
    void Executar() override;
    void Limpar() override;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    QString sqlCarga() const override;
    bool carregarDados() override;
    bool preencherNovo(QVariantMap &linha) override;
    bool conferir(const QVariantMap &linha) override;
    void antesDeGravar(QVariantMap &linha) override;
    void aposGravar(qlonglong id, bool nova) override;
    void habilitarCampos(bool on) override;
    void lerCampos(QVariantMap &linha) const override;
    void mostrarCampos(const QVariantMap &linha) override;
    void aoFechar() override;

private:
    void montarTela();
    bool consultarPessoas(const QString &pessoaHandover);
    void pessoaMudou();
    bool lerTipo(int tipo);
    void mensagemBus(const QString &codigo, const QString &texto);
    void registrar(const QString &linha);
    void iniciarEspera(bool zerar);
    void tickEspera();
    // The wait indicator ("Aguarde..."), always with what is being waited for.
    void indicador(bool on, const QString &motivo = QString());
    bool faceRecusada();
    // After a save: when the person's route has equipment and none of it accepts the
    // credential's type, says so, naming each equipment and the pair it lacks, and offers the
    // accepted-pairs window. True when the operator went there.
    bool avisarSemParAceito();
    bool liberarDispositivo();
    void criarFaceAutomatica();
    void devolucaoDigital();
    void receberCodigo(const QString &codigo, int tipoLeitor);
    bool excluirTransacao(const QVariant &id);

    Tempos m_tempos;
    // People
    QTableWidget *m_pessoas = nullptr;
    QList<QVariantMap> m_linhasPessoas;
    int m_pessoa = 0;
    QLabel *m_lbUnidade = nullptr, *m_lbRota = nullptr, *m_lbHorario = nullptr, *m_lbFace = nullptr;
    QLabel *m_foto = nullptr, *m_lbTamanho = nullptr, *m_lbPadrao = nullptr, *m_lbTipo = nullptr;
    QLineEdit *m_cNome = nullptr, *m_cId = nullptr, *m_cCodigo = nullptr;
    QString m_filtroUnidade;
    // Credential being edited
    int m_tipo = 0;
    int m_veiculo = 0;
    QString m_padrao;
    int m_min = 0, m_max = 0;
    QWidget *m_btnTipo = nullptr, *m_btnVeiculo = nullptr;
    // Converter
    QLineEdit *m_hexa = nullptr, *m_wiegand = nullptr, *m_decimal = nullptr;
    // Desk reader
    QToolButton *m_btnLeitor = nullptr;
    QString m_leitorMesa;
    QPoint m_arrasteInicio;
    LeituraMesa *m_leitura = nullptr;
    bool m_faceAuto = false;
    // Fingerprints
    QPointer<TCadBioDigitais> m_bio;
    QString m_bioPrograma;
    bool m_bioAtualiza = false;
    QTimer *m_tmDevolucao = nullptr;
    // Distribution
    LigacaoMonitor *m_monitor = nullptr;
    QTabWidget *m_abas = nullptr;
    QTableWidget *m_pendentes = nullptr;
    QLabel *m_lampPend = nullptr;
    bool m_pendVerde = true;
    QPlainTextEdit *m_log = nullptr;
    QLabel *m_lbEspera = nullptr;
    bool m_esperando = false;
    int m_leituras = 0;
    QTimer *m_tmResposta = nullptr, *m_tmEspera = nullptr, *m_tmPendentes = nullptr;
};

} // namespace velmor

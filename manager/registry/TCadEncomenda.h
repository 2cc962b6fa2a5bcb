#pragma once
#include "CadastroFrame.h"

class QComboBox;
class QFrame;
class QProgressBar;
class QThread;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace velmor {

class CamposPessoa;
class CanalFotos;
class EnvioSmtp;
class AvisoWhatsApp;
struct ResultadoWpp;

// "Cadastro de Encomendas": the parcels the gatehouse receives for the residents, each with a
// pickup code, a photo of the goods on arrival and of the pickup when it is handed over, and
// the log of the notices sent about it.
class TCadEncomenda : public CadastroFrame {
    Q_OBJECT
public:
    struct Tempos {
        int fecharEstacao = 1000;   // after asking the RTSP station to close
        int religarFotos = 5000;    // re-dial of the photo channel
        int pausaEmail = 1000;      // after each e-mail
        int limiteSmtp = 60000;     // connect and send, each
        int limiteWhatsApp = 30000; // one gateway request
    };
    explicit TCadEncomenda(QWidget *parent = nullptr) : TCadEncomenda(Tempos(), parent) {}
    TCadEncomenda(const Tempos &tempos, QWidget *parent = nullptr);
    ~TCadEncomenda() override;
    static DescricaoCadastro descricaoTela();

    // TextoAleatorio: a 10-character pickup code of capital letters and digits, each drawn
    // from the system's secure generator, that no parcel of any status has; empty after the
    // "Erro Sql" of a failed look-up.
    static QString TextoAleatorio(const QSqlDatabase &db);

    // The rows the lookups hand back, as the operator picks them.
    void escolherPessoa(const QString &id);
    void escolherTipo(const QString &id, const QString &descricao);

    CamposPessoa *pessoa() const { return m_pessoa; }
    QLabel *lbIdPessoa() const { return m_idPessoaRotulo; }
    QLineEdit *edtTipo() const { return m_tipo; }
    QLineEdit *edtRetiradoPor() const { return m_retiradoPor; }
    QLineEdit *edtObservacao() const { return m_observacao; }
    QLabel *lbDataRetirada() const { return m_dataRetirada; }
    QLabel *fotoPessoa() const { return m_fotoPessoa; }
    QLabel *fotoEncomenda() const { return m_fotoEncomenda; }
    QLabel *fotoRetirada() const { return m_fotoRetirada; }
    QPushButton *btnFotoEncomenda() const { return m_btnFotoEncomenda; }
    QPushButton *btnFotoRetirada() const { return m_btnFotoRetirada; }
    QPushButton *btnBaixar() const { return m_baixar; }
    QFrame *pnBaixa() const { return m_pnBaixa; }
    QLabel *lbBaixa() const { return m_lbBaixa; }
    QLineEdit *edtBaixa() const { return m_edtBaixa; }
    QPushButton *btnBaixaSim() const { return m_baixaSim; }
    QPushButton *btnBaixaNao() const { return m_baixaNao; }
    QTabWidget *paginas() const { return m_paginas; }
    QStandardItemModel *avisos() const { return m_avisos; }
    CanalFotos *canalFotos() const { return m_canal; }
    QComboBox *cbStatusConsulta() const { return m_cStatus; }
    QPushButton *btnEmailCorrente() const { return m_emailCorrente; }
    QPushButton *btnEmailPendentes() const { return m_emailPendentes; }
    QPushButton *btnWppCorrente() const { return m_wppCorrente; }
    QPushButton *btnWppPendentes() const { return m_wppPendentes; }
    QLabel *lbStatusEnvio() const { return m_statusEnvio; }
    QProgressBar *pbEnvio() const { return m_pbEnvio; }
    // A notice run in progress (its buttons are disabled meanwhile).
    bool enviando() const { return m_emailRodando || m_wppRodando; }
    QLineEdit *edtDataDe() const { return m_cDataDe; }
    QLineEdit *edtDataAte() const { return m_cDataAte; }

    void Alterar() override;
    void Limpar() override;
    // "Baixar ": the hand-over panel for the current parcel.
    void Baixar();
    // Exibe_Fotos and Carrega_Encomenda_Avisos of the current parcel.
    void exibirFotos();
    bool carregarAvisos();

    // Enviando_Email: mode "1" the current parcel, "T" the list from the current row on. The
    // mail is sent by a client on its own thread; the run goes on by its signals.
    void Enviando_Email(const QString &modo);
    // The WhatsApp notice of the current parcel ("Enviar Aviso Corrente"), and of every
    // pending parcel ("Enviar Avisos Pendentes").
    void enviarWppCorrente();
    void enviarWppPendentes();

signals:
    // A notice run ended (whatever its outcome); for a WhatsApp notice of the current parcel
    // with its result text.
    void envioTerminado(const QString &resultado);

protected:
    QString sqlCarga() const override;
    QString sqlConsulta() const override;
    bool linhaVisivel(const QVariantMap &linha) const override;
    bool preencherNovo(QVariantMap &linha) override;
    bool conferir(const QVariantMap &linha) override;
    void antesDeGravar(QVariantMap &linha) override;
    void aposGravar(qlonglong id, bool nova) override;
    void mostrarCampos(const QVariantMap &linha) override;
    void lerCampos(QVariantMap &linha) const override;
    void habilitarCampos(bool on) override;

    QString selecao() const;
    QString idEncomenda() const;

private:
    void montarPaginas(QWidget *area);
    void montarBaixa();
    void montarConsulta();
    void confirmarBaixa();
    void fotoPelaEstacao(const QString &tpFoto);
    void pedirFoto(const QString &tpFoto);
    void lookupPessoa();
    void lookupTipo();
    void lookupUnidade(bool naConsulta);
    void conferirData(QLineEdit *campo);
    void montarAvisos();
    void emailConectado(bool ok, const QString &erro);
    void proximoEmail();
    void emailEnviado(bool ok, const QString &erro);
    void fimEmail(bool mensagemFinal);
    // The notices' worker reads the gateway's address at the start of each run.
    void lerGateway();
    QString sqlPendentes() const;
    void pendentesLidos(bool ok, const QList<QVariantMap> &linhas);
    void avisarWpp();
    void wppAvisado(const ResultadoWpp &r);
    // The notices' worker, started on the first notice.
    AvisoWhatsApp *avisoWpp();
    void proximoWpp();
    void fimWpp(const QString &resultado);

    Tempos m_tempos;
    QString m_idTipo;
    CamposPessoa *m_pessoa = nullptr;
    QLabel *m_idPessoaRotulo = nullptr;
    QLineEdit *m_tipo = nullptr;
    QLineEdit *m_retiradoPor = nullptr, *m_observacao = nullptr;
    QLabel *m_dataRetirada = nullptr;
    QLabel *m_fotoPessoa = nullptr, *m_fotoEncomenda = nullptr, *m_fotoRetirada = nullptr;
    QPushButton *m_btnFotoEncomenda = nullptr, *m_btnFotoRetirada = nullptr;
    QPushButton *m_baixar = nullptr;
    QFrame *m_pnBaixa = nullptr;
    QLabel *m_lbBaixa = nullptr;
    QLineEdit *m_edtBaixa = nullptr;
    QPushButton *m_baixaSim = nullptr, *m_baixaNao = nullptr;
    QTabWidget *m_paginas = nullptr;
    QStandardItemModel *m_avisos = nullptr;
    QTableView *m_gradeAvisos = nullptr;
    CanalFotos *m_canal = nullptr;
    QLineEdit *m_cNome = nullptr, *m_cUnidade[3] = {};
    QComboBox *m_cStatus = nullptr;
    QLineEdit *m_cDataDe = nullptr, *m_cDataAte = nullptr;

    // Notices.
    QPushButton *m_emailCorrente = nullptr, *m_emailPendentes = nullptr, *m_wppCorrente = nullptr, *m_wppPendentes = nullptr;
    QLabel *m_statusEnvio = nullptr;
    QProgressBar *m_pbEnvio = nullptr, *m_atividade = nullptr;
    QThread *m_threadSmtp = nullptr;
    EnvioSmtp *m_smtp = nullptr;
    QThread *m_threadWpp = nullptr;
    AvisoWhatsApp *m_avisoWpp = nullptr;
    QPair<QString, QList<QStringList>> m_avisosProntos;   // a parcel's log as the worker read it
    bool m_emailRodando = false, m_wppRodando = false;
    QString m_modoEmail, m_nomeCondominio, m_nomeEmail;
    int m_linhaEmail = 0, m_contaEmail = 0;
    bool m_emailOk = false;
    bool m_emailEsperaLinhas = false;   // the "T" run waits for rows still being read
    QVariantMap m_encEmail;
    bool m_wppTotal = false;
    int m_linhaWpp = 0, m_erros = 0, m_sucessos = 0;
    bool m_parar = false;
};

} // namespace velmor

#pragma once
#include "CadastroFrame.h"

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QComboBox;
class QLabel;
class QTabWidget;
class QTableView;
class QStandardItemModel;
class QToolButton;

namespace velmor {

class CanalFotos;
class CapturaFacial;
class LigacaoMonitor;

// "Cadastro de Pessoas": the residents and staff with their unit, route, schedule group,
// kinship and validity. Deleting a person withdraws the person's credentials (one unit of
// work) and then asks the monitor to bring the equipment up to date ("0003", "cadpes").
class TCadPessoas : public CadastroFrame {
    Q_OBJECT
public:
    // Waits of the screen; tests shorten them.
    struct Tempos {
        int antesDoAviso = 1000;      // pause before "0003"
        int semResposta = 15000;      // answer time-out
        int pessoasUnidade = 500;     // refresh of "Pessoas da Unidade"
        int religar = 5000;           // bus re-dial
        int fecharEstacao = 1000;     // after asking the other station to close
        int iniciarEstacao = 2000;    // after starting a station, before dialling it
        int mostrarImportada = 1000;  // after starting the converter
        int terminal = 30000;         // one request to a face terminal
    };
    // The waits of screens opened from the menu.
    static Tempos &temposPadrao();
    explicit TCadPessoas(QWidget *parent = nullptr);
    TCadPessoas(const Tempos &tempos, QWidget *parent);

    static DescricaoCadastro descricaoTela();
    // The statement of the person list: the people with their unit codes, route and group
    // descriptions in one read.
    static QString sqlLista();

    // The choices the lookups make (also what a test makes in their place).
    void escolherUnidade(const QString &id, const QString &c1, const QString &c2, const QString &c3);
    void escolherRota(const QString &id, const QString &descricao);
    void escolherGrupo(const QString &id, const QString &descricao);
    void escolherParentesco(int id);

    QComboBox *cblParentesco() const { return m_parentesco; }
    QCheckBox *chkAcertoUnidade() const { return m_acerto; }
    QTableView *gradePessoasUnidade() const { return m_gradeUnidade; }
    int pessoasDaUnidade() const;
    LigacaoMonitor *monitor() const { return m_monitor; }
    bool aguardando() const { return m_aguardando; }
    QToolButton *btnEndereco() const { return m_endereco; }
    QLabel *unidade(int n) const { return m_unidade[n - 1]; }
    QLabel *rota() const { return m_rota; }
    QLabel *grupo() const { return m_grupo; }
    QLabel *foto() const { return m_foto; }

    // Photos: the two stations, the import of a file and the photo channel.
    CanalFotos *canalFotos() const { return m_canal; }
    QWidget *painelFotos() const { return m_painelFotos; }
    QPushButton *btnWebCam() const { return m_btnWebCam; }
    QPushButton *btnRtsp() const { return m_btnRtsp; }
    QPushButton *btnImportar() const { return m_btnImportar; }
    // The file the import converts (a file dialog unless a test sets its own chooser).
    void setEscolherArquivo(std::function<QString()> f) { m_escolherArquivo = std::move(f); }
    void fotoPelaEstacao(const QString &caption);
    void importarFoto();
    void mostrarFotoAtual();
    // Face capture on a terminal of the list.
    QComboBox *cbListaFaciais() const { return m_faciais; }
    QPushButton *btnFotoFacial() const { return m_btnFacial; }
    CapturaFacial *captura() const { return m_captura; }
    void fotoFacial();

    // Consult panel fields.
    QLineEdit *edtConsultaId() const { return m_cId; }
    QLineEdit *edtConsultaNome() const { return m_cNome; }
    QComboBox *cbConsultaStatus() const { return m_cStatus; }
    QComboBox *cbConsultaParentesco() const { return m_cParentesco; }
    void escolherUnidadeConsulta(const QString &id);

    void Confirma() override;
    void Excluir() override;
    void Incluir() override;
    void Consultar() override;
    void Limpar() override;

    // Personal data ("Dados LGPD").
    QPushButton *btnLGPD() const { return m_btnLgpd; }
    QPushButton *btnConfirmaCRYP() const { return m_btnConfirmaCryp; }
    QLineEdit *campoCryp(const QString &coluna) const { return m_cryp.value(coluna); }
    bool concordou() const { return m_concordo; }
    void Carrega_Cryp(const QString &id);
    void Limpa_Cryp();
    bool Grava_Cryp(const QString &id);
    bool Atualiza_Cryp(const QString &id);

    // The person's passages (tab "Eventos").
    QLineEdit *edtEventoDe() const { return m_evDe; }
    QLineEdit *edtEventoAte() const { return m_evAte; }
    QPushButton *btnConsultaEventos() const { return m_btnEventos; }
    int eventos() const;
    QString evento(int linha, int coluna) const;
    void Consulta_Eventos();
    // The check made when a date field of the events or of the consult is left; false (with
    // its message) when the text is refused.
    bool conferirData(QLineEdit *campo);

    // Unit repair of a person whose unit is no longer active (Acerta_Dupla_Unidade).
    void acertarUnidade(const QVariantMap &linha);
    // "Exibir endereço da Unidade."
    void mostrarEndereco();

protected:
    QString sqlConsulta() const override;
    bool linhaVisivel(const QVariantMap &linha) const override;
    bool preencherNovo(QVariantMap &linha) override;
    bool conferir(const QVariantMap &linha) override;
    void antesDeGravar(QVariantMap &linha) override;
    void mostrarCampos(const QVariantMap &linha) override;
    void lerCampos(QVariantMap &linha) const override;
    void habilitarCampos(bool on) override;
    void aoFechar() override;
    // The catalogues fed to the drop-downs are read again whenever the window comes up, so
    // that a kinship added in its own window meanwhile can be chosen at once.
    bool event(QEvent *e) override;

private:
    void montarTela();
    // A required field missing: the message, and when its catalogue holds no active row, the
    // window where the catalogue is filled.
    void faltaInformar(const QString &mensagem, const QString &tabela, const QString &codigo,
                       const QString &botaoMenu);
    void montarConsultaPessoa();
    bool lerParentescos();
    void aoMudarLinha();
    void lerPessoasDaUnidade();
    void avisarMonitor();
    void mensagemBus(const QString &codigo, const QString &texto);
    void pararEspera();
    void lookupUnidade(bool consulta);
    void lookupRota(bool consulta);
    void lookupGrupo(bool consulta);
    void montarDadosPessoais(QTabWidget *paginas);
    void montarFotos(QHBoxLayout *ao);
    void montarEventos(QTabWidget *paginas);
    void lerFaciais();
    void aposGravar(qlonglong id, bool nova) override;

    Tempos m_tempos;
    LigacaoMonitor *m_monitor = nullptr;
    bool m_aguardando = false;
    QTimer *m_timeOut = nullptr;
    QTimer *m_timerUnidade = nullptr;
    QString m_idUni, m_idRot, m_idGrh;
    QString m_cIdUni, m_cIdRot, m_cIdGrh;
    QComboBox *m_parentesco = nullptr;
    QComboBox *m_status = nullptr;
    QLabel *m_unidade[3] = {};
    QLabel *m_rota = nullptr, *m_grupo = nullptr, *m_foto = nullptr;
    QLineEdit *m_validadeDe = nullptr, *m_validadeAte = nullptr;
    QCheckBox *m_acerto = nullptr;
    QToolButton *m_endereco = nullptr;
    QTabWidget *m_paginas = nullptr;
    QTableView *m_gradeUnidade = nullptr;
    QStandardItemModel *m_modeloUnidade = nullptr;
    QList<QWidget *> m_proprios;   // own fields of the record area
    CanalFotos *m_canal = nullptr;
    QWidget *m_painelFotos = nullptr;
    QPushButton *m_btnWebCam = nullptr, *m_btnRtsp = nullptr, *m_btnImportar = nullptr;
    std::function<QString()> m_escolherArquivo;
    QLineEdit *m_evDe = nullptr, *m_evAte = nullptr;
    QPushButton *m_btnEventos = nullptr;
    QStandardItemModel *m_modeloEventos = nullptr;
    int m_abaEventos = -1;
    QComboBox *m_faciais = nullptr;
    QPushButton *m_btnFacial = nullptr;
    CapturaFacial *m_captura = nullptr;
    QString m_facialIp, m_facialPessoa;   // the Control iD capture waiting for "0040"
    // Personal data: the notice accepted, typing seen, and whose data the fields hold ("" for
    // nobody's, "novo" for the person being included).
    bool m_gravando = false;
    bool m_concordo = false, m_alterouCryp = false, m_alterouCryp2 = false;
    QString m_dadosDe;
    QMap<QString, QLineEdit *> m_cryp;
    QWidget *m_pnLgpd = nullptr;
    QWidget *m_aviso = nullptr;
    QPushButton *m_btnLgpd = nullptr, *m_btnConfirmaCryp = nullptr;
    // Consult panel.
    QLineEdit *m_cId = nullptr, *m_cNome = nullptr, *m_cUni[3] = {}, *m_cRota = nullptr, *m_cGrupo = nullptr;
    QComboBox *m_cParentesco = nullptr, *m_cStatus = nullptr;
};

} // namespace velmor

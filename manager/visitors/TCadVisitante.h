#pragma once
#include "CadastroFrame.h"
#include "RegrasVisita.h"

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace velmor {

class CanalFotos;
class CapturaFacial;
class LeituraMesa;
class LigacaoMonitor;

// "Cadastro de Visitantes": one row of VISITANTE per visit. The document is the visitor's
// identity: leaving it checks notices, open visits and earlier visits; the visit is ended by
// "Baixar Visita", never deleted, and handed to the visitor synchroniser for the face terminals.
class TCadVisitante : public CadastroFrame {
    Q_OBJECT
public:
    // Waits of the screen; tests shorten them.
    struct Tempos {
        int religar = 5000;           // bus and photo channel re-dial
        int leitor = 500;             // desk reader tick
        int fecharEstacao = 1000;     // after asking the other station to close
        int iniciarEstacao = 2000;    // after starting a station, before dialling it
        int mostrarImportada = 1000;  // after starting the converter
        int terminal = 30000;         // one request to a face terminal
        int capturaControlId = 15000; // a Control iD picture coming back through the monitor
    };
    static Tempos &temposPadrao();
    explicit TCadVisitante(QWidget *parent = nullptr);
    TCadVisitante(const Tempos &tempos, QWidget *parent);

    static DescricaoCadastro descricaoTela();
    // The visits with their origin and unit codes in one read; ends with its WHERE clause.
    static QString sqlLista();

    // Fields of the record area.
    QLineEdit *edbDocumento() const;
    QLineEdit *edbDispAcesso() const;
    QComboBox *cbbTipoDocumento() const { return m_tpDocumento; }
    QComboBox *cbbRota() const { return m_rota; }
    QComboBox *cbbAutorizou() const { return m_autorizou; }
    QComboBox *cbbTipoVisita() const { return m_tipo; }
    QComboBox *cbbGrupo() const { return m_grupo; }
    QComboBox *cbbFabricante() const { return m_fabricante; }
    QComboBox *cbbModelo() const { return m_modelo; }
    QComboBox *cbbCor() const { return m_cor; }
    QLabel *unidade(int n) const { return m_unidade[n - 1]; }
    QLabel *expira() const { return m_expira; }
    QLabel *foto() const { return m_foto; }
    QWidget *pnAviso() const { return m_pnAviso; }
    QPlainTextEdit *mmAvisos() const { return m_memo; }
    QTabWidget *paginas() const { return m_paginas; }
    QTableWidget *stgVisitante() const { return m_placas; }
    QLabel *fotoPlaca() const { return m_fotoPlaca; }
    QToolButton *btnEndereco() const { return m_endereco; }
    QPushButton *btnReader() const { return m_btnReader; }
    // The value a column of the shown or pending row holds.
    QVariant campo(const QString &coluna) const;

    // What the operator does.
    void escolherUnidade(const QString &id, const QString &c1, const QString &c2, const QString &c3);
    void saidaDocumento();
    void saidaDispAcesso();
    void moverExpira(int botao, int sentido);   // botao 1 days, 2 hours, 3 minutes; sentido +1/-1
    void confirmaPlaca();                       // "Confirma" of the plate grid
    void Baixar_Visita();
    void Dentro();
    void Hoje();
    void Fora();
    void mostrarEndereco();
    void fecharAviso();
    void Inicia_Leitor_USB();

    // Consult panel.
    QLineEdit *filtroTexto(const QString &nome) const { return m_cTextos.value(nome); }
    QComboBox *cbConsultaStatus() const { return m_cStatus; }
    QComboBox *cbOrdem() const { return m_cOrdem; }
    void escolherUnidadeConsulta(const QString &id) { m_cIdUni = id; }
    bool conferirData(QLineEdit *campo);

    // Photos.
    CanalFotos *canalFotos() const { return m_canal; }
    QComboBox *cbListaFaciais() const { return m_faciais; }
    CapturaFacial *captura() const { return m_captura; }
    bool pedindoFoto() const { return m_pedidoFoto; }
    void setEscolherArquivo(std::function<QString()> f) { m_escolherArquivo = std::move(f); }
    void fotoPelaEstacao(const QString &caption);
    void fotoFacial();
    void importarFoto();
    void Exibe_Fotos(QLabel *alvo, const QString &id, const QString &emprestada);
    void Apagar_Foto_Visita();

    // Hand-over to the visitor synchroniser.
    QPushButton *btnAtualizaFaciais() const { return m_btnAtualiza; }
    QLabel *lbDisponivel() const { return m_lbDisponivel; }
    QString corBusy() const;
    QString corAtualizado() const;
    bool atividade() const { return m_atividade; }
    QTimer *tmTimeOut() const { return m_tmTimeOut; }
    QTimer *tmTimeOutGeral() const { return m_tmTimeOutGeral; }
    LigacaoMonitor *monitor() const { return m_monitor; }
    void Atual_Faciais();
    void setParametro(const QString &value) override;

    void Incluir() override;
    void Alterar() override;
    // Visits are never deleted: they end with "Baixar Visita".
    void Excluir() override {}
    void Cancelar() override;
    void Consultar() override;
    void Executar() override;
    void Limpar() override;

protected:
    bool preencherNovo(QVariantMap &linha) override;
    bool conferir(const QVariantMap &linha) override;
    void antesDeGravar(QVariantMap &linha) override;
    void aposGravar(qlonglong id, bool nova) override;
    void mostrarCampos(const QVariantMap &linha) override;
    void lerCampos(QVariantMap &linha) const override;
    void habilitarCampos(bool on) override;
    void aoFechar() override;

private:
    void montarTela();
    void montarConsultaVisita();
    void montarFotos(QWidget *area);
    void Abrir_Tabelas_Auxliares();
    bool lerCombo(QComboBox *cb, const QString &sql, const QVariantList &valores = {});
    void lerModelos(const QVariant &fabricante);
    void lerAutorizou(const QString &unidade);
    void aoMudarLinha();
    void listaRapida(const QString &sql);
    bool recarregarVisita(const QString &id);
    void voltarNavegacao();
    void aplicarCopia(const QVariantMap &copia);
    void mostrarAvisos(const QList<AvisoVisitante> &avisos);
    void aposEscrita(const QString &id);
    void Limpa_Foto_Antiga();
    void mostrarFotoAtual();
    void fotoRecebida(const QString &id);
    void mensagemBus(const QString &codigo, const QString &texto);
    void estado(const QString &status);
    void Atualizar_Faciais_Visitantes(const QString &id);
    int faciais();
    void pintarAtualizado();
    QString pastaFotos() const;

    Tempos m_tempos;
    QVariantMap m_proprio;   // the own columns of the shown or pending row
    QComboBox *m_tpDocumento = nullptr, *m_rota = nullptr, *m_autorizou = nullptr, *m_tipo = nullptr,
              *m_grupo = nullptr, *m_fabricante = nullptr, *m_modelo = nullptr, *m_cor = nullptr;
    QLabel *m_unidade[3] = {};
    QLabel *m_chegada = nullptr, *m_expira = nullptr, *m_saida = nullptr, *m_status = nullptr, *m_origem = nullptr;
    QLabel *m_foto = nullptr, *m_fotoPlaca = nullptr;
    QWidget *m_pnPessoa = nullptr, *m_pnAviso = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QTabWidget *m_paginas = nullptr;
    QTableWidget *m_placas = nullptr;
    QToolButton *m_endereco = nullptr;
    QPushButton *m_btnReader = nullptr;
    QList<QWidget *> m_proprios;
    LeituraMesa *m_leitura = nullptr;
    bool m_leitorMesa = false;

    // Consult panel.
    QMap<QString, QLineEdit *> m_cTextos;
    QComboBox *m_cStatus = nullptr, *m_cOrdem = nullptr;
    QString m_cIdUni;

    // Photos.
    CanalFotos *m_canal = nullptr;
    QWidget *m_pnFoto = nullptr;
    QComboBox *m_faciais = nullptr;
    CapturaFacial *m_captura = nullptr;
    bool m_pedidoFoto = false;
    QString m_facialIp;
    std::function<QString()> m_escolherArquivo;

    // Hand-over.
    LigacaoMonitor *m_monitor = nullptr;
    QPushButton *m_btnAtualiza = nullptr;
    QFrame *m_shpBusy = nullptr, *m_shpAtualizado = nullptr;
    QLabel *m_lbDisponivel = nullptr;
    bool m_atividade = false;
    QTimer *m_tmTimeOut = nullptr, *m_tmTimeOutGeral = nullptr;
    QString m_parametro;
};

} // namespace velmor

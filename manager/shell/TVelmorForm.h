#pragma once
#include "LoginVelmor.h"
#include "VelmorMain.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <functional>

class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace velmor {

class JanelaVelmor;
class UtilRede;

// The main window of the management program: the MDI frame with the category menu. It owns
// the program's connection and the open PARAMETROS row, opens child windows by tag from the
// menu and destroys them by the close protocol, keeps the connection alive and, on station 1,
// sends the operator to the schema upgrade when the database's stamp differs.
class TVelmorForm : public QMainWindow, public MainWindowServices {
    Q_OBJECT
public:
    // Intervals of the Part, shortened by tests.
    struct Tempos {
        int primeiroTickBanco = 3000;
        int intervaloBanco = 900000;
        int formFree = 300;
        int abrirAdiado = 500;
        int ajustaCor = 500;
        int pausaMonitor = 150;
        int rodadaOnLine = 15000;   // the on-line panel's ping round
    };

    explicit TVelmorForm(const Tempos &tempos, QWidget *parent = nullptr);
    TVelmorForm() : TVelmorForm(Tempos{}) {}
    ~TVelmorForm() override;

    // The start-up steps after the window exists: leftovers, program file, station file,
    // connection, parameters. False when the connection failed (the program ends).
    bool iniciar();
    // The login window (at start and after log off).
    void mostrarLogin();

    // ---- MainWindowServices ----
    QSqlDatabase dbConexao() const override { return m_db; }
    QString conexaoTexto() const override { return m_conexaoTexto; }
    const QSqlRecord &qryMainParametros() const override { return m_parametros; }
    bool Parametros() override;
    void solicitarFechamento(int tag) override;
    void abrirJanela(int tag) override;
    bool janelaAberta(int tag) const override;
    QWidget *janela(int tag) const override;
    void Abre_PesConRapida() override { abrirJanela(50); }
    void Abre_Controlador_Visitante() override { abrirJanela(45); }
    void Abre_Equipamento_On_Line() override { abrirJanela(46); }
    void Abrir_Monitoramento() override;
    void Atualizar_Banco_Dados() override { abrirJanela(4); }
    void Abrir_Configuracao_Velmor() override { abrirJanela(5); }
    void setReceive_Parametro(const QString &value) override;
    void armar_tmCadDispositivo() override;
    void armar_tmCadVeiculo() override;
    void armar_tmModelos() override;
    void armar_tmUnidade() override;

    // ---- Menu and windows ----
    void Minimizar_Janelas();
    void MinimizaJanelas(int tag);
    void FechaJanelas(int tag);
    void LogOff_Janelas();
    void LogOff();
    bool Habilitar_Botao_Menu(const QString &nome, const QString &permissao);
    // Every button back to the visibility and order the window gives it.
    void restaurarMenuPadrao();
    void Montar_Menu(int grupo);
    // What a successful login does to the main window.
    void Logar(const OperadorLogin &operador);

    // ---- Theme ----
    void aplicarTemaSelecionado();
    QComboBox *cbThemes() const { return m_cbThemes; }

    // ---- Controls, for the operator and for tests ----
    QMdiArea *mdiArea() const { return m_mdi; }
    QPushButton *botaoMenu(const QString &nome) const;
    QPushButton *botaoTag(int tag) const;
    // A button counts as shown when the operator would see it with its section expanded.
    bool botaoVisivel(const QString &nome) const;
    QStringList botoesVisiveis(const QString &secao) const;   // in section order
    bool secaoVisivel(const QString &secao) const;
    bool menuVisivel() const;
    QLabel *lbNomeUsuario() const { return m_lbNomeUsuario; }
    QLabel *MainImage() const { return m_mainImage; }
    QLabel *lbCriacao() const { return m_lbCriacao; }
    void expandirSecao(const QString &secao);
    QString secaoExpandida() const { return m_secaoExpandida; }
    QList<int> janelasAbertas() const;
    QMdiSubWindow *subJanela(int tag) const;
    UtilRede *utilRede() const { return m_rede; }
    QTimer *tmAtivaBanco() const { return m_tmAtivaBanco; }

    // How the program ends when the keep-alive fails (silently); tests replace it.
    void setEncerrarPrograma(std::function<void()> f) { m_encerrar = std::move(f); }

    // "Confirma" of "Saída".
    void confirmarSaida();

    // The timers' work, also run by tests.
    void tmAtivaBancoTimer();
    void tmAjustaCorTimer();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void criarMenu();
    void botaoClicado(QPushButton *b);
    void tmFormFreeTimer();
    void destruirJanela(int tag);
    void posicionarMainImage();
    void colapsarMenu();
    JanelaVelmor *criarJanela(int tag);
    void mostrarJanelaCriada(int tag, QMdiSubWindow *sub);
    void trazerJanela(int tag, QMdiSubWindow *sub);
    // The window of the tag is a free window (not an MDI child).
    bool janelaLivre(int tag) const;
    // The station settings place themselves by the picture of the frame when activated.
    void posicionarConfiguracao();

    Tempos m_tempos;
    QSqlDatabase m_db;
    QString m_conexaoTexto;
    QSqlRecord m_parametros;
    QMdiArea *m_mdi;
    QWidget *m_menu;
    QMap<QString, QWidget *> m_secaoCabecalho;
    QMap<QString, QWidget *> m_secaoConteudo;
    QMap<QString, QVBoxLayout *> m_secaoLayout;
    QString m_secaoExpandida;
    QMap<QString, QPushButton *> m_botoes;
    QMap<int, QPointer<QMdiSubWindow>> m_janelas;
    // The window of each tag: inside its sub-window, or a free window of the frame ("Estilo"),
    // when the sub-window stays behind empty and hidden.
    QMap<int, QPointer<QWidget>> m_conteudos;
    // Close requests: the tag and the window that asked, so that a request never destroys a
    // newer window of the same tag.
    QList<QPair<int, QPointer<QMdiSubWindow>>> m_filaFechamento;
    QComboBox *m_cbThemes;
    QLabel *m_lbNomeUsuario;
    QLabel *m_lbCriacao;
    QLabel *m_mainImage;
    QTimer *m_tmFormFree;
    QTimer *m_tmAtivaBanco;
    QTimer *m_tmAjustaCor;
    QTimer *m_tmCadDispositivo;
    QTimer *m_tmCadVeiculo;
    QTimer *m_tmModelos;
    QTimer *m_tmUnidade;
    UtilRede *m_rede;
    std::function<void()> m_encerrar;
    bool m_primeiroTick = true;
};

} // namespace velmor

#pragma once
#include "ConsoleSql.h"
#include "JanelaVelmor.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTimer;

namespace velmor {

// " SQL ": the maintenance console of the system's database.
class TdbSQL_Velmor : public JanelaVelmor {
    Q_OBJECT
public:
    explicit TdbSQL_Velmor(QWidget *parent = nullptr);
    ~TdbSQL_Velmor() override;

    QPlainTextEdit *editor() const { return m_editor; }
    QPlainTextEdit *historico() const { return m_historico; }
    QPlainTextEdit *rascunho() const { return m_rascunho; }
    QPlainTextEdit *script() const { return m_script; }
    QPlainTextEdit *grantLinhas() const { return m_grant; }
    QPlainTextEdit *paginaErro() const { return m_erro; }
    QLineEdit *mascaraIp() const { return m_mascara; }
    QTableView *grid() const { return m_grid; }
    QStandardItemModel *modelo() const { return m_model; }
    QComboBox *tabelasCombo() const { return m_tabelas; }
    QComboBox *comandosCombo() const { return m_comandos; }
    QListWidget *resultadoAnalise() const { return m_analise; }
    QListWidget *queries() const { return m_queries; }
    QLineEdit *nomeQuery() const { return m_nomeQuery; }
    QPlainTextEdit *textoQuery() const { return m_textoQuery; }
    // The stored statements of the page "Querys".
    void novaQuery();
    bool gravarQuery();
    bool excluirQuery();
    QTabWidget *paginas() const { return m_paginas; }
    QString painel(int i) const;
    ConsoleSql *console() const { return m_console.get(); }
    bool conectado() const { return m_conectado; }

    // The once-a-second list timer (the blinking hint of the table list).
    QTimer *tmListas() const { return m_tmListas; }
    void tmListasTimer();
    // The rows of the last query may be written back from the grid.
    bool gridEditavel() const { return m_origem.editavel(); }
    // Ctrl+Del in the grid: the current row deleted from its table.
    void excluirLinhaGrid();
    // An error no window handled, shown on the page "Erro".
    void mostrarErroNaoTratado(const QString &classe, const QString &mensagem);

    void ExecutaSQL();
    void ExecutaScript();
    void GerarGrantIP();
    void AnalisarTabelas();
    void escolherTabela(const QString &tabela);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void aoFechar() override;

private:
    void executarTexto(const QString &texto);
    void mostrarErro(const QString &mensagem, const QString &classe = QStringLiteral("Erro SQL"));
    void gravarCelula(int linha, int coluna);
    bool editarCelula();
    void lerQueries();
    void mostrarQuery();

    std::unique_ptr<ConsoleSql> m_console;
    bool m_conectado = false;
    QTabWidget *m_paginas;
    QPlainTextEdit *m_editor, *m_historico, *m_rascunho, *m_script, *m_grant, *m_erro;
    QLineEdit *m_mascara;
    QTableView *m_grid;
    QStandardItemModel *m_model;
    QComboBox *m_tabelas, *m_comandos;
    QListWidget *m_disponiveis, *m_campos, *m_analise, *m_queries;
    QLabel *m_analisando, *m_tabelaAtual;
    QProgressBar *m_gauge;
    QLabel *m_painel[3];
    QPushButton *m_maximizar;
    QString m_tabelaEscolhida;
    QLineEdit *m_nomeQuery;
    QPlainTextEdit *m_textoQuery;
    QTimer *m_tmListas;
    ConsoleSql::Origem m_origem;
    QList<QSqlRecord> m_linhas;   // the rows as read (and as written back since)
    bool m_preenchendo = false;
};

} // namespace velmor

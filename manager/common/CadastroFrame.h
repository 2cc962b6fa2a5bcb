#pragma once
#include "JanelaVelmor.h"
#include "RegistroTabela.h"
#include "Validacao.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>

class QFormLayout;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace velmor {

class LeituraLotes;
class ModeloCadastro;
class ModeloLotes;

// A column the operator edits.
struct ColunaCadastro {
    QString nome;              // column of the table
    QString cabecalho;         // heading of the grid column
    int tamanho = 0;           // longest text the field takes (0: no limit)
    QStringList opcoes;        // a drop-down of these values in place of a text field
    bool naGrade = true;       // shown in the grid
    bool editavel = true;      // false: shown, never typed into (the key)
    // How the grid shows a value (the RTSP list masks passwords); empty: as stored.
    std::function<QString(const QString &)> exibir;
    QString rotulo;            // caption of the detail field; the heading when empty
    bool noCadastro = true;    // has a field in the detail layout's record area

    // A column that is shown and never typed into; without a detail field when noCadastro is false.
    static ColunaCadastro leitura(const QString &nome, const QString &cabecalho, bool noCadastro = true)
    {
        ColunaCadastro c{nome, cabecalho};
        c.editavel = false;
        c.noCadastro = noCadastro;
        return c;
    }
};

// A filter field of the consult panel.
struct FiltroCadastro {
    QString rotulo;
    QString coluna;
    QString tipo = QStringLiteral("LIKE");   // a kind of SqlForm
};

// What makes one registration screen: its table, columns and messages, and the few ways in
// which screens depart from the common behaviour. A screen that is only this needs no code.
struct DescricaoCadastro {
    enum class Layout {
        Grade,     // rows edited in place in the grid
        Detalhe,   // labelled fields for the current row beside a read-only list
        Casca      // only the frame's buttons, rights, style and close: the screen does the rest
    };
    enum class Exclusao {
        Inativar,  // the row's status becomes "INATIVO"
        Nenhuma    // the screen's own Excluir does the work
    };

    int tag = 0;                  // window tag, written as the close code
    QString botaoMenu;            // rights key: the name of the menu button
    QString titulo;               // window caption
    QString tituloPainel;         // caption of the title panel
    Layout layout = Layout::Grade;

    QString tabela;               // e.g. PARENTESCO
    QString codigo;               // the three letters that end every column, e.g. PRT
    QString chave;                // key column; ID_CODIGO_<code> when empty
    QString colunaUsuCad;         // creator column; CD_USU_CAD_<code> when empty
    QList<ColunaCadastro> colunas;
    QString colunaDescricao;                  // ordering and first field; the first column when empty
    QList<FiltroCadastro> filtros;            // the consult panel's fields
    QVariantMap novosValores;                 // further defaults of a new row

    // Departures from the grid layout (the detail layout sets the other defaults, see
    // ajustarPadroes()).
    bool cargaSoAtivos = false;               // the first load reads only "ATIVO" rows
    bool filtroAtivos = true;                 // rows other than "ATIVO" are never shown
    bool incluirSoNova = false;               // Incluir shows only the new row (key = 0)
    bool incluirOrdenado = false;             // Incluir's reload keeps the description order
    bool incluirDesabilita = true;            // Incluir disables the four operations
    bool alterarDesabilita = true;            // Alterar disables the four operations
    bool consultarDesabilita = true;          // Consultar disables the four operations
    bool consultarFocaFiltro = false;         // Consultar puts the caret in the first filter
    bool cancelarRecarrega = true;            // Cancelar reloads the list
    bool cancelarConsultaNavega = true;       // the panel's Cancelar goes back to browsing
    bool executarNavega = true;               // Executar ends with the full back-to-browsing
    bool cargaInicial = true;                 // the screen loads the list when it opens
    bool cargaEscreveQtde = true;             // the load writes the count
    bool ordemDaTabela = false;               // loads and consults keep the key's order
    bool temStatus = true;                    // the table has a status column and a creation audit pair
    bool descartarNaFalha = true;             // a failed write drops the row's changes
    // A read-only list that may be large, read in pages ordered by this unique column as the
    // statements name it (e.g. "X.ID_CODIGO_DDE"): the first rows are shown at once, the rest
    // as they arrive, the count growing with them; statements end with a WHERE clause. Empty:
    // the list is read whole.
    QString lotesPor;
    // A list that may be large but is edited as any other: loads and consults (statements that
    // end with a WHERE clause, then at most the frame's ORDER BY) are read in pages by this
    // unique column as the statements name it (e.g. "P.ID_CODIGO_PES"), the first rows shown
    // at once and the rest as they arrive. Empty: read whole.
    QString paginasPor;
    QString msgFalhaGravacao = QStringLiteral("Erro Atualização, tente novamente!");
    QString msgExclusaoOk = QStringLiteral("Exclusão relizada com sucesso!");   // empty: none
    QString msgFalhaExclusao = QStringLiteral("Erro ao Excluir Registro.");
    QString msgSemExclusao = QStringLiteral("Não existe Registros para serem Excluídos");
    QString msgConsultaVazia = QStringLiteral("A pesquisa não retornou nenhum registro!");
    bool progressoNaExclusao = true;
    Exclusao exclusao = Exclusao::Inativar;

    QString chaveEfetiva() const { return chave.isEmpty() ? QStringLiteral("ID_CODIGO_") + codigo : chave; }
    QString status() const { return QStringLiteral("CD_STATUS_") + codigo; }
    QString descricao() const
    {
        return !colunaDescricao.isEmpty() ? colunaDescricao : colunas.isEmpty() ? QString() : colunas.first().nome;
    }

    // A screen's identity: window tag, rights key, caption, title panel, table and its code.
    static DescricaoCadastro de(int tag, const QString &botaoMenu, const QString &titulo, const QString &tituloPainel,
                                const QString &tabela, const QString &codigo)
    {
        DescricaoCadastro d;
        d.tag = tag;
        d.botaoMenu = botaoMenu;
        d.titulo = titulo;
        d.tituloPainel = tituloPainel;
        d.tabela = tabela;
        d.codigo = codigo;
        return d;
    }

    // The defaults of the detail layout: Incluir shows only the new row, Cancelar does not
    // reload, the panel's Cancelar only hides it and Executar leaves the list as loaded.
    DescricaoCadastro &detalhe();
};

// The frame of a registration screen: consult, include, alter, delete, confirm and cancel on
// one table, the rights of the operator's group on the screen's menu button, the progress
// sweep after every write, the consult panel, "Estilo" and the close. A screen is a
// description (DescricaoCadastro) plus the hooks below that are really its own.
class CadastroFrame : public JanelaVelmor {
    Q_OBJECT
public:
    explicit CadastroFrame(const DescricaoCadastro &descricao, QWidget *parent = nullptr);
    // Only the shell: the screen builds and runs its own content.
    CadastroFrame(int tag, const QString &botaoMenu, const QString &titulo, QWidget *parent = nullptr);

    // Rights, then the first load (a screen with its own content calls it once that is built).
    void iniciar();

    const DescricaoCadastro &descricao() const { return m_desc; }

    QPushButton *btnConsultar() const { return m_consultar; }
    QPushButton *btnIncluir() const { return m_incluir; }
    QPushButton *btnExcluir() const { return m_excluir; }
    QPushButton *btnAlterar() const { return m_alterar; }
    QPushButton *btnCancelar() const { return m_cancelar; }
    QPushButton *btnConfirma() const { return m_confirma; }
    QPushButton *btnAjuda() const { return m_ajuda; }
    QPushButton *btnEstilo() const { return m_estilo; }
    QPushButton *btnSaida() const { return m_saida; }
    QProgressBar *progresso() const { return m_progresso; }
    QLabel *lbQtde() const { return m_qtde; }
    QTableView *grade() const { return m_grade; }
    // What scrolls: the title and the screen's content, above the operation buttons.
    QScrollArea *rolagem() const { return m_rolagem; }
    QWidget *pnCadastro() const { return m_pnCadastro; }
    QFrame *pnConsulta() const { return m_pnConsulta; }
    QPushButton *btnExecutar() const { return m_executar; }
    QPushButton *btnLimpar() const { return m_limpar; }
    QPushButton *btnCancelarConsulta() const { return m_cancelarConsulta; }
    QList<QPushButton *> navegador() const { return m_navegador; }
    const TPrivilegioProg &direitos() const { return m_direitos; }

    // Browse/edit layout: true from Incluir or Alterar until a write or Cancelar.
    bool editando() const { return m_editando; }
    // A row waiting to be written (the dataset in insert or edit).
    bool pendente() const { return m_pendente; }
    bool inserindo() const { return m_pendente && m_nova; }

    // The field of a column: the detail field, or in the grid layout the editor of the row
    // being edited (null while nothing is edited).
    QWidget *editor(const QString &coluna) const;
    QString textoEditor(const QString &coluna) const;
    void setTextoEditor(const QString &coluna, const QString &texto);
    // A filter field of the consult panel.
    QLineEdit *filtro(const QString &coluna) const;

    // The shown rows and the current one.
    int linhas() const;
    int linhaAtual() const { return m_atual; }
    void setLinhaAtual(int linha);
    QVariantMap linha(int i) const;
    QString valor(int i, const QString &coluna) const;
    // Rows of the last load or consult are still arriving.
    bool lendo() const;
    QVariantMap linhaCorrente() const { return linha(m_atual); }
    // The row being edited, with what the fields hold now.
    QVariantMap bufferEdicao() const;

    // Step of the progress sweep (60 ms; tests may shorten it).
    void setPassoProgressoMs(int ms);
    // Rows of the first page and of every further page of a list read in pages (200 and
    // 5,000; tests may shorten them).
    void setPaginas(int primeira, int demais);

    // The operations, as their buttons run them.
    virtual void Consultar();
    virtual void Incluir();
    virtual void Excluir();
    virtual void Alterar();
    virtual void Cancelar();
    virtual void Confirma();
    virtual void Executar();
    virtual void Limpar();

signals:
    // The current row changed (navigation, a load, an inclusion).
    void linhaMudou();
    // Rows of a list read in pages joined it; `fim` once the last of them has.
    void linhasChegaram(bool fim);

protected:
    QVBoxLayout *conteudo() const { return m_conteudo; }
    // Below what scrolls and above the operation buttons: a screen's own tasks and indicators
    // that must stay in sight.
    QVBoxLayout *rodape() const { return m_rodape; }
    QHBoxLayout *barraBotoes() const { return m_barra; }
    QFormLayout *formConsulta() const { return m_formConsulta; }
    // The detail layout's form of fields (null in the grid layout).
    QGridLayout *formCadastro() const { return m_formCadastro; }
    RegistroTabela &registro() { return m_registro; }
    QSqlDatabase conexao() const;

    // Botoes_Visiveis: the four operations shown by the group's rights.
    void aplicarDireitos();
    // Botoes_Habilita: the four operations enabled or not; the focus goes to "Cancelar".
    void botoesHabilita(bool on);
    // Back to browsing: operations enabled, record area disabled, bar at 0.
    void modoNavegacao();
    // Editing: operations disabled (as the description says), record area enabled.
    void modoEdicao(bool desabilitarBotoes = true);
    // Atualizacao: the bar runs from 0 to 20 (its range ends at 10), then aposProgresso().
    void rodarProgresso();

    // The rows of a guard statement counted; -1 after the "Erro Sql \r" message of a failure.
    int contar(const QString &sql, const QVariantList &valores);
    // "Excluir" that removes the current row from the table: refused with `msgEmUso` (its %1
    // the count) while the guard statement, given the row's key, finds rows.
    void excluirDaTabela(const QString &sqlGuarda, const QString &msgEmUso);
    // Writes changes of the current row (not one being edited) to its table row and shows
    // them in the list; false, with nothing changed in the list, when the update fails.
    bool atualizarCorrente(const QVariantMap &mudancas);
    // Shows changes already written to the table in the list's row of that key; false when
    // the list does not hold it.
    bool mostrarNaLista(const QVariant &chave, const QVariantMap &mudancas);
    // Loads the rows of a statement into the list; false (nothing changed) when it fails.
    bool carregar(const QString &sql, const QVariantList &valores = {});
    // Shows rows read elsewhere (on a worker's connection) as the list, as a load does.
    void mostrarLinhas(QList<QVariantMap> linhas);
    // Carregar_Dados_Tela.
    virtual bool carregarDados();
    // The statement of the first load and of Cancelar.
    virtual QString sqlCarga() const;
    // " ORDER BY" of loads and consults (the key or the description).
    QString ordem() const;
    // The statement of "Executar", conditions included (typed texts escaped by SqlForm).
    virtual QString sqlConsulta() const;
    // The statement with which "Incluir" reloads the list before appending the new row.
    virtual QString sqlInclusao() const;
    // Whether a loaded row is shown (the always-on client filter).
    virtual bool linhaVisivel(const QVariantMap &linha) const;
    // Defaults of a new row beyond status and creation audit; false when they cannot be set.
    virtual bool preencherNovo(QVariantMap &linha);
    // Guards of "Excluir" before the question; false stops it (the screen says why).
    virtual bool podeExcluir(const QVariantMap &linha);
    // Checks of "Confirma" before the write; false stops it (the screen says why).
    virtual bool conferir(const QVariantMap &linha);
    // Last changes before every write (audit pair already set).
    virtual void antesDeGravar(QVariantMap &linha);
    // Writes the row; the key (new or old) or -1.
    virtual qlonglong gravar(QVariantMap &linha, bool nova);
    // After a successful write of the row with this key.
    virtual void aposGravar(qlonglong id, bool nova);
    // Enables or disables the screen's own fields (beyond the described ones).
    virtual void habilitarCampos(bool on);
    // After the progress sweep.
    virtual void aposProgresso();
    // Fills the detail fields from the current row (not while a row is pending).
    virtual void mostrarLinha();
    // Writes a row into the fields: the described ones here, a screen's own in its override.
    virtual void mostrarCampos(const QVariantMap &linha);
    // Reads a screen's own fields into the row being edited.
    virtual void lerCampos(QVariantMap &linha) const;

private:
    void montar();
    void montarBotoes();
    void montarGrade();
    void montarDetalhe();
    void montarConsulta();
    void refazerModelo();
    // A load or consult read in pages (paginasPor), or whole when the statement does not allow it.
    bool carregarEmPaginas(const QString &sql);
    // The rows of the last slice read join the list.
    void acrescentarLidas();
    void abrirEditoresGrade();
    void fecharEditoresGrade();
    void descartarPendente();
    void escreverQtde();
    QWidget *novoEditor(const ColunaCadastro &c, QWidget *parent);
    static void escreverEditor(QWidget *w, const QString &texto);
    static QString lerEditor(const QWidget *w);
    void mostrarConsulta();
    void mostrarLinhaPendente();

    DescricaoCadastro m_desc;
    RegistroTabela m_registro;
    TPrivilegioProg m_direitos;
    bool m_editando = false;
    bool m_pendente = false;
    bool m_nova = false;
    int m_editada = -1;                 // index in m_linhas of the pending row
    QVariantMap m_antes;                // the pending row as it was before the edit

    QList<QVariantMap> m_linhas;        // loaded rows (the new one appended)
    QList<int> m_visiveis;              // indices of m_linhas that are shown
    int m_atual = -1;                   // index in m_visiveis

    QScrollArea *m_rolagem = nullptr;
    QVBoxLayout *m_conteudo = nullptr;
    QVBoxLayout *m_rodape = nullptr;
    QHBoxLayout *m_barra = nullptr;
    QLabel *m_qtde = nullptr;
    QTableView *m_grade = nullptr;
    ModeloCadastro *m_modelo = nullptr;
    LeituraLotes *m_leitor = nullptr;   // pages of the rows (paginasPor)
    QList<QVariantMap> m_novas;         // rows of the slice being read
    bool m_primeiraPagina = false;      // the first page is being read
    bool m_qtdeAoLer = false;           // the count follows the rows as they arrive
    ModeloLotes *m_lotes = nullptr;     // the grid's model of a list read in batches
    QWidget *m_pnCadastro = nullptr;
    QGridLayout *m_formCadastro = nullptr;
    QMap<QString, QPointer<QWidget>> m_editores;
    QFrame *m_pnConsulta = nullptr;
    QFormLayout *m_formConsulta = nullptr;
    QMap<QString, QLineEdit *> m_filtros;
    QPushButton *m_executar = nullptr, *m_limpar = nullptr, *m_cancelarConsulta = nullptr;
    QList<QPushButton *> m_navegador;
    QPushButton *m_consultar, *m_incluir, *m_excluir, *m_alterar, *m_cancelar, *m_confirma;
    QPushButton *m_ajuda, *m_estilo, *m_saida;
    QProgressBar *m_progresso;
    QTimer *m_timerProgresso;
};

// The window of a screen that is nothing but its description.
CadastroFrame *criarCadastro(const DescricaoCadastro &descricao, QWidget *parent);

} // namespace velmor

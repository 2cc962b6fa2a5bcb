#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmor {

// The SQL console's work, without its window: what the operator types is run on the console's
// own connection, and the statement's own result tells a query from a command. The console
// shows no password of any account.
class ConsoleSql {
public:
    ConsoleSql();
    ~ConsoleSql();
    ConsoleSql(const ConsoleSql &) = delete;
    ConsoleSql &operator=(const ConsoleSql &) = delete;

    // Opens the console's own connection the way every screen of the station reaches the
    // database: its data source and user (the data source holds the password). The privileged
    // account of the installation exists only on the server and answered no new station.
    bool abrir(const QString &dataSource, const QString &usuario);
    QSqlDatabase db() const { return m_db; }
    QString banco() const { return m_banco; }

    struct Resultado {
        bool ok = false;
        bool consulta = false;          // the statement returned rows
        QStringList colunas;
        QList<QSqlRecord> linhas;
        int afetadas = -1;
        QString erro;
        // Count of the chosen table, when one was chosen (-1 otherwise or when it failed).
        int contagem = -1;
        bool contagemFalhou = false;
        QSqlRecord cabecalho;           // the result's columns, with the table each comes from
    };

    // Where the rows of a query may be written back: the one base table all its columns come
    // from, and that table's primary key, every key column being among the result's columns.
    // An empty table when the rows cannot be written back (joins, computed columns, no key).
    struct Origem {
        QString tabela;
        QStringList chave;
        bool editavel() const { return !tabela.isEmpty(); }
    };
    Origem origemEditavel(const QSqlRecord &cabecalho);
    // One cell written back to its row, found by the key values the row was read with (bound
    // values). False, with the error's message, when the statement fails.
    bool gravarCelula(const Origem &origem, const QSqlRecord &linha, const QString &coluna, const QVariant &valor,
                      QString *erro);
    // The row deleted, found by its key values.
    bool excluirLinha(const Origem &origem, const QSqlRecord &linha, QString *erro);

    // The statement as it is run: each line break becomes a blank, so that lines are never
    // glued together.
    static QString normalizar(const QString &texto);
    Resultado executar(const QString &texto, const QString &tabelaEscolhida = QString());
    // Every statement run since the console opened, in order.
    QStringList historico() const { return m_historico; }

    // The 61 tables of the lists, in the order they are shown.
    static const QStringList &tabelas();
    static const QStringList &palavrasChave();

    // "Select COUNT(*) From <table>" with the editor's lines from the second one on, order and
    // group lines left out.
    static QString sqlContagem(const QString &tabela, const QString &textoEditor);

    // The script split into statements: each ends with its ";", text after the last one is
    // not run.
    static QStringList comandosScript(const QString &script);

    // "Gerar Grant IP": 254 statements for <mask>2 ... <mask>255 on the system database, with a
    // placeholder where the password goes.
    QStringList linhasGrant(const QString &mascara) const;

    // "Analisar tabelas" over the list, in order. progresso(index, table) is called before each
    // table; linha(text) for each result line. Questions and messages go through the shared
    // message routine.
    void analisarTabelas(const std::function<void(int, const QString &)> &progresso,
                         const std::function<void(const QString &)> &linha);

private:
    QSqlDatabase m_db;
    QString m_nome;
    QString m_banco;
    QStringList m_historico;
};

} // namespace velmor

namespace velmor {
// The console opens only for a group whose right on its menu button is granted.
bool consoleAutorizado(const QSqlDatabase &db, int grupo);
} // namespace velmor

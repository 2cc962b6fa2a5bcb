#pragma once
#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QTimer;

namespace velmor {

class SqlQuery;

// A read-only list fed in batches. The statement is read in pages in the order of a unique key
// ("... AND key > last ORDER BY key LIMIT page"), each page over a forward-only query whose rows
// are read directly: the first page is read when the list is loaded, so that a view shows the
// first rows at once whatever the size of the result (the database driver keeps a whole result
// before its first row); a view scrolled to the end asks for more (canFetchMore/fetchMore), and
// a timer reads the rest a slice per turn of the event loop, so that the whole list arrives
// without holding the GUI. Each row is kept as its values' texts in one string, without a
// record, a map or an item per cell: a list of hundreds of thousands of rows stays small.
class ModeloLotes : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Coluna {
        QString campo;        // field of the statement
        QString cabecalho;    // heading of the view's column
        std::function<QString(const QString &)> exibir;   // how the view shows it; empty: as read
    };

    explicit ModeloLotes(QObject *parent = nullptr);
    ~ModeloLotes() override;

    // The shown columns, in order. The row keeps every field of the statement.
    void setColunas(const QList<Coluna> &colunas);
    // Rows of the first page; rows of every further page; the longest slice the timer reads in
    // one turn.
    void setPaginas(int primeira, int demais)
    {
        m_primeira = qMax(1, primeira);
        m_pagina = qMax(1, demais);
    }
    void setFatiaMs(int ms) { m_fatiaMs = qMax(1, ms); }

    // Runs the statement (values bound in order) and reads its first page; false (list emptied)
    // when it fails, with the reason in erro(). The statement ends with its conditions (a WHERE
    // clause), to which the page's condition on `chave` (a unique column of the result, as the
    // statement names it, e.g. "X.ID_CODIGO_DDE") is added, with its order and limit.
    bool carregar(const QSqlDatabase &db, const QString &sql, const QVariantList &valores, const QString &chave);
    // Drops the rows and stops reading.
    void limpar();
    QString erro() const { return m_erro; }
    // The statement as loaded, without the page's condition.
    QString sql() const { return m_sql; }
    // Every row of the result has been read.
    bool completo() const { return !m_consulta; }

    // A row as field -> text (NULL reads as "").
    QVariantMap linha(int r) const;
    QString texto(int r, const QString &campo) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

signals:
    // Rows read so far, after every batch; `fim` once the result has ended.
    void lidas(int total, bool fim);
    // A page after the first could not be read: the rows read so far stay, the rest is missing.
    void paginaFalhou(const QString &erro);

private:
    // Reads up to `maximo` rows (or until `ms` have passed, when ms > 0) and appends them.
    void ler(int maximo, int ms);
    // Runs the page after the last row read.
    bool abrirPagina(int linhas);
    QString campo(int r, int f) const;

    QList<Coluna> m_colunas;
    QList<int> m_indice;                 // field index of each shown column
    QStringList m_campos;                // fields of the statement, upper case
    QSqlDatabase m_db;
    QString m_sql, m_chave;
    QVariantList m_valores;
    QVariant m_ultimaChave;              // key of the last row read
    int m_campoChave = -1;
    int m_lidasPagina = 0, m_limitePagina = 0;
    std::unique_ptr<SqlQuery> m_consulta;   // the page being read; null once the result has ended
    QList<QString> m_linhas;             // each row's texts, one after the other
    QList<quint32> m_fins;               // end of each field in its row's text, row after row
    QTimer *m_timer;
    int m_primeira = 200;
    int m_pagina = 5000;
    int m_fatiaMs = 40;
    QString m_erro;
};

} // namespace velmor

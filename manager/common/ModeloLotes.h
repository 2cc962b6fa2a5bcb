#pragma once
#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace velmor {

class LeituraLotes;

// A read-only list fed in batches by LeituraLotes: the first page is read when the list is
// loaded, so that a view shows the first rows at once whatever the size of the result; a view
// scrolled to the end asks for more (canFetchMore/fetchMore), and the reader's timer brings
// the rest without holding the GUI. Each row is kept as its values' texts in one string,
// without a record, a map or an item per cell: a list of hundreds of thousands of rows stays
// small.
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
    void setPaginas(int primeira, int demais);
    void setFatiaMs(int ms);

    // Runs the statement (values bound in order) and reads its first page; false (list emptied)
    // when it fails, with the reason in erro(). The statement ends with its conditions (a WHERE
    // clause), to which the page's condition on `chave` (a unique column of the result, as the
    // statement names it, e.g. "X.ID_CODIGO_DDE") is added, with its order and limit.
    bool carregar(const QSqlDatabase &db, const QString &sql, const QVariantList &valores, const QString &chave);
    // Drops the rows and stops reading.
    void limpar();
    QString erro() const;
    // The statement as loaded, without the page's condition.
    QString sql() const;
    // Every row of the result has been read.
    bool completo() const;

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
    // The rows read in the last slice join the list.
    void acrescentar(bool fim);
    // The fields of the statement, known once its first page runs.
    void definirCampos();
    QString campo(int r, int f) const;

    LeituraLotes *m_leitor;
    QList<Coluna> m_colunas;
    QList<int> m_indice;                 // field index of each shown column
    QStringList m_campos;                // fields of the statement, upper case
    QList<QString> m_linhas;             // each row's texts, one after the other
    QList<quint32> m_fins;               // end of each field in its row's text, row after row
    QList<QString> m_novas;              // rows of the slice being read
    QList<quint32> m_novosFins;
    bool m_camposLidos = false;
};

} // namespace velmor

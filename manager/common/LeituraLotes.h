#pragma once
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QTimer;

namespace velmor {

class SqlQuery;

// A statement read in pages, so that the first rows are at hand at once whatever the size of
// the result (the database driver keeps a whole result before its first row). Each page runs
// over a forward-only query whose rows are handed over one by one:
//  - ordered by a unique key alone ("... AND key > last ORDER BY key LIMIT page"), the pages
//    follow the key;
//  - ordered by a column ahead of the key (a description), the pages follow their position in
//    that order ("ORDER BY column, key LIMIT from, page"): a text never travels back as a
//    bound value, whose comparison would not follow the column's collation.
// The first page is read by carregar(); a timer reads the rest a slice per turn of the event
// loop, so that the whole result arrives without holding the GUI.
class LeituraLotes : public QObject {
    Q_OBJECT
public:
    explicit LeituraLotes(QObject *parent = nullptr);
    ~LeituraLotes() override;

    // Rows of the first page; rows of every further page; the longest slice the timer reads
    // in one turn.
    void setPaginas(int primeira, int demais)
    {
        m_primeira = qMax(1, primeira);
        m_pagina = qMax(1, demais);
    }
    int pagina() const { return m_pagina; }
    void setFatiaMs(int ms) { m_fatiaMs = qMax(1, ms); }

    // Called with the query on each row read (values in the order of campos()).
    void setAoLer(std::function<void(const SqlQuery &)> f) { m_aoLer = std::move(f); }

    // Runs the statement (values bound in order) and reads its first page; false when it fails,
    // with the reason in erro(). The statement ends with its conditions (a WHERE clause), to
    // which the page's condition on `chave` (a unique column of the result, as the statement
    // names it, e.g. "X.ID_CODIGO_DDE") is added, with its order and limit; `ordem`, when
    // given, is a column (as the statement names it) that comes ahead of the key in the order.
    bool carregar(const QSqlDatabase &db, const QString &sql, const QVariantList &valores, const QString &chave,
                  const QString &ordem = {});
    // Stops reading.
    void parar();
    // Reads up to `maximo` rows (or until `ms` have passed, when ms > 0), then tells lidas().
    void ler(int maximo, int ms);

    // The fields of the result, upper case.
    const QStringList &campos() const { return m_campos; }
    QString erro() const { return m_erro; }
    // The statement as loaded, without the page's condition.
    QString sql() const { return m_sql; }
    // Rows remain to be read.
    bool lendo() const { return bool(m_consulta); }

signals:
    // After every slice: rows handed over in it; `fim` once the result has ended.
    void lidas(int linhas, bool fim);
    // A page after the first could not be read: the rows read so far stay, the rest is missing.
    void paginaFalhou(const QString &erro);

private:
    // Runs the page after the last row read.
    bool abrirPagina(int linhas);

    std::function<void(const SqlQuery &)> m_aoLer;
    QStringList m_campos;
    QSqlDatabase m_db;
    QString m_sql, m_chave, m_ordem;
    QVariantList m_valores;
    QVariant m_ultimaChave;              // key of the last row read
    qlonglong m_lidasTotal = 0;          // rows read since the first page
    int m_campoChave = -1;
    int m_lidasPagina = 0, m_limitePagina = 0;
    std::unique_ptr<SqlQuery> m_consulta;   // the page being read; null once the result has ended
    QTimer *m_timer;
    int m_primeira = 200;
    int m_pagina = 5000;
    int m_fatiaMs = 40;
    QString m_erro;
};

} // namespace velmor

#include "ModeloLotes.h"

#include "Db.h"
#include "RegistroTabela.h"

#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTimer>

namespace velmor {

ModeloLotes::ModeloLotes(QObject *parent) : QAbstractTableModel(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, [this] { ler(INT_MAX, m_fatiaMs); });
}

ModeloLotes::~ModeloLotes() = default;

void ModeloLotes::setColunas(const QList<Coluna> &colunas)
{
    beginResetModel();
    m_colunas = colunas;
    m_indice.clear();
    for (const Coluna &c : colunas)
        m_indice << int(m_campos.indexOf(c.campo.toUpper()));
    endResetModel();
}

void ModeloLotes::limpar()
{
    m_timer->stop();
    m_consulta.reset();
    beginResetModel();
    m_linhas.clear();
    m_fins.clear();
    endResetModel();
}

bool ModeloLotes::carregar(const QSqlDatabase &db, const QString &sql, const QVariantList &valores, const QString &chave)
{
    limpar();
    m_erro.clear();
    m_db = db;
    m_sql = sql;
    m_valores = valores;
    m_chave = chave;
    m_ultimaChave = QVariant();
    if (!abrirPagina(m_primeira))
        return false;
    const QSqlRecord r = m_consulta->raw().record();
    beginResetModel();
    m_campos.clear();
    for (int i = 0; i < r.count(); ++i)
        m_campos << r.fieldName(i).toUpper();
    m_indice.clear();
    for (const Coluna &c : std::as_const(m_colunas))
        m_indice << int(m_campos.indexOf(c.campo.toUpper()));
    m_campoChave = int(m_campos.indexOf(chave.mid(chave.indexOf(QLatin1Char('.')) + 1).toUpper()));
    endResetModel();
    if (m_campoChave < 0) {
        m_erro = chave;
        m_consulta.reset();
        return false;
    }
    ler(m_primeira, 0);
    if (m_consulta)
        m_timer->start();
    return true;
}

bool ModeloLotes::abrirPagina(int linhas)
{
    QString sql = m_sql;
    QVariantList valores = m_valores;
    if (!m_ultimaChave.isNull()) {
        sql += QStringLiteral(" AND ") + m_chave + QStringLiteral(" > ?");
        valores << m_ultimaChave;
    }
    sql += QStringLiteral(" ORDER BY ") + m_chave + QStringLiteral(" LIMIT ") + QString::number(linhas);
    auto q = std::make_unique<SqlQuery>(m_db);
    // Rows are read once, in order: no cursor that can go back, no copy of the page.
    q->raw().setForwardOnly(true);
    if (!q->exec(sql, valores)) {
        m_erro = q->lastError();
        m_consulta.reset();
        return false;
    }
    m_consulta = std::move(q);
    m_lidasPagina = 0;
    m_limitePagina = linhas;
    return true;
}

void ModeloLotes::ler(int maximo, int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    const int n = int(m_campos.size());
    QList<QString> novas;
    QList<quint32> fins;
    QString t;
    bool falhou = false;
    while (m_consulta && int(novas.size()) < maximo) {
        if (!m_consulta->next()) {
            // A short page was the last one; a full one is followed by the next, or by the end
            // when the next is empty or cannot be read (the rows read so far stay, and the
            // failure is told).
            if (m_lidasPagina < m_limitePagina) {
                m_consulta.reset();
            } else if (!abrirPagina(m_pagina)) {
                m_consulta.reset();
                falhou = true;
            }
            continue;
        }
        ++m_lidasPagina;
        t.clear();
        for (int i = 0; i < n; ++i) {
            const QVariant v = m_consulta->value(i);
            if (i == m_campoChave)
                m_ultimaChave = v;
            t += RegistroTabela::texto(v);
            fins << quint32(t.size());
        }
        novas << t;
        // The clock is read every few rows only.
        if (ms > 0 && (novas.size() & 63) == 0 && relogio.elapsed() >= ms)
            break;
    }
    const bool fim = !m_consulta;
    if (fim)
        m_timer->stop();
    if (!novas.isEmpty()) {
        const int primeira = int(m_linhas.size());
        beginInsertRows({}, primeira, primeira + int(novas.size()) - 1);
        m_linhas += novas;
        m_fins += fins;
        endInsertRows();
    }
    emit lidas(int(m_linhas.size()), fim);
    if (falhou)
        emit paginaFalhou(m_erro);
}

QString ModeloLotes::campo(int r, int f) const
{
    if (r < 0 || r >= m_linhas.size() || f < 0 || f >= m_campos.size())
        return QString();
    const qsizetype base = qsizetype(r) * m_campos.size();
    const quint32 inicio = f == 0 ? 0 : m_fins.at(base + f - 1);
    return m_linhas.at(r).mid(inicio, m_fins.at(base + f) - inicio);
}

QVariantMap ModeloLotes::linha(int r) const
{
    QVariantMap m;
    if (r < 0 || r >= m_linhas.size())
        return m;
    for (int f = 0; f < m_campos.size(); ++f)
        m.insert(m_campos.at(f), campo(r, f));
    return m;
}

QString ModeloLotes::texto(int r, const QString &nome) const { return campo(r, int(m_campos.indexOf(nome.toUpper()))); }

int ModeloLotes::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_linhas.size()); }

int ModeloLotes::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_colunas.size()); }

QVariant ModeloLotes::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= m_colunas.size())
        return {};
    const QString v = campo(index.row(), m_indice.value(index.column(), -1));
    const Coluna &c = m_colunas.at(index.column());
    return c.exibir ? c.exibir(v) : v;
}

QVariant ModeloLotes::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_colunas.size())
        return m_colunas.at(section).cabecalho;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ModeloLotes::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && m_consulta; }

void ModeloLotes::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        ler(m_pagina, 0);
}

} // namespace velmor

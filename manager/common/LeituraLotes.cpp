#include "LeituraLotes.h"

#include "Db.h"

#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTimer>

namespace velmor {

LeituraLotes::LeituraLotes(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, [this] { ler(INT_MAX, m_fatiaMs); });
}

LeituraLotes::~LeituraLotes() = default;

void LeituraLotes::parar()
{
    m_timer->stop();
    m_consulta.reset();
}

bool LeituraLotes::carregar(const QSqlDatabase &db, const QString &sql, const QVariantList &valores,
                            const QString &chave, const QString &ordem)
{
    parar();
    m_erro.clear();
    m_campos.clear();
    m_db = db;
    m_sql = sql;
    m_valores = valores;
    m_chave = chave;
    m_ordem = ordem;
    m_ultimaChave = QVariant();
    m_lidasTotal = 0;
    if (!abrirPagina(m_primeira))
        return false;
    const QSqlRecord r = m_consulta->raw().record();
    for (int i = 0; i < r.count(); ++i)
        m_campos << r.fieldName(i).toUpper();
    m_campoChave = int(m_campos.indexOf(chave.mid(chave.indexOf(QLatin1Char('.')) + 1).toUpper()));
    if (m_ordem.isEmpty() && m_campoChave < 0) {
        m_erro = chave;
        m_consulta.reset();
        return false;
    }
    ler(m_primeira, 0);
    if (m_consulta)
        m_timer->start();
    return true;
}

bool LeituraLotes::abrirPagina(int linhas)
{
    QString sql = m_sql;
    QVariantList valores = m_valores;
    if (m_ordem.isEmpty()) {
        if (!m_ultimaChave.isNull()) {
            sql += QStringLiteral(" AND ") + m_chave + QStringLiteral(" > ?");
            valores << m_ultimaChave;
        }
        sql += QStringLiteral(" ORDER BY ") + m_chave + QStringLiteral(" LIMIT ") + QString::number(linhas);
    } else {
        // The key after the column makes the order total, so a row's position is the same on
        // every page.
        sql += QStringLiteral(" ORDER BY ") + m_ordem + QStringLiteral(", ") + m_chave + QStringLiteral(" LIMIT ")
            + QString::number(m_lidasTotal) + QStringLiteral(", ") + QString::number(linhas);
    }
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

void LeituraLotes::ler(int maximo, int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    int n = 0;
    bool falhou = false;
    while (m_consulta && n < maximo) {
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
        ++m_lidasTotal;
        ++n;
        if (m_campoChave >= 0)
            m_ultimaChave = m_consulta->value(m_campoChave);
        if (m_aoLer)
            m_aoLer(*m_consulta);
        // The clock is read every few rows only.
        if (ms > 0 && (n & 63) == 0 && relogio.elapsed() >= ms)
            break;
    }
    const bool fim = !m_consulta;
    if (fim)
        m_timer->stop();
    emit lidas(n, fim);
    if (falhou)
        emit paginaFalhou(m_erro);
}

} // namespace velmor

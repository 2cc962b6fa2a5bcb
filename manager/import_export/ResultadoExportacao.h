#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmor {

// The pages of the export window, in their order.
enum class PaginaExportacao { Eventos, Visitantes, Pessoas, Dispositivos, ExportApp };

// The result of the last "Executar": the columns in query order (the field list) and every row
// as the texts the outputs write. Shared read-only between the window and the writers.
struct ResultadoExportacao {
    PaginaExportacao pagina = PaginaExportacao::Eventos;
    QStringList campos;
    QList<QStringList> linhas;

    int coluna(const QString &nome) const { return int(campos.indexOf(nome)); }
};
using ResultadoPtr = std::shared_ptr<const ResultadoExportacao>;

// The grid's view of a result.
class ModeloResultado : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void definir(ResultadoPtr r)
    {
        beginResetModel();
        m_r = std::move(r);
        endResetModel();
    }
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() || !m_r ? 0 : int(m_r->linhas.size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() || !m_r ? 0 : int(m_r->campos.size()); }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole || !m_r || !i.isValid())
            return {};
        return m_r->linhas.at(i.row()).value(i.column());
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (o == Qt::Horizontal)
            return m_r ? m_r->campos.value(s) : QString();
        return s + 1;
    }

private:
    ResultadoPtr m_r;
};

} // namespace velmor

#include "ModeloLotes.h"

#include "CelulasGrade.h"
#include "Db.h"
#include "LeituraLotes.h"
#include "RegistroTabela.h"

namespace velmor {

ModeloLotes::ModeloLotes(QObject *parent) : QAbstractTableModel(parent), m_leitor(new LeituraLotes(this))
{
    m_leitor->setAoLer([this](const SqlQuery &q) {
        if (!m_camposLidos)
            definirCampos();
        QString t;
        for (int i = 0; i < m_campos.size(); ++i) {
            t += RegistroTabela::texto(q.value(i));
            m_novosFins << quint32(t.size());
        }
        m_novas << t;
    });
    connect(m_leitor, &LeituraLotes::lidas, this, [this](int, bool fim) { acrescentar(fim); });
    connect(m_leitor, &LeituraLotes::paginaFalhou, this, &ModeloLotes::paginaFalhou);
}

ModeloLotes::~ModeloLotes() = default;

void ModeloLotes::setPaginas(int primeira, int demais) { m_leitor->setPaginas(primeira, demais); }
void ModeloLotes::setFatiaMs(int ms) { m_leitor->setFatiaMs(ms); }
QString ModeloLotes::erro() const { return m_leitor->erro(); }
QString ModeloLotes::sql() const { return m_leitor->sql(); }
bool ModeloLotes::completo() const { return !m_leitor->lendo(); }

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
    m_leitor->parar();
    beginResetModel();
    m_linhas.clear();
    m_fins.clear();
    endResetModel();
}

bool ModeloLotes::carregar(const QSqlDatabase &db, const QString &sql, const QVariantList &valores, const QString &chave)
{
    limpar();
    m_novas.clear();
    m_novosFins.clear();
    m_camposLidos = false;
    const bool ok = m_leitor->carregar(db, sql, valores, chave);
    // An empty result still names its fields.
    if (ok && !m_camposLidos)
        definirCampos();
    return ok;
}

void ModeloLotes::definirCampos()
{
    beginResetModel();
    m_campos = m_leitor->campos();
    m_indice.clear();
    for (const Coluna &c : std::as_const(m_colunas))
        m_indice << int(m_campos.indexOf(c.campo.toUpper()));
    endResetModel();
    m_camposLidos = true;
}

void ModeloLotes::acrescentar(bool fim)
{
    if (!m_novas.isEmpty()) {
        const int primeira = int(m_linhas.size());
        beginInsertRows({}, primeira, primeira + int(m_novas.size()) - 1);
        m_linhas += m_novas;
        m_fins += m_novosFins;
        endInsertRows();
        m_novas.clear();
        m_novosFins.clear();
    }
    emit lidas(int(m_linhas.size()), fim);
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
    if ((role != Qt::DisplayRole && role != Qt::CheckStateRole) || !index.isValid() || index.column() >= m_colunas.size())
        return {};
    const QString v = campo(index.row(), m_indice.value(index.column(), -1));
    const Coluna &c = m_colunas.at(index.column());
    const QString mostrado = c.exibir ? c.exibir(v) : v;
    const QVariant flag = celulaFlag(mostrado, role);
    if (flag.isValid() || role != Qt::DisplayRole)
        return flag;
    return mostrado;
}

QVariant ModeloLotes::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_colunas.size())
        return m_colunas.at(section).cabecalho;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ModeloLotes::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && m_leitor->lendo(); }

void ModeloLotes::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        m_leitor->ler(m_leitor->pagina(), 0);
}

} // namespace velmor

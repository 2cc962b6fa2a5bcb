#include "LoteJanela.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace velmor {

namespace {
void prepararTimer(QTimer &t, QObject *dono, std::function<void()> f)
{
    t.setSingleShot(true);
    t.setInterval(lote::kPintarMs);
    QObject::connect(&t, &QTimer::timeout, dono, std::move(f));
}
} // namespace

// ---- MemoLote -------------------------------------------------------------------------

MemoLote::MemoLote(QPlainTextEdit *memo, int maximo, QObject *parent)
    : QObject(parent ? parent : memo), m_memo(memo), m_maximo(maximo)
{
    prepararTimer(m_timer, this, [this] { descarregar(); });
}

void MemoLote::agendar()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void MemoLote::adicionar(const QString &texto)
{
    m_linhas << texto;
    agendar();
}

void MemoLote::substituir(const QString &texto)
{
    m_substituir = true;
    m_texto = texto;
    m_linhas.clear();
    agendar();
}

void MemoLote::limpar()
{
    m_timer.stop();
    m_substituir = false;
    m_texto.clear();
    m_linhas.clear();
    m_memo->clear();
}

void MemoLote::descarregar()
{
    m_timer.stop();
    if (!m_substituir && m_linhas.isEmpty())
        return;
    // The lines as they would have gone in one by one: the blocks the memo holds, and the
    // last time it would have been emptied; only what follows that is handed over.
    bool esvaziar = m_substituir;
    int blocos = m_substituir ? int(m_texto.count(QLatin1Char('\n'))) + 1 : m_memo->blockCount();
    bool vazio = m_substituir ? m_texto.isEmpty() : m_memo->document()->isEmpty();
    QString base = m_substituir ? m_texto : QString();
    qsizetype primeira = 0;
    for (qsizetype i = 0; i < m_linhas.size(); ++i) {
        if (blocos > m_maximo) {
            esvaziar = true;
            base.clear();
            primeira = i;
            blocos = 1;
            vazio = true;
        }
        const int n = int(m_linhas[i].count(QLatin1Char('\n'))) + 1;
        blocos = vazio ? n : blocos + n;
        vazio = false;
    }
    const QStringList novas = m_linhas.mid(primeira);
    const bool substituir = m_substituir;
    m_substituir = false;
    m_texto.clear();
    m_linhas.clear();
    if (esvaziar) {
        if (substituir && primeira == 0 && !base.isEmpty())
            m_memo->setPlainText(base);
        else
            m_memo->clear();
    }
    if (!novas.isEmpty())
        m_memo->appendPlainText(novas.join(QLatin1Char('\n')));
}

// ---- ListaLote ------------------------------------------------------------------------

ListaLote::ListaLote(QListWidget *lista, int maximo, QObject *parent)
    : QObject(parent ? parent : lista), m_lista(lista), m_maximo(maximo)
{
    // Log lines are one line each: the list sizes one item and lays out only what is shown,
    // instead of measuring every line at every update.
    m_lista->setUniformItemSizes(true);
    prepararTimer(m_timer, this, [this] { descarregar(); });
}

void ListaLote::adicionar(const QString &linha)
{
    m_linhas << linha;
    if (!m_timer.isActive())
        m_timer.start();
}

void ListaLote::limpar()
{
    m_timer.stop();
    m_linhas.clear();
    m_lista->clear();
}

void ListaLote::descarregar()
{
    m_timer.stop();
    if (m_linhas.isEmpty())
        return;
    int contagem = m_lista->count();
    bool esvaziar = false;
    qsizetype primeira = 0;
    for (qsizetype i = 0; i < m_linhas.size(); ++i) {
        if (contagem > m_maximo) {
            esvaziar = true;
            primeira = i;
            contagem = 0;
        }
        ++contagem;
    }
    const QStringList novas = m_linhas.mid(primeira);
    m_linhas.clear();
    if (esvaziar)
        m_lista->clear();
    m_lista->addItems(novas);
}

// ---- AtualizacaoLote ------------------------------------------------------------------

AtualizacaoLote::AtualizacaoLote(std::function<void()> acao, QObject *parent)
    : QObject(parent), m_acao(std::move(acao))
{
    prepararTimer(m_timer, this, [this] { descarregar(); });
}

void AtualizacaoLote::pedir()
{
    m_pedido = true;
    if (!m_timer.isActive())
        m_timer.start();
}

void AtualizacaoLote::descarregar()
{
    m_timer.stop();
    if (!m_pedido)
        return;
    m_pedido = false;
    if (m_acao)
        m_acao();
}

} // namespace velmor

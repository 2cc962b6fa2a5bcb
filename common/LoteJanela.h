#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QListWidget;
class QPlainTextEdit;

namespace velmor {

// Windows that show the traffic they handle (log memos, log lists, the last row read) take
// their lines once per screen refresh instead of once per message: the work of the road
// (a decision, a relay) never waits while a widget lays out text, and a burst costs the
// window one update. What the widget holds after each refresh is what adding the lines one
// by one would have left.
namespace lote {
constexpr int kPintarMs = 20;
}

// A read-only memo fed line by line; more than `maximo` lines empty it before the next one.
class MemoLote : public QObject {
public:
    MemoLote(QPlainTextEdit *memo, int maximo, QObject *parent = nullptr);
    // appendPlainText (the text may hold several lines).
    void adicionar(const QString &texto);
    // setPlainText: the text replaces the memo and whatever waited for it.
    void substituir(const QString &texto);
    // Empties the memo now, with what waited.
    void limpar();
    // Hands what waits to the widget now.
    void descarregar();
    QPlainTextEdit *widget() const { return m_memo; }

private:
    void agendar();
    QPlainTextEdit *m_memo;
    int m_maximo;
    bool m_substituir = false;
    QString m_texto;          // the replacing text, when m_substituir
    QStringList m_linhas;     // appended after it
    QTimer m_timer;
};

// A log list fed line by line; more than `maximo` lines empty it before the next one.
class ListaLote : public QObject {
public:
    ListaLote(QListWidget *lista, int maximo, QObject *parent = nullptr);
    void adicionar(const QString &linha);
    void limpar();
    void descarregar();

private:
    QListWidget *m_lista;
    int m_maximo;
    QStringList m_linhas;
    QTimer m_timer;
};

// Runs a refresh at most once per screen refresh: pedir() as often as wanted, the action
// runs once on the next tick.
class AtualizacaoLote : public QObject {
public:
    AtualizacaoLote(std::function<void()> acao, QObject *parent = nullptr);
    void pedir();
    void descarregar();

private:
    std::function<void()> m_acao;
    bool m_pedido = false;
    QTimer m_timer;
};

} // namespace velmor

#pragma once
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace velmor::carga {

// The loader's one window: a collapsed strip with the terminal, the progress and the status
// line; expanded, the log memo. The window closes itself through its close timer unless the
// operator has expanded it, and closing it ends the program.
class LoaderJanela : public QWidget {
    Q_OBJECT
public:
    LoaderJanela(const QString &captionDesenho, QSize recolhida, QSize expandida, QWidget *parent = nullptr);

    // "(hh:nn:ss:zzz) " + text in the memo, text in the status line.
    void showStatus(const QString &texto);
    void adicionarMemo(const QString &texto);
    void mostrarTerminal(const QString &texto);
    void progresso(int valor, int total);
    void vermelho();

    // tmPausaParaEncerrar: closes after ms unless the window was expanded (0: at once).
    void encerrarEm(int ms);
    bool encerraSozinha() const { return m_auxEncerra; }
    void expandir();   // the expand button: the operator closes the window from now on
    bool expandida() const { return m_expandida_; }
    // A make's own part of the expanded window, shown and hidden with the log memo.
    void adicionarExpandido(QWidget *w);
    // A make's own part of the collapsed strip, always shown (above the status line).
    void adicionarFaixa(QWidget *w);

    QLabel *lbCurso;
    QLabel *lbTerminal;
    QLabel *lbContador;
    QProgressBar *progressBar;
    QPlainTextEdit *DisplayMemo;
    QPushButton *btnExpandir;
    QPushButton *btnLimparLogs;
    QTimer tmPausaParaEncerrar;

signals:
    void fechada();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QSize m_recolhida, m_expandida;
    bool m_auxEncerra = true;
    bool m_expandida_ = false;
    QList<QWidget *> m_extras;
};

} // namespace velmor::carga

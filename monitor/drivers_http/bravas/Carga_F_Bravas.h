#pragma once
#include "CargaBravas.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace velmor::bravas {

// The Bravas loader window: status line, memo, progress and the operator's buttons (expand,
// which keeps the window open; the schedule phase; "Limpar Logs"). The load itself is
// CargaBravas; the window closes when the load asks.
class Carga_F_Bravas : public QWidget {
    Q_OBJECT
public:
    Carga_F_Bravas(const QString &conexaoBase, const QString &mensagem,
                   const CargaBravas::Intervalos &iv = CargaBravas::Intervalos(), QWidget *parent = nullptr);
    CargaBravas *carga() const { return m_carga; }
    QPlainTextEdit *memo() const { return m_memo; }
    QLabel *lbCurso() const { return m_lbCurso; }

private:
    void mostrar(const QString &texto, bool comHora);

    CargaBravas *m_carga;
    QLabel *m_lbCurso, *m_lbProgress;
    QPlainTextEdit *m_memo;
    QProgressBar *m_ggProgress;
    QWidget *m_detalhe;
};

// The window the full-load scheduler opens with a "0023" message.
QWidget *createCargaBravasWindow(const QString &caption, const QString &mensagem);

} // namespace velmor::bravas

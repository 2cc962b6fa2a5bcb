#pragma once
#include <QList>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace velmor::visitantes {

class SincronizadorVisitante;

// What both programs show of the synchroniser: the location, one row per device (a lamp in the
// on-line panel's colour for its address and the description), the busy indicator, the order
// list (50 lines), the request trace (200 lines), "Limpar" and the close button.
class PainelVisitante : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLinhasRegras = 50;
    static constexpr int kLinhasTrace = 200;

    PainelVisitante(SincronizadorVisitante *sincronizador, QWidget *parent = nullptr, int pingPrimeiroMs = 1000,
                    int pingMs = 5000);

    void InicializarComLocal(const QString &local);
    QString local() const;
    QPlainTextEdit *mmLogRegras() const { return m_mmLogRegras; }
    QPlainTextEdit *mmGetRequest() const { return m_mmGetRequest; }
    QPushButton *btnClose() const { return m_btnClose; }
    QLabel *lampada(int indice) const { return m_lampadas.value(indice); }
    // Renews the device lamps now.
    void tmExecutaPingTimer();

    void Listar_Logs(const QString &texto);
    void EscreveMemo(const QString &texto);

private:
    SincronizadorVisitante *m_sinc;
    QLabel *m_lbLocal, *m_aidWait, *m_lbThread;
    QPlainTextEdit *m_mmLogRegras, *m_mmGetRequest;
    QPushButton *m_btnLimpar, *m_btnClose;
    QList<QLabel *> m_lampadas;
    QList<QCheckBox *> m_marcas;
    QTimer m_tmExecutaPing;
    int m_pingMs;
};

} // namespace velmor::visitantes

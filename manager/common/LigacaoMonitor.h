#pragma once
#include <QObject>
#include <QSet>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace velmor {

class BusClient;
class CamposJson;

// A screen's connection to the device monitor's bus: the shared bus client with keep-alive
// (first probe after 5 s, then every 2 s) and a retry every 5 s, the address re-read from the
// parameters before every dial, the "Monitor" lamp (green while connected, red when down,
// yellow and red in turn while being re-dialled), the label "Monitor : <port>", and the
// station filter: a screen sees only the messages whose "client" is this station, plus the
// codes it takes from anyone.
class LigacaoMonitor : public QObject {
    Q_OBJECT
public:
    enum class Cor { Vermelho, Amarelo, Verde };

    // The lamp and the label are made as children of `janela`; the screen lays them out.
    explicit LigacaoMonitor(QWidget *janela, const QString &programa, int intervaloMs = 5000);
    ~LigacaoMonitor() override;

    // Codes taken whatever their "client" (e.g. "0040" on the person screen).
    void setCodigosDeTodos(const QSet<QString> &codigos) { m_deTodos = codigos; }

    void iniciar();
    void parar();

    QFrame *lampada() const { return m_lampada; }
    QLabel *rotulo() const { return m_rotulo; }
    Cor cor() const { return m_cor; }
    bool verde() const { return m_cor == Cor::Verde; }
    bool conectado() const;
    BusClient *cliente() const { return m_bus; }

    // Sends one message; false when it could not be sent.
    bool enviar(const QString &mensagem);

signals:
    // A message for this screen: its code ("json") and the whole text.
    void mensagem(const QString &codigo, const QString &texto);

private:
    void pintar(Cor cor);
    void recebido(const QString &texto);

    BusClient *m_bus;
    QFrame *m_lampada;
    QLabel *m_rotulo;
    Cor m_cor = Cor::Vermelho;
    QString m_programa;
    QSet<QString> m_deTodos;
};

} // namespace velmor

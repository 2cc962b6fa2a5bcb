#pragma once
#include "GuaritaFrame.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace velmor::guarita {

// The two TCP connections to the one Guarita module the monitor serves: reconnection (port 1
// every 5 s, port 2 every 6 s), a failure of either port restarting both, and the cutting of
// each port's byte stream into whole frames. Everything runs on the window's thread.
class GuaritaLink : public QObject {
    Q_OBJECT
public:
    struct Endereco {
        QString host;
        quint16 porta = 0;
        bool ok = false; // false: the address could not be read (the attempts of that port stop)
    };
    // Reads the module's address for port 1 or 2 at every attempt.
    using Provedor = std::function<Endereco(int porta)>;

    // silencioMs: a partial frame with no further byte for this long is dropped (its remaining
    // bytes will not come), so the frames behind it are not held.
    explicit GuaritaLink(QObject *parent = nullptr, int intervalo1Ms = 5000, int intervalo2Ms = 6000,
                         int silencioMs = 200);
    ~GuaritaLink() override;

    void setProvedor(Provedor p) { m_provedor = std::move(p); }
    // The system's own keep-alive probes on both connections (idle seconds before the first
    // probe, seconds between probes, unanswered probes that end the connection): a module that
    // cannot be asked whether it is there is still found gone when it stops answering at all.
    void setSondaTcp(int ociosoSeg, int intervaloSeg, int tentativas)
    {
        m_sonda[0] = ociosoSeg;
        m_sonda[1] = intervaloSeg;
        m_sonda[2] = tentativas;
    }
    void iniciar();
    void fechar();

    bool conectado(int porta) const { return m_conectado[porta == 1 ? 0 : 1]; }
    QString host() const { return m_host; }
    quint16 porta(int p) const { return m_porta[p == 1 ? 0 : 1]; }

    // Aciona_Comando_Guarita1/2: the command text with its checksum, in one write. False only
    // when the text is no hexadecimal frame (nothing is sent). A failed write is logged.
    bool enviar(int porta, const QString &semChecksum);

    // Reativar_Portas_Guarita: both closed, both retrying.
    void reativarPortas();

    // Indicator of each port: "green", "red" or "yellow" (alternating while trying).
    QString cor(int porta) const { return m_cor[porta == 1 ? 0 : 1]; }

signals:
    void conectou(int porta);
    void caiu();
    void quadro(int porta, const QByteArray &bytes);
    void registro(const QString &texto);
    void falhaEnvio(int porta);
    void corMudou(int porta, const QString &cor);
    void portasReativadas(); // end of every reativarPortas, also when nothing was connected

private:
    void tentar(int porta);
    void aoConectar(int porta);
    void aoLer(int porta);
    void aoFalhar(int porta);
    void aoSilencio(int porta);
    void entregar(int porta, const QList<QByteArray> &quadros, const QStringList &descartes);
    void pintar(int porta, const QString &cor);

    QTcpSocket m_sock[2];
    QTimer m_timer[2];
    QTimer m_silencio[2];
    Montador m_montador[2]{Montador(1), Montador(2)};
    bool m_conectado[2] = {false, false};
    QString m_cor[2];
    quint16 m_porta[2] = {0, 0};
    QString m_host;
    Provedor m_provedor;
    bool m_reativando = false;
    int m_sonda[3] = {0, 0, 0};
};

} // namespace velmor::guarita

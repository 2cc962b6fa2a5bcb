#pragma once
#include "AntenaFrame.h"

#include <QList>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace velmor::antena {

// One TCP client per antenna (index from 1): the connection options, the link state as its
// panel colour, reconnection (3 s after the first failure, then every 10 s, without limit),
// the keep-alive answer and the cutting of each connection's bytes into whole frames. Every
// frame is reported with the index of the connection it came on, so two antennas at one
// address stay apart. Runs on the window's thread.
class AntenaLink : public QObject {
    Q_OBJECT
public:
    explicit AntenaLink(QObject *parent = nullptr, int primeiraMs = 3000, int seguintesMs = 10000,
                        int silencioMs = 200);
    ~AntenaLink() override;

    // A new antenna (not yet connecting); its index.
    int adicionar(const QString &host, quint16 porta);
    int quantidade() const { return int(m_antenas.size()); }
    // First connection attempt of antenna k.
    void conectar(int k);
    void fechar();

    // "blue", "green", "red" or "yellow"; commands go only to a green antenna.
    QString cor(int k) const;
    bool verde(int k) const { return cor(k) == QLatin1String("green"); }
    // Writes the bytes in one send when antenna k is green; false otherwise.
    bool enviar(int k, const QByteArray &bytes);
    // The box "Keep Alive response *": answer "A" to the antenna's "KS".
    bool respostaKeepAlive = true;

signals:
    void quadro(int k, const QByteArray &bytes);
    void corMudou(int k, const QString &cor);
    void conectou(int k);
    void caiu(int k);
    void registro(const QString &texto);

private:
    struct Antena {
        QString host;
        quint16 porta = 0;
        QString cor = QStringLiteral("blue");
        std::unique_ptr<QTcpSocket> sock;
        QTimer restart, silencio;
        Montador montador;
    };
    void pintar(int k, const QString &cor);
    void aoConectar(int k);
    void aoFalhar(int k);
    void aoLer(int k);
    void reiniciar(int k);
    void entregar(int k, const QList<Montador::Item> &itens, const QStringList &descartes);
    Antena *antena(int k) const;

    std::vector<std::unique_ptr<Antena>> m_antenas;
    int m_primeiraMs, m_seguintesMs, m_silencioMs;
};

} // namespace velmor::antena

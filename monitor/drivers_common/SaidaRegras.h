#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace velmor {
class BusClient;
}

namespace velmor::drivers {

// What a driver sends to the rules server while that connection is down is kept, in order,
// and sent when it comes back, so no passage is lost to a reconnection. Records of events
// already decided ("0018", "0022") are kept whatever their age; decision requests ("0001",
// "0017") older than 10 s are dropped and logged, so a late grant never opens a gate long
// after its event. At most 1,000 messages are kept; an overflow drops the oldest, logged.
class SaidaRegras : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaximo = 1000;
    explicit SaidaRegras(QObject *parent = nullptr, int validadePedidoMs = 10000);

    void setCliente(BusClient *cliente);
    // True when sent now; false when kept for later.
    bool enviar(const QString &mensagem);
    int pendentes() const { return int(m_fila.size()); }

signals:
    void registro(const QString &texto);

private:
    void esvaziar();
    struct Item {
        QString texto;
        qint64 criadoMs;
        bool pedido;
    };
    QPointer<BusClient> m_cliente;
    QList<Item> m_fila;
    QElapsedTimer m_relogio;
    int m_validadeMs;
};

} // namespace velmor::drivers

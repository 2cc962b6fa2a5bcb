#pragma once
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace velmor::regras {

// sskRegras: the rules server that the monitor's drivers dial. It takes one framed message
// at a time from each connection and answers nothing. Its clients are the monitor's own
// drivers, so only this host's addresses may connect; anyone else is logged and dropped.
class ServidorRegras : public QObject {
    Q_OBJECT
public:
    explicit ServidorRegras(QObject *parent = nullptr);
    ~ServidorRegras() override;

    bool listen(quint16 porta, const QHostAddress &endereco = QHostAddress::AnyIPv4);
    void close();
    bool isListening() const;
    quint16 porta() const;
    QString errorString() const;

    // This host's own addresses (loopback included).
    static bool enderecoLocal(const QHostAddress &peer);

signals:
    void mensagem(const QByteArray &texto);
    // Lines for the window's log list ("hh:mm:ss.zzz::ESCUTA:Conectou:...").
    void registro(const QString &texto);
    void portaCliente(quint16 porta);

private:
    void aoConectar();
    QTcpServer *m_server;
};

} // namespace velmor::regras

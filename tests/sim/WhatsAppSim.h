#pragma once
#include "SimHttpServer.h"

#include <QList>
#include <QMap>

namespace velmor::sim {

// The WhatsApp gateway the parcel notices post to: POST /enviar_mensagem with a JSON object
// (nome_contato, mensagem, caminho_imagem). It keeps the messages it delivered per contact,
// with whether it could read the picture at the path, and answers {"status": "sucesso",
// "mensagem": "OK", "imagem": "OK" or "NOK"}. It can also refuse the message, answer an HTTP
// error or never answer; a body that is no such object gets 400.
class WhatsAppSim : public QObject {
    Q_OBJECT
public:
    enum class Modo { Entregar, Recusar, ErroHttp, Travar };
    struct Mensagem {
        QString texto, caminhoImagem;
        bool imagemLida = false;
        QByteArray corpo;   // the request body as received
    };

    explicit WhatsAppSim(QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port = 0) { return m_http.listen(address, port); }
    SimHttpServer &http() { return m_http; }
    quint16 port() const { return m_http.port(); }

    Modo modo = Modo::Entregar;
    QMap<QString, QList<Mensagem>> entregues;   // by contact

private:
    SimHttpServer m_http;
};

} // namespace velmor::sim

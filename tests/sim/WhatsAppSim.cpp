#include "WhatsAppSim.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace velmor::sim {

WhatsAppSim::WhatsAppSim(QObject *parent) : QObject(parent)
{
    m_http.setHandler([this](const SimRequest &r) {
        if (r.method != QLatin1String("POST") || r.path != QLatin1String("/enviar_mensagem"))
            return SimAnswer::status_(404);
        if (modo == Modo::Travar)
            return SimAnswer::hang();
        if (modo == Modo::ErroHttp)
            return SimAnswer::status_(500, "{\"status\": \"erro\"}");
        const nlohmann::json j = nlohmann::json::parse(r.body.toStdString(), nullptr, false);
        if (!j.is_object() || !j.contains("nome_contato") || !j["nome_contato"].is_string() || !j.contains("mensagem")
            || !j["mensagem"].is_string() || !j.contains("caminho_imagem") || !j["caminho_imagem"].is_string())
            return SimAnswer::status_(400, "{\"status\": \"erro\", \"motivo\": \"json\"}");
        if (modo == Modo::Recusar)
            return SimAnswer::json("{\"status\": \"erro\", \"mensagem\": \"NOK\", \"imagem\": \"NOK\"}");
        Mensagem m;
        m.texto = QString::fromStdString(j["mensagem"].get<std::string>());
        m.caminhoImagem = QString::fromStdString(j["caminho_imagem"].get<std::string>());
        QFile f(m.caminhoImagem);
        m.imagemLida = !m.caminhoImagem.isEmpty() && f.open(QIODevice::ReadOnly) && !f.readAll().isEmpty();
        m.corpo = r.body;
        entregues[QString::fromStdString(j["nome_contato"].get<std::string>())] << m;
        return SimAnswer::json(QByteArray("{\n\"status\": \"sucesso\",\n\"mensagem\": \"OK\",\n\"imagem\": \"")
                               + (m.imagemLida ? "OK" : "NOK") + "\"\n}");
    });
}

} // namespace velmor::sim

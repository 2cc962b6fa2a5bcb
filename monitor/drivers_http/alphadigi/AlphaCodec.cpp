#include "AlphaCodec.h"


#include <nlohmann/json.hpp>

namespace velmor::alphadigi {

using Json = nlohmann::ordered_json;

namespace {
QString escrever(const Json &j)
{
    return QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Json ler(const QString &texto)
{
    const std::string s = texto.toStdString();
    return Json::parse(s, nullptr, false);
}

std::string utf8(const QString &s)
{
    return s.toStdString();
}

void percorrer(const Json &j, const QString &recuo, EventoPlaca &e)
{
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const QString nome = QString::fromStdString(it.key());
            const Json &v = it.value();
            if (nome == QLatin1String("ipaddr") || nome == QLatin1String("license") || nome == QLatin1String("sec")
                || nome == QLatin1String("confidence")) {
                e.linhas << recuo + nome + QStringLiteral(": ") + escrever(v);
                if (nome == QLatin1String("ipaddr") && v.is_string())
                    e.ipaddr = QString::fromStdString(v.get<std::string>());
                else if (nome == QLatin1String("license") && v.is_string())
                    e.license = QString::fromStdString(v.get<std::string>());
                else if (nome == QLatin1String("confidence"))
                    e.confidence = escrever(v);
                else if (nome == QLatin1String("sec") && v.is_number_integer()) {
                    e.temSec = true;
                    e.sec = v.get<qint64>();
                }
            }
            percorrer(v, recuo + QStringLiteral("  "), e);
        }
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) {
            e.linhas << recuo + QLatin1Char('[') + QString::number(i) + QStringLiteral("]:");
            percorrer(j[i], recuo + QStringLiteral("  "), e);
        }
    }
}

Reponse procurar(const Json &j)
{
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (QString::fromStdString(it.key()).compare(QLatin1String("reponse"), Qt::CaseInsensitive) == 0) {
                const Json &v = it.value();
                const QString t = v.is_string() ? QString::fromStdString(v.get<std::string>()) : escrever(v);
                return t.toUpper() == QLatin1String("OK") ? Reponse::OK : Reponse::Outro;
            }
            const Reponse r = procurar(it.value());
            if (r != Reponse::Ausente)
                return r;
        }
    } else if (j.is_array()) {
        for (const Json &x : j) {
            const Reponse r = procurar(x);
            if (r != Reponse::Ausente)
                return r;
        }
    }
    return Reponse::Ausente;
}
} // namespace

QString comandoApagarTudo()
{
    return escrever(Json{{"deleteWhiteListAll", 1}});
}

QString comandoApagar(const QString &placa)
{
    Json item;
    item["carnum"] = utf8(placa);
    Json j;
    j["deleteWhiteList"]["del_data"] = Json::array({item});
    return escrever(j);
}

QString Cacula_Data_AlphaDig(const QDate &data, const QString &sufixo)
{
    return data.toString(QStringLiteral("yyyyMMdd")) + sufixo;
}

QString comandoAdicionar(const QList<ItemPlaca> &itens)
{
    Json lista = Json::array();
    for (const ItemPlaca &i : itens) {
        Json item;
        item["carnum"] = utf8(i.placa);
        item["startime"] = utf8(Cacula_Data_AlphaDig(i.de, QStringLiteral("000000")));
        item["endtime"] = utf8(Cacula_Data_AlphaDig(i.ate, QStringLiteral("255959")));
        lista.push_back(item);
    }
    Json j;
    j["addWhiteList"]["add_data"] = lista;
    return escrever(j);
}

QStringList cargaTotal(const QList<ItemPlaca> &itens)
{
    QStringList r{comandoApagarTudo(), comandoApagar(QString())};
    for (qsizetype i = 0; i < itens.size(); i += kPlacasPorComando)
        r << comandoAdicionar(itens.mid(i, kPlacasPorComando));
    r << cm_Fim;
    return r;
}

QString corpoTexto(const QByteArray &corpo)
{
    QByteArray t(corpo);
    for (char &c : t)
        if (uchar(c) >= 0x80)
            c = '?';
    return QString::fromLatin1(t);
}

QString GetTopLevelKey(const QString &json)
{
    const Json j = ler(json);
    if (!j.is_object() || j.empty())
        return QString();
    return QString::fromStdString(j.begin().key());
}

QString ExtractSerialNo(const QString &json)
{
    const Json j = ler(json);
    if (!j.is_object() || !j.contains("heartbeat") || !j["heartbeat"].is_object())
        return QString();
    const Json &h = j["heartbeat"];
    if (!h.contains("serialno") || !h["serialno"].is_string())
        return QString();
    return QString::fromStdString(h["serialno"].get<std::string>());
}

Reponse FindReponseValue(const QString &json)
{
    const Json j = ler(json);
    if (j.is_discarded())
        return Reponse::NaoJson;
    return procurar(j);
}

EventoPlaca ExtractPairs(const QString &json)
{
    EventoPlaca e;
    percorrer(ler(json), QString(), e);
    return e;
}


} // namespace velmor::alphadigi

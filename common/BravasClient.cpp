#include "BravasClient.h"

#include "Db.h"
#include "GravaLog.h"
#include "JsonEntrada.h"

#include <nlohmann/json.hpp>

namespace velmor {

using Json = nlohmann::ordered_json;

namespace BravasCorpo {

QByteArray texto(const QString &valor)
{
    return corpoJson(Json(valor.toStdString()));
}

QByteArray lista(const QStringList &valores)
{
    QByteArray out;
    for (const QString &v : valores) {
        if (!out.isEmpty())
            out += ',';
        out += texto(v);
    }
    return out;
}

QByteArray relogio(const QDateTime &agora)
{
    return "{\"config\":{\"action\": \"setClock\",\"clock\": {\"date\": "
        + texto(agora.toString(QStringLiteral("dd-MM-yyyy"))) + ",\"time\": "
        + texto(agora.toString(QStringLiteral("HH:mm:ss"))) + "}}}";
}

QByteArray apagarGrupo(const QString &nome, const QString &uuid)
{
    return "{\"config\":{\"action\":\"deleteGroup\",\"target\": {\"name\":" + texto(nome) + ",\"uuid\":" + texto(uuid)
        + "}}}";
}

QByteArray adicionarGrupo(const Grupo &g)
{
    return "{\"config\":{\"action\":\"addGroup\",\"name\":" + texto(g.nome)
        + ",\"start_date\":\"01-01-2024\",\"end_date\":\"31-12-2034\",\"start_time\":" + texto(g.inicio)
        + ",\"end_time\":" + texto(g.fim) + ",\"week\":[" + lista(g.dias) + "],\"week_full\":\"false\",\"accesses\":["
        + lista(g.acessos) + "],\"uuid\":" + texto(g.uuid) + "}}";
}

QByteArray apagarUsuario(const QString &uuid)
{
    return "{\"config\":{\"action\":\"deleteUser\",\"target\":{\"uuid\":" + texto(uuid)
        + "},\"readers\":[\"LEITOR 1\",\"LEITOR 2\"]}}";
}

QByteArray apagarTodos()
{
    return QByteArrayLiteral(
        "{\"config\":{\"action\":\"deleteAllUsers\",\"target\":{\"name\":\"\"},\"readers\":[\"LEITOR 1\",\"LEITOR 2\"]}}");
}

QByteArray adicionarUsuario(const Usuario &u)
{
    QByteArray veiculos;
    for (const Veiculo &v : u.veiculos) {
        if (!veiculos.isEmpty())
            veiculos += ',';
        veiculos += "{\"plate\":" + texto(v.placa) + ",\"brand\":" + texto(v.marca) + ",\"name\":" + texto(v.modelo)
            + ",\"color\":" + texto(v.cor) + ",\"uuid\":\"\",\"credential_type\":" + texto(v.tipo)
            + ",\"credential_value\":" + texto(v.valor) + "}";
    }
    return "{\"config\":{\"action\":\"addUser\",\"name\":" + texto(u.nome) + ",\"uuid\":" + texto(u.uuid)
        + ",\"enabled\":\"true\",\"tags\":[" + lista(u.tags) + "],\"remotes\":  [" + lista(u.remotes)
        + "],\"groups\":   [" + lista(u.groups) + "],\"vehicules\":[" + veiculos
        + "],\"picture\": {\"type\":\"binary\",\"data\":" + texto(QString::fromLatin1(u.fotoBase64))
        + "},\"unit\":{\"uuid\":\"\",\"add1\":\"101\",\"add2\":\"B\",\"add3\":\"2\"},\"readers\":["
        + lista(u.readers) + "]}}";
}

QByteArray sincronizar()
{
    return QByteArrayLiteral("{\"biometric\":{\"command\":\"sync\",\"data\":{\"readers\":[\"ALL\"]}}}");
}

QByteArray statusBiometria()
{
    return QByteArrayLiteral("{\"biometric\":{\"command\":\"status\"}}");
}

QByteArray listaAcessos()
{
    return QByteArrayLiteral("{\"config\":{\"action\":\"getAccessList\"}}");
}

} // namespace BravasCorpo

static Json objeto(const QByteArray &corpo)
{
    Json j = lerJsonExterno(corpo.constData(), corpo.constData() + corpo.size());
    return (!j.is_discarded() && j.is_object()) ? j : Json();
}

QString statusBiometria(const QByteArray &resposta)
{
    const Json j = objeto(resposta);
    const Json b = j.is_object() ? j.value("biometric", Json()) : Json();
    const Json i = b.is_object() ? b.value("info", Json()) : Json();
    const Json s = i.is_object() ? i.value("status", Json()) : Json();
    if (s.is_string())
        return QString::fromStdString(s.get<std::string>());
    if (s.is_null() || s.is_discarded())
        return QString();
    return QString::fromStdString(s.dump());
}

QStringList acessosBravas(const QByteArray &resposta, bool *ok)
{
    QStringList out;
    const Json j = objeto(resposta);
    const Json c = j.is_object() ? j.value("config", Json()) : Json();
    const Json a = c.is_object() ? c.value("accesses", Json()) : Json();
    if (ok)
        *ok = a.is_array();
    if (!a.is_array())
        return out;
    for (const Json &e : a)
        if (e.is_string())
            out << QString::fromStdString(e.get<std::string>());
    return out;
}

BravasClient::BravasClient(QObject *parent) : QObject(parent)
{
    m_nucleo.setTimeoutCliente(kTimeoutCarga);
    m_nucleo.setCabecalhos({{QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache")}});
    m_nucleo.setVerificacaoCertificado([this](const QByteArray &sha256) { return verificar(sha256); });
    connect(&m_nucleo, &NucleoHttp::requestDone, this, &BravasClient::concluido);
}

void BravasClient::configurar(const QString &ip, const QString &porta, const QString &usuario, const QString &senha,
                              const QString &conexao, qint64 idEquipamento)
{
    m_base = ip.trimmed() + QLatin1Char(':') + porta.trimmed();
    m_nucleo.setCredenciais(usuario, senha);
    m_conexao = conexao;
    m_idEquipamento = idEquipamento;
    m_fixado.clear();
    m_pinoLido = true;
    if (idEquipamento > 0)
        m_fixado = lerCertificado(conexao, idEquipamento, &m_pinoLido);
}

QString BravasClient::url(const QString &path) const
{
    return QStringLiteral("https://") + m_base + path;
}

bool BravasClient::enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo, Tipo tipo)
{
    if (metodo != "GET" && metodo != "PUT" && metodo != "POST")
        return false;
    ultimaUrl = url(path);
    ultimoCorpo = corpo;
    const QByteArray contentType = tipo == Tipo::Xml ? QByteArrayLiteral("application/xml")
                                                     : QByteArrayLiteral("application/vnd.api+json");
    return m_nucleo.enviar(passo, metodo, QUrl(ultimaUrl), contentType, metodo == "GET" ? QByteArray() : corpo);
}

QString BravasClient::verificar(const QByteArray &sha256)
{
    // Without the stored value nothing tells a changed certificate from the pinned one.
    if (!m_pinoLido)
        return QStringLiteral("Certificado do equipamento %1 não pôde ser lido do banco de dados").arg(m_idEquipamento);
    if (m_fixado.isEmpty() || sha256.compare(m_fixado, Qt::CaseInsensitive) == 0)
        return QString();
    const QString texto = QStringLiteral("Certificado do equipamento %1 (%2) mudou: conexão recusada")
                              .arg(m_idEquipamento)
                              .arg(m_base);
    gravarLogPrograma(m_programa, QStringLiteral("BrvCrt"),
                      texto + QStringLiteral(" (fixado %1, recebido %2)")
                                  .arg(QString::fromLatin1(m_fixado), QString::fromLatin1(sha256)),
                      true, true, true, true);
    return texto;
}

void BravasClient::concluido(const RespostaHttp &r)
{
    // The first answer of a controller pins its certificate.
    if (!r.erroTransporte && !r.certificado.isEmpty() && m_fixado.isEmpty() && m_idEquipamento > 0) {
        if (gravarCertificado(m_conexao, m_idEquipamento, r.certificado)) {
            m_fixado = r.certificado;
            emit certificadoGravado(m_idEquipamento, m_fixado);
        }
    }
    emit requestDone(r);
}

QByteArray BravasClient::lerCertificado(const QString &conexao, qint64 idEquipamento, bool *ok)
{
    SqlQuery q(QSqlDatabase::database(conexao, false));
    const bool lido = q.exec(QStringLiteral("SELECT CD_CERTIFICADO_EQP FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = ?"),
                             {idEquipamento});
    if (ok)
        *ok = lido;
    return lido && q.next() ? q.text(0).trimmed().toLatin1().toLower() : QByteArray();
}

bool BravasClient::gravarCertificado(const QString &conexao, qint64 idEquipamento, const QByteArray &sha256)
{
    // Only an empty value is filled: a pin is replaced by an operator clearing it, never here.
    SqlQuery q(QSqlDatabase::database(conexao, false));
    return q.exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_CERTIFICADO_EQP = ? WHERE ID_CODIGO_EQP = ? AND "
                                 "(CD_CERTIFICADO_EQP IS NULL OR CD_CERTIFICADO_EQP = '')"),
                  {QString::fromLatin1(sha256), idEquipamento});
}

} // namespace velmor

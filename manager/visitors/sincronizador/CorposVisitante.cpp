#include "CorposVisitante.h"

#include "ControlIdSession.h"
#include "IntelbrasCgiClient.h"
#include "IsapiClient.h"
#include "LapiClient.h"

#include <QFile>
#include <QRegularExpression>

namespace velmor::visitantes {

using Json = nlohmann::ordered_json;

bool visitaAberta(const Visita &v, const QDateTime &agora)
{
    return v.status != QLatin1String("INATIVO") && v.expira.isValid() && v.expira >= agora && !v.saida.isValid();
}

static bool soDigitos(const QString &id)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    return digitos.match(id).hasMatch();
}

FotoVisita fotoVisita(const QString &pasta, const Visita &v)
{
    FotoVisita f;
    if (pasta.isEmpty())
        return f;
    const QString base = pasta.endsWith(u'/') ? pasta : pasta + u'/';
    for (const QString &id : {v.id, v.idFoto}) {
        if (!soDigitos(id) || id == QLatin1String("0"))
            continue;
        QFile arquivo(base + id + QStringLiteral(".jpg"));
        if (!arquivo.open(QIODevice::ReadOnly))
            continue;
        f.id = id;
        f.caminho = arquivo.fileName();
        f.bytes = arquivo.readAll();
        if (f.existe())
            return f;
    }
    return FotoVisita();
}

static qint64 idNumero(const Visita &v) { return v.id.toLongLong(); }

static qint64 unixLocal(const QDateTime &t) { return t.isValid() ? DateTimeToUnixBr(t.time(), t.date()) : 0; }

namespace CorpoVisita {

QByteArray controlIdUsuario(const Visita &v)
{
    Json linha;
    linha["id"] = idNumero(v);
    linha["registration"] = v.id.toStdString();
    linha["name"] = v.nome.toStdString();
    linha["password"] = "";
    linha["salt"] = "";
    linha["begin_time"] = unixLocal(v.chegada);
    linha["end_time"] = unixLocal(v.expira);
    return ControlIdCorpo::criarObjetos(QStringLiteral("users"), Json::array({linha}));
}

QByteArray controlIdGrupo(const Visita &v)
{
    Json linha;
    linha["user_id"] = idNumero(v);
    linha["group_id"] = 1;
    return ControlIdCorpo::criarObjetos(QStringLiteral("user_groups"), Json::array({linha}));
}

QByteArray controlIdApagarImagem(const Visita &v)
{
    Json j;
    j["user_ids"] = Json::array({idNumero(v)});
    return corpoJson(j);
}

QByteArray controlIdFace(const Visita &v, const QByteArray &base64)
{
    return ControlIdCorpo::faces({ControlIdCorpo::ItemFace{idNumero(v), base64}}, true);
}

static QString iso(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

QByteArray hikvisionRegistro(const Visita &v)
{
    return IsapiCorpo::usuario(v.id, v.nome, iso(v.chegada), iso(v.expira), QStringLiteral("visitor"));
}

QByteArray hikvisionDireitos(const Visita &v)
{
    return IsapiCorpo::usuarioComDireitos(v.id, v.nome, iso(v.chegada), iso(v.expira), QStringLiteral("1"));
}

QByteArray intelbrasUsuario(const Visita &v)
{
    return IntelbrasCorpo::usuario(v.id, v.nome, QStringLiteral("0"), v.chegada, v.expira, false);
}

QByteArray nicePessoa(const Visita &v, const FotoVisita &foto, const QString &identificacao1,
                      const QString &identificacao99)
{
    LapiCorpo::Pessoa p;
    p.id = idNumero(v);
    p.nome = v.nome;
    p.inicio = v.chegada.isValid() ? LapiCorpo::segundosLocaisComoUtc(v.chegada) - 60 : 0;
    p.fim = v.expira.isValid() ? LapiCorpo::segundosLocaisComoUtc(v.expira) : 0;
    p.horarioLivre = true;   // no time template: the validity alone bounds the visit
    p.indiceModelo = 0;
    p.numIdentificacoes = 1;
    p.cartao = identificacao1;
    p.identificacao99 = identificacao99;
    p.faceId = 1;
    p.nomeImagem = LapiCorpo::codigoPessoa(v.idFoto.toLongLong()) + QStringLiteral(".jpg");
    p.fotoBase64 = foto.bytes.toBase64();
    return LapiCorpo::pessoa(p);
}

} // namespace CorpoVisita
} // namespace velmor::visitantes

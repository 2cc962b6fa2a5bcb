#include "BravasCodec.h"

#include "Conversions.h"

#include <QHash>

namespace velmor::bravas {

QString tipoDoEvento(const QString &nomeEvento)
{
    static const QHash<QString, QString> tabela{
        {QStringLiteral("Credencial desconhecida"), QStringLiteral("0")},
        {QStringLiteral("Porta aberta"), QStringLiteral("PA")},
        {QStringLiteral("Porta violada"), QStringLiteral("AV")},
        {QStringLiteral("Credencial biometria"), QStringLiteral("2")},
        {QStringLiteral("Credencial tag"), QStringLiteral("6")},
        {QStringLiteral("Credencial controle"), QStringLiteral("13")},
        {QStringLiteral("Catraca entrou"), QStringLiteral("CE")},
        {QStringLiteral("Catraca saiu"), QStringLiteral("CS")},
    };
    return tabela.value(nomeEvento);
}

EventoBravas lerEvento(const QString &corpo)
{
    EventoBravas e;
    bool objeto = true;
    const QStringList linhas = ExtractIdentifiersAndValues(corpo, &objeto);
    e.objeto = objeto && !linhas.isEmpty();
    if (!e.objeto)
        return e;
    QList<QPair<QString, QString>> pares;
    for (const QString &l : linhas) {
        const qsizetype tab = l.indexOf(QLatin1Char('\t'));
        pares.append({tab < 0 ? l : l.left(tab), tab < 0 ? QString() : l.mid(tab + 1)});
    }
    int nomes = 0;
    for (const auto &[chave, valor] : pares) {
        if (chave.isEmpty() || valor.isEmpty())
            continue;
        if (chave == QLatin1String("name")) {
            ++nomes;
            if (nomes == 1) {
                e.acesso = valor;
            } else if (nomes == 2) {
                e.nomeEvento = valor;
                e.tipo = tipoDoEvento(valor);
                e.valido = !e.tipo.isEmpty();
            }
        }
        e.linhas << QStringLiteral("auxArrayJson[1] = ") + chave << QStringLiteral("auxArrayJson[2] = ") + valor;
    }
    // A later occurrence of a member overwrites an earlier one.
    for (const auto &[chave, valor] : pares) {
        if (chave == QLatin1String("detail"))
            e.detail = valor;
        else if (chave == QLatin1String("type"))
            e.type = valor;
        else if (chave == QLatin1String("result"))
            e.result = valor;
        else if (chave == QLatin1String("info"))
            e.info = valor;
        else if (chave == QLatin1String("user_uuid"))
            e.userUuid = valor;
        else if (chave == QLatin1String("date"))
            e.date = QString(valor).replace(QLatin1Char('-'), QLatin1Char('/'));
        else if (chave == QLatin1String("data"))
            e.data = valor;
        else if (chave == QLatin1String("time"))
            e.time = valor;
        else if (chave == QLatin1String("name"))
            e.nome = valor;
    }
    return e;
}

Envio decidirEnvio(const QString &type, const QString &result, const QString &tipo)
{
    Envio s{false, result, tipo};
    if (type == QLatin1String("Acesso")) {
        s.enviar = true;
        if (tipo == QLatin1String("PA")) {
            s.result = QStringLiteral("Porta aberta");
            s.tipo = QStringLiteral("0");
            s.enviar = false;
        } else if (tipo == QLatin1String("CE")) {
            s.result = QStringLiteral("Catraca entrou");
            s.tipo = QStringLiteral("0");
        } else if (tipo == QLatin1String("CS")) {
            s.result = QStringLiteral("Catraca saiu");
            s.tipo = QStringLiteral("0");
        }
    } else if (type == QLatin1String("Alarme")) {
        s.enviar = true;
        if (tipo == QLatin1String("PA")) {
            s.result = QStringLiteral("Porta aberta");
            s.tipo = QStringLiteral("0");
        } else if (tipo == QLatin1String("AV")) {
            s.result = QStringLiteral("Porta violada");
            s.tipo = QStringLiteral("0");
        }
    }
    return s;
}

Critica criticar(const QString &type, const QString &result, const QString &info, const QString &nome,
                 const QString &rele)
{
    Critica c{QString(), rele, false};
    if (type == QLatin1String("Alarme")) {
        if (result == QLatin1String("Porta aberta"))
            c.critica = QStringLiteral("PA");
        else if (result == QLatin1String("Porta violada"))
            c.critica = QStringLiteral("AV");
        return c;
    }
    if (type != QLatin1String("Acesso"))
        return c;
    if (result == QLatin1String("Sucesso")) {
        if (nome == QLatin1String("Catraca entrou"))
            c = {QStringLiteral("AR"), QStringLiteral("1"), false};
        else if (nome == QLatin1String("Catraca saiu"))
            c = {QStringLiteral("AR"), QStringLiteral("2"), false};
        else
            c.critica = QStringLiteral("OK");
    } else if (result == QLatin1String("Porta aberta")) {
        c.critica = QStringLiteral("PA");
    } else if (result == QLatin1String("Catraca entrou")) {
        c = {QStringLiteral("AR"), QStringLiteral("1"), false};
    } else if (result == QLatin1String("Catraca saiu")) {
        c = {QStringLiteral("AR"), QStringLiteral("2"), false};
    } else if (result == QLatin1String("Falha")) {
        if (info == QStringLiteral("Fora de horário"))
            c.critica = QStringLiteral("FH");
        else if (info == QLatin1String("Credencial desconhecida"))
            c.critica = QStringLiteral("DD");
        else if (info == QLatin1String("Anti-passback ativo"))
            c.critica = QStringLiteral("PB");
    } else {
        c.critica = QStringLiteral("OF");
        c.desconhecido = true;
    }
    return c;
}

QString tipoPessoa(const QString &userUuid)
{
    bool ok = false;
    const qlonglong id = userUuid.trimmed().toLongLong(&ok);
    if (!ok)
        return QString();
    return id > 50000 ? QStringLiteral("V") : QStringLiteral("P");
}

} // namespace velmor::bravas

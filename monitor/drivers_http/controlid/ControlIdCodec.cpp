/*
 * Translates between the values the driver works with and the JSON or form bodies exchanged with
 * Control iD terminals. Received bodies go through objeto or formulario, and the resulting Json is
 * then read field by field with texto and inteiro, which accept missing keys and mixed value
 * types. Access answers and relay commands are assembled as text from fixed templates, while the
 * log requests are built as Json and serialised by dump. Nothing is kept between calls, so the
 * functions can be called in any order.
 */
#include "ControlIdCodec.h"

#include "Conversions.h"
#include "Funcoes.h"
#include "JsonEntrada.h"

#include <QUrl>

namespace velmor::controlid {

namespace {
QByteArray dump(const Json &j)
{
    return QByteArray::fromStdString(j.dump());
}
// A name inside an answer template: a JSON string, quotes included, escaped.
QByteArray nomeJson(const QString &nome)
{
    // The quotes come with the result, so the templates must not add their own: Ana "B" becomes
    // "Ana \"B\"".
    return dump(Json(nome.toStdString()));
}
QByteArray pessoaJson(const QString &pessoa)
{
    // The template writes the id bare: digits stay a number, anything else becomes 0 so
    // the answer stays valid JSON.
    return (!pessoa.isEmpty() && IsNumber(pessoa)) ? pessoa.toLatin1() : QByteArray("0");
}
// Only an exact "7" is passed on and all else becomes 6. The answer builders test for the same "7"
// before adding an action, so an answer carrying event 6 has an empty actions list.
QByteArray eventoJson(const QString &evento)
{
    return evento == QLatin1String("7") ? QByteArray("7") : QByteArray("6");
}
} // namespace

QString eventIdToString(int evento)
{
    static const char *const t[] = {"Equipamento inválido",
                                    "Parâmetros de regra de identificação inválidos",
                                    "Não identificado",
                                    "Identificação pendente",
                                    "Timeout na identificação",
                                    "Acesso negado",
                                    "Acesso autorizado",
                                    "Acesso pendente",
                                    "Usuário não é administrador",
                                    "Acesso não identificado",
                                    "Acesso através de botoeira",
                                    "Acesso através da interface WEB",
                                    "Desistência de entrada"};
    // Codes start at 1 and the table at 0, so event 7 reads t[6], "Acesso autorizado". The literal
    // bound has to change together with the table, or the index runs past its end.
    if (evento < 1 || evento > 13)
        return QStringLiteral("Desconhecido");
    return QString::fromUtf8(t[evento - 1]);
}

QString causeIdToString(int causa)
{
    // Causes 1 to 5 share one text with the number filled in: 3 gives "Zona de alarme 3".
    if (causa >= 1 && causa <= 5)
        return QStringLiteral("Zona de alarme %1").arg(causa);
    switch (causa) {
    case 6: return QStringLiteral("Porta aberta");
    case 7: return QStringLiteral("Arrombamento");
    case 8: return QStringLiteral("Dedo de pânico");
    case 9: return QStringLiteral("Tamper");
    default: return QStringLiteral("Desconhecido");
    }
}

// Longer texts than eventIdToString, and two more codes (14 and 15). An unknown code gives an
// empty string here, not "Desconhecido", so a caller can test for it.
QString auxTabEvento(int evento)
{
    static const char *const t[] = {
        "Equipamento inválido",
        "Parâmetros de identificação inválidos",
        "Não identificado",
        "Identificação pendente",
        "Tempo de identificação esgotado",
        "Acesso negado",
        "Acesso concedido",
        "Acesso pendente (usado quando o acesso depende de mais de uma pessoa)",
        "Usuário não é administrador (usado quando um usuário tenta acessar o menu mas não é administrador)",
        "Acesso não identificado (quando o portal é aberto através da API e o motivo não é informado)",
        "Acesso por botoeira",
        "Acesso pela interface web",
        "Desistência de entrada (exclusivo para iDBlock)",
        "Sem resposta (nenhuma ação é tomada)",
        "Acesso pela interfonia (exclusivo para iDFace)"};
    if (evento < 1 || evento > 15)
        return QString();
    return QString::fromUtf8(t[evento - 1]);
}

// The upper 32 bits are the facility and the lower 32 the card number: 528280977864 is 123 * 2^32
// + 456 and gives "123,00456". The widths 3 and 5 are minimums; larger values print in full.
QString Uhelper_cardToWiegand(qint64 cartao)
{
    const quint64 c = quint64(cartao);
    const quint64 facility = c >> 32;
    const quint64 numero = c & 0xFFFFFFFFull;
    return QStringLiteral("%1,%2").arg(facility, 3, 10, QLatin1Char('0')).arg(numero, 5, 10, QLatin1Char('0'));
}

QString cartaoPorCodificacao(const QString &codificacao, qint64 cartao)
{
    const QString w = SoNumero(Uhelper_cardToWiegand(cartao));
    if (codificacao == QLatin1String("W"))
        return w;
    // Takes six characters of the hex text after skipping its first one. A coding other than "W"
    // or "H" falls through to the empty string.
    if (codificacao == QLatin1String("H"))
        return Wieg2Hex(w).mid(1, 6);
    return QString();
}

QString Convert_Cartao_W_H(const QString &codificacao, const QString &cartao)
{
    bool ok = false;
    const qint64 v = cartao.trimmed().toLongLong(&ok);
    // Text that is not a whole number, or overflows 64 bits, gives the same empty result as an
    // unknown coding.
    if (!ok)
        return QString();
    return cartaoPorCodificacao(codificacao, v);
}

// The result depends on the equipment type and on whether there is a card, where exactly "0" means
// none: type 9 gives "5" for "0" and "3" for "1234". Types 10 and 11 without a card also return an
// empty string, so only conhecido tells them from an unknown type. Non-numeric type text converts
// to 0 and counts as unknown.
QString Pegar_Tipo_Dispositivo(const QString &tipoEquipamento, const QString &cartao, bool *conhecido)
{
    const bool semCartao = cartao == QLatin1String("0");
    if (conhecido)
        *conhecido = true;
    const int t = tipoEquipamento.toInt();
    switch (t) {
    case 8:
    case 21: return semCartao ? QStringLiteral("2") : QStringLiteral("3");
    case 9:
    case 12: return semCartao ? QStringLiteral("5") : QStringLiteral("3");
    case 10: return semCartao ? QString() : QStringLiteral("6");
    case 11: return semCartao ? QString() : QStringLiteral("3");
    default:
        if (conhecido)
            *conhecido = false;
        return QString();
    }
}

Json objeto(const QByteArray &corpo)
{
    Json j = lerJsonExterno(corpo.constData(), corpo.constData() + corpo.size());
    // Unparsable bodies and valid JSON that is not an object, such as an array, both become a null
    // Json, so callers need a single is_object test.
    if (j.is_discarded() || !j.is_object())
        return Json();
    return j;
}

QString texto(const Json &obj, const char *chave)
{
    if (!obj.is_object() || !obj.contains(chave))
        return QString();
    // The contains test above must come first: operator[] on a const Json does not insert a
    // missing key, and reading one is undefined.
    const Json &v = obj[chave];
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_null())
        return QStringLiteral("null");
    // Written without decimals or exponent, so 1700000000.0 reads as "1700000000", the same text
    // an integer field would give.
    if (v.is_number_float())
        return QString::number(v.get<double>(), 'f', 0);
    return QString::fromStdString(v.dump());
}

// Accepts a JSON integer or a string holding one, so 15 and " 15 " both give 15. Floats, null and
// other text give nullopt, which keeps an absent value distinct from a real 0.
std::optional<qint64> inteiro(const Json &obj, const char *chave)
{
    if (!obj.is_object() || !obj.contains(chave))
        return std::nullopt;
    const Json &v = obj[chave];
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// The event type is the name of the body's first key in Json's iteration order, not a value:
// {"object_changes":[...]} gives "object_changes".
QString Pegar_Tipo_Evento(const QByteArray &corpo)
{
    const Json j = objeto(corpo);
    if (!j.is_object() || j.empty())
        return QString();
    return QString::fromStdString(j.begin().key());
}

// Looks at the first change only. For a "deleted" entry the type is filled in but the time is left
// as it was constructed.
TTime_Type GetFirstTimeValue(const Json &corpo)
{
    TTime_Type t;
    if (!corpo.is_object() || !corpo.contains("object_changes") || !corpo["object_changes"].is_array()
        || corpo["object_changes"].empty())
        return t;
    const Json &e = corpo["object_changes"][0];
    t.auxType = texto(e, "type");
    if (t.auxType != QLatin1String("deleted") && e.is_object() && e.contains("values"))
        t.auxTime = texto(e["values"], "time");
    return t;
}

Json formulario(const QByteArray &corpo)
{
    Json j = Json::object();
    for (const QByteArray &par : corpo.split('&')) {
        if (par.isEmpty())
            continue;
        const qsizetype igual = par.indexOf('=');
        QByteArray nome = igual < 0 ? par : par.left(igual);
        QByteArray valor = igual < 0 ? QByteArray() : par.mid(igual + 1);
        // Plus signs become spaces before percent-decoding; the other way round, a real plus sent
        // as %2B would be lost too.
        nome.replace('+', ' ');
        valor.replace('+', ' ');
        // Every value is stored as a string, a name without "=" gets an empty one, and a repeated
        // name keeps its last value.
        j[QUrl::fromPercentEncoding(nome).toStdString()] = QUrl::fromPercentEncoding(valor).toStdString();
    }
    return j;
}

QString deviceIdDoCorpo(const QByteArray &corpo, bool form)
{
    const Json j = form ? formulario(corpo) : objeto(corpo);
    QString d = texto(j, "device_id");
    // The fallback applies when the top level has no device_id or an empty one. In a form body
    // object_changes would be a string, so the array test confines this to JSON.
    if (d.isEmpty() && j.contains("object_changes") && j["object_changes"].is_array() && !j["object_changes"].empty()) {
        const Json &e = j["object_changes"][0];
        if (e.is_object() && e.contains("values"))
            d = texto(e["values"], "device_id");
    }
    return d;
}

// Directions outside 1 to 3 give an empty string; comandoIdBlock checks the range before calling.
QString sentidoCatraca(int rele)
{
    switch (rele) {
    case 1: return QStringLiteral("clockwise");
    case 2: return QStringLiteral("anticlockwise");
    case 3: return QStringLiteral("both");
    default: return QString();
    }
}

QByteArray respostaSingle(const QString &evento, const QString &pessoa, const QString &nome,
                          const QString &releSecundario)
{
    QByteArray acao;
    if (evento == QLatin1String("7"))
        acao = releSecundario == QLatin1String("N")
            ? QByteArray(R"({"action": "sec_box", "parameters": "id=65793, reason=1"})")
            : QByteArray(R"({"action":"door","parameters":"door=1,timeout=1000"})");
    return "{\"result\":{\"event\":" + eventoJson(evento) + ",\"user_id\":" + pessoaJson(pessoa)
        + ",\"user_name\": " + nomeJson(nome) + ",\"user_image\":false,\"portal_id\":1,\"actions\":[" + acao + "]}}";
}

QByteArray respostaIdBox(const QString &evento, const QString &pessoa, const QString &nome, int rele)
{
    QByteArray acao;
    if (evento == QLatin1String("7"))
        acao = "{\"action\": \"door\", \"parameters\": \"door=" + QByteArray::number(rele) + "\"}";
    return "{\"result\":{\"event\": " + eventoJson(evento) + ",\"user_id\": " + pessoaJson(pessoa)
        + ",\"user_name\": " + nomeJson(nome) + ",\"user_image\": false,\"portal_id\": 1,\"actions\":[" + acao + "]}}";
}

QByteArray respostaIdBlock(const QString &evento, const QString &pessoa, const QString &nome,
                           const QString &invertido, int rele)
{
    int b = rele;
    // 3 - b swaps 1 and 2 and leaves 3 (both ways) alone. With "S", relay 1 becomes 2, so the
    // answer says "anticlockwise" and portal_id 2, since b feeds both fields.
    if (invertido == QLatin1String("S") && (b == 1 || b == 2))
        b = 3 - b;
    QByteArray acao;
    if (evento == QLatin1String("7"))
        acao = "{\"action\": \"catra\", \"parameters\": \"allow=" + sentidoCatraca(b).toLatin1() + "\"}";
    return "{\"result\": {\"event\":" + eventoJson(evento) + ",\"user_id\":" + pessoaJson(pessoa)
        + ",\"user_name\":" + nomeJson(nome) + ",\"user_image\": false,\"portal_id\":" + QByteArray::number(b)
        + ",\"actions\":[" + acao + "]}}";
}

QByteArray comandoSingle()
{
    return R"({"actions":[{"action":"sec_box","parameters":"id=65793,reason=3"}]})";
}

QByteArray comandoIdBox(int rele)
{
    return "{\"actions\":[{\"action\":\"door\",\"parameters\":\"door=" + QByteArray::number(rele)
        + ",timeout=3000\"}]}";
}

// Relays 1 to 3 release the turnstile in a direction and 4 opens the collector. For other numbers
// nullopt tells the caller there is no command to send. No inversion is applied here, unlike in
// respostaIdBlock.
std::optional<QByteArray> comandoIdBlock(int rele)
{
    if (rele >= 1 && rele <= 3)
        return "{\"actions\":[{\"action\":\"catra\",\"parameters\":\"allow=" + sentidoCatraca(rele).toLatin1()
            + "\"}]}";
    if (rele == 4)
        return QByteArray(R"({"actions":[{"action":"open_collector","parameters":""}]})");
    return std::nullopt;
}

QByteArray corpoRelogio(const QDateTime &agora)
{
    const QDate d = agora.date();
    const QTime t = agora.time();
    // The numbers are written without padding because JSON forbids leading zeros: minute 7 goes
    // out as 7, not 07.
    return QStringLiteral("{\"day\":%1,\"month\":%2,\"year\":%3,\"hour\":%4,\"minute\":%5,\"second\":%6}")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second())
        .toLatin1();
}

// Asks for one page of records with id above depois. The ascending order makes paging work: after
// a page, its last id is the next depois, and nothing in between is skipped. With depois 100 and
// limite 50 the request is for the 50 lowest ids above 100. Inside the function the parameter
// objeto hides the function of that name.
QByteArray corpoCarregarLogs(const QString &objeto, qint64 depois, int limite)
{
    Json j;
    j["object"] = objeto.toStdString();
    j["where"][objeto.toStdString()]["id"][">"] = depois;
    j["order"] = Json::array({"id"});
    j["limit"] = limite;
    return dump(j);
}

QByteArray corpoApagarLogs(const QString &objeto, qint64 ate)
{
    Json j;
    j["object"] = objeto.toStdString();
    // The bound is inclusive, matching the strict ">" of corpoCarregarLogs: deleting up to the
    // last id read leaves records with higher ids in place.
    j["where"][objeto.toStdString()]["id"]["<="] = ate;
    return dump(j);
}

QString mascararSessao(const QString &sessao)
{
    if (sessao.isEmpty())
        return QString();
    // A short token shows nothing of itself.
    const qsizetype visiveis = sessao.size() > 8 ? 4 : 0;
    // At least four asterisks are written, so a 3-character token shows as 4 and its length stays
    // hidden. A 24-character token shows its first 4 characters and 20 asterisks.
    return sessao.left(visiveis) + QString(qMax<qsizetype>(4, sessao.size() - visiveis), QLatin1Char('*'));
}

} // namespace velmor::controlid

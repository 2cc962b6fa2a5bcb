#include "LeituraEvento.h"

#include "Json.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <utility>

namespace velmor::regras {

namespace {

enum class Tipo {
    Id,          // a whole number that fits an INT column
    IdOuVazio,   // the same, or empty (no owner, no origin, unknown equipment)
    IdOuNC,      // an id, empty, or "N/C" (a person or credential the terminal does not know)
    Leitor,      // 1 to 4: it chooses the reader's columns
    LeitorOuVazio,
    Data,        // dd/mm/yyyy
    Hora,        // hh:nn:ss
    DataHora,    // dd/mm/yyyy hh:nn:ss
    Critica,     // a critique code: one or two letters or digits
    Codigo,      // an event kind: up to four letters or digits, or empty
    Letra,       // one letter (person kind, flags), or empty
    OnOff,       // ON or OFF
    Texto,       // a card code, keypad text or event number as read
};

struct Regra {
    const char *chave;
    Tipo tipo;
};

// The longest text a field may hold (the widest credential column).
constexpr int kTextoMaximo = 100;

bool soDigitos(const QString &v, int maximo)
{
    if (v.isEmpty() || v.size() > maximo)
        return false;
    for (const QChar c : v)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool alfanumerico(const QString &v, int minimo, int maximo)
{
    if (v.size() < minimo || v.size() > maximo)
        return false;
    for (const QChar c : v)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
              || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    return true;
}

bool id(const QString &v)
{
    return soDigitos(v, 10) && v.toLongLong() <= 2147483647;
}

bool data(const QString &v)
{
    return v.size() == 10 && QDate::fromString(v, QStringLiteral("dd/MM/yyyy")).isValid();
}

bool hora(const QString &v)
{
    return v.size() == 8 && QTime::fromString(v, QStringLiteral("HH:mm:ss")).isValid();
}

bool texto(const QString &v)
{
    if (v.size() > kTextoMaximo)
        return false;
    for (const QChar c : v)
        if (c.unicode() < 32 || c.unicode() == 127 || c == QLatin1Char('\'') || c == QLatin1Char('"')
            || c == QLatin1Char('\\'))
            return false;
    return true;
}

bool confere(Tipo tipo, const QString &v)
{
    switch (tipo) {
    case Tipo::Id:
        return id(v);
    case Tipo::IdOuVazio:
        return v.isEmpty() || id(v);
    case Tipo::IdOuNC:
        return v.isEmpty() || v == u"N/C" || id(v);
    case Tipo::Leitor:
        return v == u"1" || v == u"2" || v == u"3" || v == u"4";
    case Tipo::LeitorOuVazio:
        return v.isEmpty() || confere(Tipo::Leitor, v);
    case Tipo::Data:
        return data(v);
    case Tipo::Hora:
        return hora(v);
    case Tipo::DataHora:
        return v.size() == 19 && v.at(10) == QLatin1Char(' ') && data(v.left(10)) && hora(v.mid(11));
    case Tipo::Critica:
        return alfanumerico(v, 1, 2);
    case Tipo::Codigo:
        return alfanumerico(v, 0, 4);
    case Tipo::Letra:
        return alfanumerico(v, 0, 1);
    case Tipo::OnOff:
        return v.compare(u"ON", Qt::CaseInsensitive) == 0 || v.compare(u"OFF", Qt::CaseInsensitive) == 0;
    case Tipo::Texto:
        return texto(v);
    }
    return false;
}

const QHash<QString, QList<Regra>> &regras()
{
    static const QHash<QString, QList<Regra>> r{
        {QStringLiteral("0001"),
         {{"evento", Tipo::Codigo},
          {"id_pessoa", Tipo::IdOuVazio},
          {"id_equip", Tipo::Id},
          {"serial", Tipo::Texto},
          {"data", Tipo::Data},
          {"hora", Tipo::Hora},
          {"rele", Tipo::Leitor},
          {"id_evento", Tipo::Texto},
          {"pre_critica", Tipo::Critica},
          {"rele_eqp_troca", Tipo::LeitorOuVazio},
          {"id_dispositivo", Tipo::IdOuVazio},
          {"id_equip_origem", Tipo::IdOuVazio}}},
        {QStringLiteral("0017"),
         {{"cod_disp", Tipo::Texto},
          {"id_visita", Tipo::Id},
          {"id_equip", Tipo::Id},
          {"rele", Tipo::Leitor},
          {"ic_eqp_on_line", Tipo::Letra},
          {"dataevento", Tipo::Data},
          {"horaevento", Tipo::Hora}}},
        {QStringLiteral("0018"),
         {{"id_pessoa", Tipo::IdOuNC},
          {"id_disp", Tipo::Texto},
          {"id_equip", Tipo::IdOuVazio},
          {"id_equip_tp", Tipo::IdOuVazio},
          {"rele", Tipo::Leitor},
          {"critica", Tipo::Critica},
          {"tp_pessoa", Tipo::Letra},
          {"valida_on_off", Tipo::OnOff},
          {"datahoraevt", Tipo::DataHora}}},
        {QStringLiteral("0022"),
         {{"exibe_monitor", Tipo::Letra},
          {"evento", Tipo::Critica},
          {"id_pessoa", Tipo::IdOuNC},
          {"id_equip", Tipo::IdOuVazio},
          {"id_dispositivo", Tipo::IdOuNC},
          {"serial", Tipo::Texto},
          {"data", Tipo::Data},
          {"hora", Tipo::Hora},
          {"rele", Tipo::Leitor},
          {"id_evento", Tipo::Texto},
          {"tp_pessoa", Tipo::Letra},
          {"cat_1leitor", Tipo::Texto},
          {"atua_pessoa_es", Tipo::Letra},
          {"atua_visita_es", Tipo::Letra}}},
    };
    return r;
}

} // namespace

EventoLido lerEvento(const QString &mensagem)
{
    EventoLido e;
    const CamposJson json(mensagem);
    const QString codigo = json.valor(QStringLiteral("json"));
    const auto it = regras().constFind(codigo);
    if (it == regras().constEnd())
        return e;
    e.codigo = codigo;
    for (const Regra &r : it.value()) {
        const QString nome = QLatin1String(r.chave);
        const QString v = json.valor(nome);
        if (v != cm_Json_Erro && confere(r.tipo, v))
            e.campos.insert(nome, v);
        else
            e.invalidos << nome;
    }
    return e;
}

QString resumoMensagem(const QString &mensagem)
{
    constexpr int kTrecho = 300;
    QString t = mensagem.left(kTrecho);
    for (QChar &c : t)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    if (mensagem.size() > kTrecho)
        t += QStringLiteral("... (%1 caracteres)").arg(mensagem.size());
    return t;
}

} // namespace velmor::regras

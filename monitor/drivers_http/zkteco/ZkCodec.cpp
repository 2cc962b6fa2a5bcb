#include "ZkCodec.h"

#include <QRegularExpression>
#include <QSet>

namespace velmor::zkteco {

namespace {
void juntarPar(QMap<QString, QString> &m, const QString &par)
{
    if (par.isEmpty())
        return;
    const qsizetype igual = par.indexOf(QLatin1Char('='));
    const QString nome = igual < 0 ? par : par.left(igual);
    if (!m.contains(nome))
        m.insert(nome, igual < 0 ? QString() : par.mid(igual + 1));
}
} // namespace

QMap<QString, QString> lerCampos(const QString &corpo)
{
    QMap<QString, QString> m;
    static const QRegularExpression separadores(QStringLiteral("[\t\r\n]+"));
    for (const QString &par : corpo.split(separadores, Qt::SkipEmptyParts))
        juntarPar(m, par);
    return m;
}

QMap<QString, QString> lerPares(const QString &corpo)
{
    QMap<QString, QString> m;
    QString t = corpo;
    t.remove(QLatin1Char('\r'));
    for (const QString &par : t.split(QLatin1Char('&')))
        juntarPar(m, par);
    return m;
}

QStringList linhas(const QString &corpo)
{
    QStringList l;
    for (QString x : corpo.split(QLatin1Char('\n'))) {
        if (x.endsWith(QLatin1Char('\r')))
            x.chop(1);
        if (!x.trimmed().isEmpty())
            l << x;
    }
    return l;
}

quint32 ConvertDateTimeToZkDateTime(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return quint32(((d.year() - 2000) * 12 * 31 + (d.month() - 1) * 31 + (d.day() - 1)) * 86400
                   + t.hour() * 3600 + t.minute() * 60 + t.second());
}

QString textoFuso(int minutos)
{
    const int a = qAbs(minutos);
    return QStringLiteral("%1%2%3")
        .arg(minutos < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

QString mascararSenha(const QString &texto)
{
    static const QRegularExpression senha(QStringLiteral("(Password=)[^\t\r\n]*"));
    QString t = texto;
    t.replace(senha, QStringLiteral("\\1****"));
    return t;
}

QString Criar_Usuario(const QString &auxOperacao, qint64 auxCmd, const QString &auxCartao, const QString &auxPin,
                      const QString &auxPass, const QString &auxNome, const QString &auxPriv)
{
    return QStringLiteral("C:%1:DATA %2 user CardNo=").arg(auxCmd).arg(auxOperacao) + auxCartao + TAB
           + QStringLiteral("Pin=") + auxPin + TAB + QStringLiteral("Password=") + auxPass + TAB
           + QStringLiteral("Name=") + auxNome + TAB + QStringLiteral("Privilege=") + auxPriv + LF;
}

QString apagarUsuario(qint64 auxCmd, const QString &auxPin)
{
    return QStringLiteral("C:%1:DATA DELETE user Pin=").arg(auxCmd) + auxPin + LF;
}

QString Excluir_Authorizacao(const QString &auxOperacao, qint64 auxCmd, const QString &auxPin)
{
    return QStringLiteral("C:%1:DATA %2 userauthorize Pin=").arg(auxCmd).arg(auxOperacao) + auxPin + LF;
}

QString Criar_Authorizacao(const QString &auxOperacao, qint64 auxCmd, const QString &auxPin,
                           const QString &AuthorTimeZone, const QString &AuthorDoorId)
{
    return QStringLiteral("C:%1:DATA %2 userauthorize Pin=").arg(auxCmd).arg(auxOperacao) + auxPin + TAB
           + QStringLiteral("AuthorizeTimezoneId=") + AuthorTimeZone + TAB + QStringLiteral("AuthorizeDoorId=")
           + AuthorDoorId + LF;
}

QString biophotoUpdate(const QString &pin)
{
    return QStringLiteral("PIN=") + pin + TAB + QStringLiteral("Type=9") + TAB + QStringLiteral("Size=0") + TAB
           + QStringLiteral("Content=") + TAB + QStringLiteral("Format=1") + TAB + QStringLiteral("Url=iclock/img/")
           + pin + QStringLiteral(".jpg") + LF;
}

QString Criar_Facial(const QString &auxOperacao, qint64 auxCmd, const QString &auxPin)
{
    if (auxOperacao == QLatin1String("DELETE"))
        return QStringLiteral("C:%1:DATA DELETE biophoto PIN=").arg(auxCmd) + auxPin + LF;
    return QStringLiteral("C:%1:DATA UPDATE biophoto ").arg(auxCmd) + biophotoUpdate(auxPin);
}

QString registroDigital(const QString &pin, int dedo, const QString &tmp)
{
    return QStringLiteral("Pin=") + pin + TAB + QStringLiteral("No=%1").arg(dedo) + TAB + QStringLiteral("Type=1")
           + TAB + QStringLiteral("Index=0") + TAB + QStringLiteral("Valid=1") + TAB
           + QStringLiteral("Duress=0") + TAB + QStringLiteral("MajorVer=10") + TAB + QStringLiteral("MinorVer=0")
           + TAB + QStringLiteral("Format=0") + TAB + QStringLiteral("Tmp=") + tmp + LF;
}

QString registroPalma(const QString &pin, int indice, const QString &tmp)
{
    return QStringLiteral("Pin=") + pin + TAB + QStringLiteral("No=0") + TAB + QStringLiteral("Type=8") + TAB
           + QStringLiteral("Index=%1").arg(indice) + TAB + QStringLiteral("Valid=1") + TAB
           + QStringLiteral("Duress=0") + TAB + QStringLiteral("MajorVer=12") + TAB + QStringLiteral("MinorVer=0")
           + TAB + QStringLiteral("Format=0") + TAB + QStringLiteral("Tmp=") + tmp + LF;
}

namespace {
QString feriados()
{
    QString t;
    for (int h = 1; h <= 3; ++h)
        for (int r = 1; r <= 3; ++r)
            t += TAB + QStringLiteral("Hol%1Time%2=0").arg(h).arg(r);
    return t;
}
const char *const kDias[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
} // namespace

QString linhaFaixaLivre()
{
    QString t = QStringLiteral("C:%1:DATA UPDATE timezone TimezoneId= 1 ").arg(Cmd::Horario);
    for (int d = 0; d < 7; ++d)
        t += TAB + QLatin1String(kDias[d]) + QStringLiteral("Time1=2359");
    return t + feriados() + LF;
}

QString linhaFaixaHorario(const QString &zona, const qint64 faixas[7][3])
{
    QString t = QStringLiteral("C:%1:DATA UPDATE timezone TimezoneId= ").arg(Cmd::Horario) + zona;
    for (int d = 0; d < 7; ++d)
        for (int r = 0; r < 3; ++r)
            t += TAB + QLatin1String(kDias[d]) + QStringLiteral("Time%1=%2").arg(r + 1).arg(faixas[d][r]);
    return t + feriados() + LF;
}

QString linhaOpcoes(const QString &modo, int fusoMinutos)
{
    QString auto_, recusa;
    if (modo == QLatin1String("1")) {
        auto_ = QStringLiteral("1");
        recusa = QStringLiteral("0");
    } else if (modo == QLatin1String("2")) {
        auto_ = QStringLiteral("1");
        recusa = QStringLiteral("1");
    } else if (modo == QLatin1String("3")) {
        auto_ = QStringLiteral("0");
        recusa = QStringLiteral("0");
    } else {
        return QString();
    }
    const QString fuso = textoFuso(fusoMinutos);
    return QStringLiteral("C:%1:SET OPTIONS AutoServerMode=%2,Reader2OfflineRefuse=%3,Reader1OfflineRefuse=%3,"
                          "MachineTZ=%4,ServerTZ=%4,NTPService=0")
        .arg(Cmd::Opcoes)
        .arg(auto_, recusa, fuso);
}

QString respostaPush(int sessao)
{
    // The keys and order of the protocol's own example; the version is one the terminals know.
    return QStringLiteral("ServerVersion=3.1.1") + CRLF + QStringLiteral("ServerName=ADMS") + CRLF
           + QStringLiteral("PushProtVer=3.1.2") + CRLF + QStringLiteral("ErrorDelay=60") + CRLF
           + QStringLiteral("RequestDelay=1") + CRLF + QStringLiteral("TransTimes=00:00;14:00") + CRLF
           + QStringLiteral("TransInterval=1") + CRLF + QStringLiteral("TransTables=User Transaction") + CRLF
           + QStringLiteral("Realtime=1") + CRLF + QStringLiteral("SessionID=%1").arg(sessao) + CRLF
           + QStringLiteral("TimeoutSec=10") + CRLF;
}

QString respostaRtdata(const QDateTime &agora, int fusoMinutos)
{
    const QString fuso = textoFuso(fusoMinutos);
    return QStringLiteral("DateTime=%1,MachineTZ=%2,ServerTZ=%2,NTPService=0")
        .arg(ConvertDateTimeToZkDateTime(agora.addSecs(-qint64(fusoMinutos) * 60)))
        .arg(fuso);
}

QString respostaAutorizacao(const QString &resultado, const QDateTime &hora, const QString &pin,
                            const QString &cardno, const QString &event, const QString &verifytype)
{
    return QStringLiteral("AUTH=") + resultado + CRLF + QStringLiteral("time=")
           + hora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + TAB + QStringLiteral("pin=") + pin + TAB
           + QStringLiteral("cardno=") + cardno + TAB + QStringLiteral("addrtype=1") + TAB
           + QStringLiteral("eventaddr=1") + TAB + QStringLiteral("event=") + event + TAB
           + QStringLiteral("inoutstatus=1") + TAB + QStringLiteral("verifytype=") + verifytype + CRLF
           + QStringLiteral("CONTROL DEVICE 01010105");
}

bool tipoPorVerificacao(const QString &verifytype, const QString &cardno, QString *tipo, QString *codigo)
{
    const int v = verifytype.toInt();
    const QString zero = QStringLiteral("0");
    if (verifytype != QString::number(v))
        return false;
    switch (v) {
    case 1: *tipo = QStringLiteral("12"); *codigo = zero; return true;
    case 3: *tipo = QStringLiteral("4"); *codigo = cardno; return true;
    case 4: *tipo = QStringLiteral("3"); *codigo = cardno; return true;
    case 15: *tipo = QStringLiteral("2"); *codigo = zero; return true;
    case 25: *tipo = QStringLiteral("11"); *codigo = zero; return true;
    case 200:
        if (cardno != zero) {
            *tipo = QStringLiteral("3");
            *codigo = cardno;
        } else {
            *tipo = QStringLiteral("2");
            *codigo = zero;
        }
        return true;
    default:
        return false;
    }
}

bool eventoDeCoacao(const QString &evento)
{
    return evento == QLatin1String("101") || evento == QLatin1String("103");
}

QString criticaDoEvento(const QString &evento, bool panico, bool *desconhecido)
{
    if (desconhecido)
        *desconhecido = false;
    if (panico || eventoDeCoacao(evento))
        return QStringLiteral("PI");
    // What the terminal tells of itself and its door (alarms, door opened or closed, exit
    // button, start-up, auxiliary inputs, remote commands): no one passed.
    static const QSet<QString> situacoes = {
        QStringLiteral("6"),   QStringLiteral("7"),   QStringLiteral("9"),   QStringLiteral("10"),
        QStringLiteral("11"),  QStringLiteral("12"),  QStringLiteral("13"),  QStringLiteral("100"),
        QStringLiteral("102"), QStringLiteral("200"), QStringLiteral("201"), QStringLiteral("202"),
        QStringLiteral("204"), QStringLiteral("205"), QStringLiteral("206"), QStringLiteral("209"),
        QStringLiteral("220"), QStringLiteral("221"),
    };
    if (situacoes.contains(evento))
        return QString();
    static const QMap<QString, QString> tabela = {
        {QStringLiteral("0"), QStringLiteral("OK")},  {QStringLiteral("14"), QStringLiteral("OK")},
        {QStringLiteral("17"), QStringLiteral("OK")}, {QStringLiteral("3"), QStringLiteral("OK")},
        {QStringLiteral("15"), QStringLiteral("OK")}, {QStringLiteral("8"), QStringLiteral("LM")},
        {QStringLiteral("22"), QStringLiteral("FH")}, {QStringLiteral("23"), QStringLiteral("FH")},
        {QStringLiteral("25"), QStringLiteral("FH")}, {QStringLiteral("27"), QStringLiteral("DD")},
        {QStringLiteral("44"), QStringLiteral("DD")}, {QStringLiteral("45"), QStringLiteral("TO")},
        {QStringLiteral("100"), QString()},
    };
    const auto it = tabela.constFind(evento);
    if (it != tabela.constEnd())
        return *it;
    if (desconhecido)
        *desconhecido = true;
    return QStringLiteral("OF");
}

QString tipoPorAutorizacao(const QString &authType)
{
    if (authType == QLatin1String("device"))
        return QStringLiteral("2");
    if (authType == QLatin1String("CARD"))
        return QStringLiteral("3");
    if (authType == QLatin1String("FP"))
        return QStringLiteral("12");
    return QString();
}

QList<QMap<QString, QString>> Quebra_Palma(const QString &corpo)
{
    QList<QMap<QString, QString>> registros;
    static const QRegularExpression linhas(QStringLiteral("[\r\n]+"));
    for (const QString &linha : corpo.split(linhas, Qt::SkipEmptyParts)) {
        if (registros.size() == 5)
            break;
        const qsizetype ini = linha.indexOf(QLatin1String("biodata pin"), 0, Qt::CaseInsensitive);
        if (ini < 0)
            continue;
        QMap<QString, QString> campos = lerCampos(linha.mid(ini));
        // "biodata pin" in whatever case the terminal wrote it.
        for (auto it = campos.begin(); it != campos.end(); ++it)
            if (it.key().compare(QLatin1String("biodata pin"), Qt::CaseInsensitive) == 0 && it.key() != QLatin1String("biodata pin")) {
                const QString v = it.value();
                campos.erase(it);
                campos.insert(QStringLiteral("biodata pin"), v);
                break;
            }
        registros << campos;
    }
    return registros;
}

bool partirComando(const QString &linha, qint64 *id, QString *comando)
{
    if (!linha.startsWith(QLatin1String("C:")))
        return false;
    const qsizetype dois = linha.indexOf(QLatin1Char(':'), 2);
    if (dois < 0)
        return false;
    bool ok = false;
    const qint64 n = linha.mid(2, dois - 2).toLongLong(&ok);
    if (!ok)
        return false;
    *id = n;
    *comando = linha.mid(dois + 1);
    return true;
}

} // namespace velmor::zkteco

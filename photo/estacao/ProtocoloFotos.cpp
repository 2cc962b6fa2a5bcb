#include "ProtocoloFotos.h"

#include "Json.h"
#include "Paths.h"

#include <QFile>
#include <QRegularExpression>

namespace velmor::foto {

namespace {
QString campo(const CamposJson &c, const char *chave)
{
    const QString v = c.valor(QString::fromLatin1(chave));
    return v == cm_Json_Erro ? QString() : v;
}
QString pasta(const CamposJson &c, const char *chave)
{
    const QString v = campo(c, chave);
    return v.isEmpty() ? v : dbFolder(v);
}
} // namespace

InicioEstacao InicioEstacao::ler(const QString &argumento, bool barraParaBranco)
{
    QString texto = DeLinhaComando(argumento);
    if (barraParaBranco)
        texto.replace(QLatin1Char('|'), QLatin1Char(' '));
    const CamposJson c(texto);
    InicioEstacao i;
    i.client = campo(c, "client");
    i.connectionstr = campo(c, "connectionstr");
    i.dir_app = pasta(c, "dir_app");
    i.ip_server = campo(c, "ip_server");
    i.porta_server = campo(c, "porta_server");
    i.foto_pes = pasta(c, "foto_pes");
    i.foto_vis = pasta(c, "foto_vis");
    i.foto_car = pasta(c, "foto_car");
    i.foto_enc = pasta(c, "foto_enc");
    i.compactada = campo(c, "compactada");
    i.dirtemp = pasta(c, "dirtemp");
    i.mon_principal = campo(c, "mon_principal");
    return i;
}

QStringList InicioEstacao::linhasLog(bool comEncomendas) const
{
    QStringList l{QStringLiteral("client : ") + client,         QStringLiteral("dir_app : ") + dir_app,
                  QStringLiteral("ip_server : ") + ip_server,   QStringLiteral("porta_server : ") + porta_server,
                  QStringLiteral("foto_pes : ") + foto_pes,     QStringLiteral("foto_vis : ") + foto_vis,
                  QStringLiteral("foto_car : ") + foto_car};
    if (comEncomendas)
        l << QStringLiteral("foto_enc : ") + foto_enc;
    return l;
}

PedidoFoto PedidoFoto::ler(const QString &texto)
{
    const CamposJson c(texto);
    PedidoFoto p;
    p.texto = texto;
    p.client = campo(c, "client");
    p.id_pessoa = campo(c, "id_pessoa");
    p.tp_foto = campo(c, "tp_foto");
    p.data_hora = campo(c, "data_hora");
    p.mon_principal = campo(c, "mon_principal");
    return p;
}

DestinoFoto destinoFoto(const InicioEstacao &inicio, const PedidoFoto &pedido, TipoEstacao estacao)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    const QString &tipo = pedido.tp_foto;
    const QString &id = pedido.id_pessoa;
    const bool idValido = digitos.match(id).hasMatch();
    DestinoFoto d;
    const QString idInvalido = QStringLiteral("Código de foto inválido: ") + id.left(40);
    if (tipo == QLatin1String("PESSOA")) {
        if (!idValido)
            d.erro = idInvalido;
        else {
            d.arquivo = inicio.foto_pes + id + QStringLiteral(".jpg");
            d.base64 = inicio.foto_pes + QStringLiteral("Base64/") + id + QStringLiteral(".b64");
        }
    } else if (tipo == QLatin1String("VISITA")) {
        if (id.isEmpty() || id == QLatin1String("VISITA"))
            d.arquivo = inicio.foto_vis + QStringLiteral("VISITA.jpg");
        else if (!idValido)
            d.erro = idInvalido;
        else
            d.arquivo = inicio.foto_vis + id + QStringLiteral(".jpg");
    } else if (estacao == TipoEstacao::Webcam
               && (tipo == QLatin1String("ENCOMENDA") || tipo == QLatin1String("RETIRADA"))) {
        if (!idValido)
            d.erro = idInvalido;
        else
            d.arquivo = inicio.foto_enc + id + (tipo == QLatin1String("ENCOMENDA") ? QStringLiteral("E.jpg") : QStringLiteral("R.jpg"));
    } else {
        d.erro = QStringLiteral("Tipo de foto %1 desconhecida!").arg(tipo);
        d.tipoDesconhecido = true;
    }
    return d;
}

QString guardarFoto(const QString &origem, const DestinoFoto &destino, bool *ok)
{
    if (!destino.base64.isEmpty())
        QFile::remove(destino.base64);
    QFile::remove(destino.arquivo);
    const bool copiou = QFile::exists(origem) && QFile::copy(origem, destino.arquivo);
    if (ok)
        *ok = copiou;
    return QStringLiteral("CopyFile %1 para %2 com %3").arg(origem, destino.arquivo,
                                                            copiou ? QStringLiteral("Sucesso!") : QStringLiteral("Erro!"));
}

QString enderecoSemSenha(const QString &endereco)
{
    // The user part runs from the scheme to the last '@' (a password may hold '@' or '/').
    QString e = endereco.trimmed();
    const int inicio = e.indexOf(QLatin1String("://"));
    const int arroba = e.lastIndexOf(QLatin1Char('@'));
    if (inicio >= 0 && arroba > inicio)
        e.remove(inicio + 3, arroba - inicio - 2);
    else if (inicio < 0 && arroba >= 0)
        e.remove(0, arroba + 1);
    return e;
}

FonteDados lerConexao(const QString &connectionstr)
{
    FonteDados f;
    static const QRegularExpression usuario(QStringLiteral("(?:^|;)\\s*User ID=([^;]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto mu = usuario.match(connectionstr);
    if (mu.hasMatch())
        f.usuario = mu.captured(1).trimmed();
    const int i = connectionstr.indexOf(QLatin1String("Data Source="), 0, Qt::CaseInsensitive);
    if (i >= 0)
        f.dataSource = connectionstr.mid(i + 12).trimmed();
    return f;
}

} // namespace velmor::foto

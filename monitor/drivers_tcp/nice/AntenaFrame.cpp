#include "AntenaFrame.h"

#include "Conversions.h"

#include <nlohmann/json.hpp>

#include <array>

namespace velmor::antena {

namespace {
constexpr char kStx[] = {'S', 'T', 'X'};
constexpr char kEtx[] = {'E', 'T', 'X'};

quint8 u8(const QByteArray &b, qsizetype i)
{
    return quint8(b.at(i));
}

QString hex2(quint8 v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
}

bool comMarcadores(const QByteArray &q)
{
    return q.size() >= 6 && q.startsWith(QByteArray(kStx, 3)) && q.endsWith(QByteArray(kEtx, 3));
}
} // namespace

quint16 calcChecksum(const char *p, qsizetype n)
{
    quint16 soma = 0;
    for (qsizetype i = 0; i < n; ++i)
        soma = quint16(soma + quint8(p[i]));
    return soma;
}

QByteArray montarQuadro(quint16 comando, const QByteArray &dados)
{
    const int total = int(dados.size()) + 12;
    QByteArray q;
    q.reserve(total);
    q.append(kStx, 3);
    q.append(char(total >> 8)).append(char(total & 0xFF));
    q.append(char(comando >> 8)).append(char(comando & 0xFF));
    q.append(dados);
    const quint16 ck = calcChecksum(q.constData() + 3, q.size() - 3);
    q.append(char(ck & 0xFF)).append(char(ck >> 8));
    q.append(kEtx, 3);
    return q;
}

int CheckWeGoReceivedFrame(const QByteArray &q)
{
    const qsizetype n = q.size();
    if (n < kTamanhoMinimoResposta || !comMarcadores(q))
        return -1;
    if ((int(u8(q, 3)) << 8 | u8(q, 4)) != n)
        return -1;
    const quint16 ck = quint16(u8(q, n - 5) | (u8(q, n - 4) << 8));
    if (ck != calcChecksum(q.constData() + 3, n - 8))
        return -1;
    return int(u8(q, 5)) << 8 | u8(q, 6);
}

std::optional<Resposta> lerResposta(const QByteArray &q)
{
    const int cmd = CheckWeGoReceivedFrame(q);
    if (cmd < 0)
        return std::nullopt;
    Resposta r;
    r.comando = quint16(cmd);
    r.status = u8(q, 7);
    r.dados = q.mid(8, q.size() - 13);
    return r;
}

QString ArrayToJson(const QString &auxEquipamento, const QByteArray &quadro)
{
    nlohmann::ordered_json j;
    auto arr = nlohmann::ordered_json::array();
    for (char c : quadro)
        arr.push_back(int(quint8(c)));
    j["arrayData"] = std::move(arr);
    j["equipamento"] = auxEquipamento.toStdString();
    j["tamanho"] = quadro.size();
    return QString::fromStdString(j.dump());
}

std::optional<QuadroFila> JsonToArray(const QString &json)
{
    const auto j = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return std::nullopt;
    QuadroFila r;
    const auto dados = j.find("arrayData");
    const auto tam = j.find("tamanho");
    const auto eqp = j.find("equipamento");
    if (dados == j.end() || !dados->is_array() || tam == j.end() || !tam->is_number_integer())
        return std::nullopt;
    for (const auto &v : *dados) {
        if (r.quadro.size() >= kTamanhoMaximo)
            break;
        r.quadro.append(char(v.is_number_integer() ? (v.get<int>() & 0xFF) : 0));
    }
    const int n = tam->get<int>();
    if (n < 0 || n > kTamanhoMaximo)
        return std::nullopt;
    r.quadro = r.quadro.leftJustified(n, '\0', true);
    if (eqp != j.end() && eqp->is_string())
        r.equipamento = QString::fromStdString(eqp->get<std::string>()).toInt();
    return r;
}

QString Cria_Comando_Antena_json(quint16 comando, const QByteArray &dados)
{
    return ArrayToJson(QStringLiteral("1"), montarQuadro(comando, dados));
}

QByteArray dadosApagar(qint64 usuario)
{
    std::array<quint8, 5> b{};
    UidToByteA(usuario, b);
    return QByteArray(reinterpret_cast<const char *>(b.data()), 5);
}

QByteArray registroTag(qint64 usuario, const QString &nome, const QString &codigo, quint8 grupo)
{
    QByteArray r = dadosApagar(usuario);
    r.resize(32, '\0');
    const QString n = nome.left(10);
    for (int i = 0; i < n.size(); ++i)
        r[5 + i] = char(n.at(i).unicode() & 0xFF);
    const QString tag = codigo.rightJustified(32, QLatin1Char('0')).left(32);
    for (int i = 0; i < 16; ++i)
        r[15 + i] = char(HexStoByte(tag.mid(2 * i, 2)));
    r[31] = char(grupo);
    return r;
}

QByteArray dadosRelogio(const QDateTime &quando)
{
    const QDate d = quando.date();
    const QTime t = quando.time();
    QByteArray b;
    for (int v : {d.day(), d.month(), d.year() % 100, t.hour(), t.minute(), t.second()})
        b.append(char(v));
    return b;
}

QByteArray dadosLerLogs(int contador)
{
    QByteArray b;
    b.append(char((contador >> 8) & 0xFF)).append(char(contador & 0xFF)).append('\0');
    return b;
}

QByteArray dadosMarcarLidos(int quantidade)
{
    QByteArray b;
    b.append(char((quantidade >> 8) & 0xFF)).append(char(quantidade & 0xFF));
    return b;
}

std::optional<RegistroLog> lerRegistro(const QByteArray &b)
{
    if (b.size() < kTamanhoRegistro)
        return std::nullopt;
    RegistroLog r;
    r.tipo = u8(b, 0);
    r.acesso = GetBitsValue(u8(b, 1), 0x3F);
    r.lido = (u8(b, 1) & 0x80) != 0;
    r.data = hex2(u8(b, 2)) + QLatin1Char('/') + hex2(u8(b, 3)) + QStringLiteral("/20") + hex2(u8(b, 4));
    r.hora = hex2(u8(b, 5)) + QLatin1Char(':') + hex2(u8(b, 6)) + QLatin1Char(':') + hex2(u8(b, 7));
    std::array<quint8, 5> uid{};
    for (int i = 0; i < 5; ++i)
        uid[i] = u8(b, 8 + i);
    r.usuario = ByteAtoUid(uid);
    return r;
}

QString rtagLogType(quint8 tipo)
{
    switch (tipo) {
    case 1: return QStringLiteral("Config. changed");
    case 3: return QStringLiteral("Access granted");
    case 4: return QStringLiteral("Access denied");
    case 6: return QStringLiteral("Remote access");
    case 8: return QStringLiteral("Device on");
    case 9: return QStringLiteral("Door opened");
    case 13: return QStringLiteral("NTP clock");
    case 14: return QStringLiteral("Watchdog");
    case 15: return QStringLiteral("Config. changed HTML");
    case 16: return QStringLiteral("Manual backup");
    case 17: return QStringLiteral("Manual restore");
    case 18: return QStringLiteral("Out of time");
    case 19: return QStringLiteral("Config. changed SW");
    default: return QStringLiteral("*Unknow*");
    }
}

QString rtagAccessType(quint8 acesso)
{
    switch (acesso) {
    case 1: return QStringLiteral("Tag");
    case 16: return QStringLiteral("Exit button");
    case 32: return QStringLiteral("Remote");
    default: return QString();
    }
}

std::optional<RegistroLog> QuebraRealtimeLog(const QByteArray &dados)
{
    return lerRegistro(dados.mid(2, kTamanhoRegistro));
}

PaginaLogs addLogsToList(const QByteArray &dados)
{
    PaginaLogs p;
    for (int k = 0; k < kRegistrosPorPagina; ++k) {
        const QByteArray b = dados.mid(3 + k * kTamanhoRegistro, kTamanhoRegistro);
        // A short page ends where its records end, as an end marker would.
        if (b.size() < kTamanhoRegistro || u8(b, 0) == 0xFF)
            return p;
        p.registros.append(*lerRegistro(b));
    }
    p.cheia = true;
    return p;
}

void SetValueBits(quint8 val, quint8 &dest, quint8 mask)
{
    if (mask == 0)
        return;
    int desloc = 0;
    while (!((mask >> desloc) & 1))
        ++desloc;
    dest = quint8((dest & ~mask) | ((val << desloc) & mask));
}

int setGetPowerLevel(int idxLevel, bool idxToLevel)
{
    if (idxToLevel)
        return idxLevel >= 2 && idxLevel <= 15 ? 135 + 5 * idxLevel : 140;
    if (idxLevel >= 145 && idxLevel <= 210 && idxLevel % 5 == 0)
        return (idxLevel - 135) / 5;
    return 0;
}

QByteArray gravarSetup(const Setup &s)
{
    quint8 b[8] = {};
    // A list without a selection (-1) writes all ones in its field.
    auto lista = [](int pos) { return quint8(pos < 0 ? 0xFF : pos); };
    SetValueBits(s.buzzer < 0 ? 0xFF : quint8(s.buzzer + 1), b[0], 0x0F);
    SetValueBits(lista(s.wiegandSaida), b[0], 0xC0);
    SetValueBits(BoolToBit(s.grupos), b[1], 0x01);
    SetValueBits(lista(s.idioma), b[1], 0x0E);
    SetValueBits(lista(s.canal), b[1], 0xF0);
    SetValueBits(BoolToBit(s.logTempoReal), b[2], 0x01);
    SetValueBits(BoolToBit(s.buzzerSensor), b[2], 0x02);
    SetValueBits(lista(s.memoriaWiegand), b[2], 0x08);
    SetValueBits(BoolToBit(s.enviarNaoCadastrada), b[2], 0x10);
    SetValueBits(BoolToBit(s.validacao24), b[2], 0x20);
    b[3] = lista(s.tempoRele);
    b[4] = lista(s.sensorPorta);
    b[5] = lista(s.passback);
    b[6] = quint8(setGetPowerLevel(s.potencia, true));
    return QByteArray(reinterpret_cast<const char *>(b), 8);
}

Setup lerSetup(const QByteArray &bytes8)
{
    const QByteArray b = bytes8.leftJustified(8, '\0', true);
    auto pos = [](int v, int itens) { return v >= 0 && v < itens ? v : -1; };
    Setup s;
    s.buzzer = pos(int(GetBitsValue(u8(b, 0), 0x0F)) - 1, 5);
    s.wiegandSaida = pos(GetBitsValue(u8(b, 0), 0xC0), 3);
    s.grupos = GetBitsValue(u8(b, 1), 0x01) == 1;
    s.idioma = pos(GetBitsValue(u8(b, 1), 0x0E), 4);
    s.canal = pos(GetBitsValue(u8(b, 1), 0xF0), 4);
    s.logTempoReal = GetBitsValue(u8(b, 2), 0x01) == 1;
    s.buzzerSensor = GetBitsValue(u8(b, 2), 0x02) == 1;
    s.memoriaWiegand = pos(GetBitsValue(u8(b, 2), 0x08), 2);
    s.enviarNaoCadastrada = GetBitsValue(u8(b, 2), 0x10) == 1;
    s.validacao24 = GetBitsValue(u8(b, 2), 0x20) == 1;
    s.tempoRele = pos(u8(b, 3), 1);
    s.sensorPorta = pos(u8(b, 4), 1);
    s.passback = pos(u8(b, 5), 1);
    s.potencia = setGetPowerLevel(u8(b, 6), false);
    return s;
}

QList<Montador::Item> Montador::adicionar(const QByteArray &bytes, QStringList *descartes)
{
    m_buffer.append(bytes);
    return cortar(descartes, false);
}

QList<Montador::Item> Montador::expirar(QStringList *descartes)
{
    return cortar(descartes, true);
}

QList<Montador::Item> Montador::cortar(QStringList *descartes, bool expirando)
{
    QList<Item> itens;
    QByteArray lixo;
    auto descartar = [&](qsizetype n) {
        lixo.append(m_buffer.left(n));
        m_buffer.remove(0, n);
    };
    while (!m_buffer.isEmpty()) {
        const char c = m_buffer.at(0);
        if (c == 'K') {
            if (m_buffer.size() < 2) {
                if (expirando)
                    descartar(1);
                break;
            }
            if (m_buffer.at(1) == 'S') {
                m_buffer.remove(0, 2);
                itens.append(Item{true, {}});
            } else {
                descartar(1);
            }
            continue;
        }
        if (c != 'S') {
            descartar(1);
            continue;
        }
        // A frame's start: "STX" and a length the antenna can send.
        const qsizetype n = m_buffer.size();
        const QByteArray stx(kStx, 3);
        if (n < 5) {
            if (stx.startsWith(m_buffer.left(3)) && !expirando)
                break;
            descartar(1);
            continue;
        }
        const int tamanho = int(u8(m_buffer, 3)) << 8 | u8(m_buffer, 4);
        if (!m_buffer.startsWith(stx) || tamanho < kTamanhoMinimoResposta || tamanho > kTamanhoMaximo) {
            descartar(1);
            continue;
        }
        if (n < tamanho) {
            if (expirando)
                descartar(1);
            else
                break;
            continue;
        }
        const QByteArray q = m_buffer.left(tamanho);
        if (CheckWeGoReceivedFrame(q) < 0) {
            descartar(1);
            continue;
        }
        if (!lixo.isEmpty() && descartes) {
            descartes->append(QStringLiteral("Bytes descartados (%1): %2").arg(lixo.size()).arg(QString::fromLatin1(lixo.left(64).toHex(' '))));
            lixo.clear();
        }
        m_buffer.remove(0, tamanho);
        itens.append(Item{false, q});
    }
    if (!lixo.isEmpty() && descartes)
        descartes->append(QStringLiteral("Bytes descartados (%1): %2").arg(lixo.size()).arg(QString::fromLatin1(lixo.left(64).toHex(' '))));
    return itens;
}

} // namespace velmor::antena

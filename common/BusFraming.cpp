#include "BusFraming.h"
#include "GravaLog.h"

#include <QAbstractSocket>
#include <QDateTime>
#include <QIODevice>

#include <nlohmann/json.hpp>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmor {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

BusFraming::BusFraming(QString programa, QStringList palavras) : m_programa(std::move(programa))
{
    setPalavras(palavras);
}

void BusFraming::setPalavras(const QStringList &palavras)
{
    m_palavras.clear();
    for (const QString &p : palavras)
        m_palavras << p.toUtf8();
}

QByteArray BusFraming::frame(const QString &mensagem) { return frame(mensagem.toUtf8()); }

QByteArray BusFraming::frame(const QByteArray &mensagem) { return mensagem + "\r\n"; }

namespace {
// The first bytes of a text for a log line, and its size when it was cut.
QString trecho(const QByteArray &bytes, qsizetype tamanho)
{
    QString t = QString::fromUtf8(bytes.left(BusFraming::kTrechoLog));
    for (QChar &c : t)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    if (tamanho > BusFraming::kTrechoLog)
        t += QStringLiteral("... (%1 bytes)").arg(tamanho);
    return t;
}
} // namespace

void BusFraming::drop(const QByteArray &bytes, const char *local)
{
    if (!auxGAL)
        return;
    const qint64 segundo = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (segundo != m_janelaLog) {
        m_janelaLog = segundo;
        m_logsNaJanela = 0;
    }
    if (++m_logsNaJanela > kLogsPorSegundo) {
        ++m_logsOmitidos;
        return;
    }
    QString texto = QStringLiteral("Json Erro ") + trecho(bytes, bytes.size());
    if (m_logsOmitidos > 0) {
        texto += QStringLiteral(" (%1 linhas anteriores não registradas)").arg(m_logsOmitidos);
        m_logsOmitidos = 0;
    }
    Grava_Log(m_programa, cm_N_Alerta_verm, QString::fromLatin1(local), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
              cm_N_Exibe_Mens, cm_N_2min_Mens, texto, cm_N_envia_email, AppLog::habMensagens());
}

void BusFraming::clearPiece()
{
    // clear() also gives the memory back, so a long message does not stay allocated.
    m_piece.clear();
    m_scan.reset();
    m_mode = Mode::Idle;
}

void BusFraming::reservar()
{
    // A long message grows to the size limit at most, never to the next doubling past it.
    if (m_piece.size() == m_piece.capacity() && m_piece.size() >= kTamanhoMaximo / 4)
        m_piece.reserve(qMin(m_piece.size() * 2, kTamanhoMaximo));
}

void BusFraming::tooLong()
{
    m_descartados += m_piece.size();
    if (auxGAL) {
        Grava_Log(m_programa, cm_S_Alerta_verm, QStringLiteral("BgFr05"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                  cm_N_Exibe_Mens, cm_N_2min_Mens,
                  QStringLiteral("Mensagem acima de %1 bytes descartada até o fim da linha: %2")
                      .arg(kTamanhoMaximo)
                      .arg(trecho(m_piece, m_piece.size())),
                  cm_N_envia_email, AppLog::habMensagens());
    }
    clearPiece();
#ifdef __GLIBC__
    // The allocator would keep the freed megabytes for itself; an over-long message is rare.
    malloc_trim(0);
#endif
    m_mode = Mode::Skip;
}

void BusFraming::finishText(QList<QByteArray> &out)
{
    const QByteArray text = m_piece.trimmed();
    if (m_palavras.contains(text))
        out << text;
    else if (!text.isEmpty())
        drop(text, "BgFr01");
    clearPiece();
}

void BusFraming::finishObject(QList<QByteArray> &out)
{
    if (nlohmann::ordered_json::accept(m_piece.constData(), m_piece.constData() + m_piece.size()))
        out << m_piece;
    else
        drop(m_piece, "BgFr02");
    clearPiece();
}

QList<QByteArray> BusFraming::feed(const QByteArray &bytes)
{
    QList<QByteArray> out;
    for (const char c : bytes) {
        switch (m_mode) {
        case Mode::Idle:
            if (isSpace(c))
                break;
            m_piece.append(c);
            if (c == '{') {
                m_mode = Mode::Object;
                m_scan.reset();
                m_scan.feed(c);
            } else {
                m_mode = Mode::Text;
            }
            break;
        case Mode::Object:
            if (c == '\n') {
                // A raw line end never belongs to a message: the object was cut short.
                drop(m_piece.trimmed(), "BgFr03");
                clearPiece();
                break;
            }
            if (m_piece.size() >= kTamanhoMaximo) {
                tooLong();
                break;
            }
            reservar();
            m_piece.append(c);
            if (m_scan.feed(c))
                finishObject(out);
            break;
        case Mode::Text:
            if (c == '\n') {
                finishText(out);
            } else if (c == '{') {
                finishText(out);
                m_piece.append(c);
                m_mode = Mode::Object;
                m_scan.reset();
                m_scan.feed(c);
            } else if (m_piece.size() >= kTamanhoMaximo) {
                tooLong();
            } else {
                reservar();
                m_piece.append(c);
            }
            break;
        case Mode::Skip:
            ++m_descartados;
            if (c == '\n')
                m_mode = Mode::Idle;
            break;
        }
    }
    // A control word written without a line end is taken as it stands.
    if (m_mode == Mode::Text && m_palavras.contains(m_piece.trimmed()))
        finishText(out);
    return out;
}

void BusFraming::reset()
{
    if (!m_piece.trimmed().isEmpty())
        drop(m_piece.trimmed(), "BgFr04");
    clearPiece();
}

BusFrameReader::BusFrameReader(QIODevice *device, const QString &programa, const QStringList &palavras,
                               QObject *parent)
    : QObject(parent), m_device(device), m_framing(programa, palavras)
{
    connect(device, &QIODevice::readyRead, this, &BusFrameReader::readAvailable);
    if (auto *socket = qobject_cast<QAbstractSocket *>(device)) {
        socket->setReadBufferSize(BusFraming::kBufferLeitura);
        connect(socket, &QAbstractSocket::disconnected, this, &BusFrameReader::connectionClosed);
    }
}

void BusFrameReader::readAvailable()
{
    if (!m_device || !m_device->isOpen())
        return;
    const QByteArray bytes = m_device->readAll();
    if (bytes.isEmpty())
        return;
    const QList<QByteArray> messages = m_framing.feed(bytes);
    QPointer<BusFrameReader> self(this);
    for (const QByteArray &m : messages) {
        emit message(m);
        if (!self)
            return; // a receiver closed the connection and deleted us
    }
}

void BusFrameReader::connectionClosed()
{
    // Bytes that arrived together with the close are read first.
    QPointer<BusFrameReader> self(this);
    readAvailable();
    if (self)
        m_framing.reset();
}

} // namespace velmor

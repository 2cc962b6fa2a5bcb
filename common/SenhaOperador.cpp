/*
 * Turns an operator password into a self-describing hash text and checks typed passwords against
 * it. lerHash() is the one parser behind both the check and the format test, so they accept the
 * same texts. Rounds, salt and hash length travel in the stored value, and the check derives with
 * those.
 */
#include "SenhaOperador.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace velmor {

namespace {

// Must stay a multiple of 4, because the salt is filled as 32-bit words.
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored value asking for more rounds than this is refused rather than computed: it would
// let a damaged row hold the login for minutes.
constexpr int kMaxRodadas = 10000000;

struct HashSenha {
    int rodadas = 0;
    QByteArray salt;
    QByteArray hash;
};

// Fills out only when every part is valid; on false it is left untouched.
bool lerHash(const QString &guardada, HashSenha *out)
{
    const QStringList parts = guardada.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2"))
        return false;
    bool ok = false;
    const int rodadas = parts[1].toInt(&ok);
    if (!ok || rodadas < 1 || rodadas > kMaxRodadas)
        return false;
    // Without the abort option the decoder would skip invalid characters and accept a damaged
    // value.
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.isEmpty() || hash.decoded.size() > 64)
        return false;
    out->rodadas = rodadas;
    out->salt = salt.decoded;
    out->hash = hash.decoded;
    return true;
}

QByteArray derivar(const QString &senha, const QByteArray &salt, int rodadas, int tamanho)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, senha.toUtf8(), salt, rodadas,
                                              quint64(tamanho));
}

// Compares without stopping at the first difference.
bool iguais(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString hashSenhaOperador(const QString &senha, int rodadas)
{
    // A round count outside 1 to 10000000 falls back to kSenhaRodadas, since lerHash() would
    // refuse the result.
    if (rodadas < 1 || rodadas > kMaxRodadas)
        rodadas = kSenhaRodadas;
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const QByteArray hash = derivar(senha, salt, rodadas, kHashBytes);
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(rodadas)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool conferirSenhaOperador(const QString &digitada, const QString &guardada)
{
    HashSenha h;
    if (!lerHash(guardada, &h))
        return false;
    // Using the stored rounds and length keeps existing hashes matching after kSenhaRodadas or
    // kHashBytes changes.
    return iguais(derivar(digitada, h.salt, h.rodadas, int(h.hash.size())), h.hash);
}

bool ehHashSenha(const QString &guardada)
{
    HashSenha h;
    return lerHash(guardada, &h);
}

} // namespace velmor

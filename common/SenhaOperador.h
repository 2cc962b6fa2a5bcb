#pragma once

#include <QString>

// Operator passwords (USUARIO.CD_SENHA_USU) are kept as salted PBKDF2-HMAC-SHA256 hashes in
// the text form pbkdf2$<rounds>$<salt base64>$<hash base64>: the password itself can never be
// read back from the database.
namespace velmor {

inline constexpr int kSenhaRodadas = 100000;

// A new hash of the password, with a fresh random salt.
QString hashSenhaOperador(const QString &senha, int rodadas = kSenhaRodadas);

// True when the typed password matches the stored hash. A stored value that is not a hash
// in the form above (empty, damaged, the older encrypted form) never matches here.
bool conferirSenhaOperador(const QString &digitada, const QString &guardada);

// The stored value is a hash in the form above.
bool ehHashSenha(const QString &guardada);

} // namespace velmor

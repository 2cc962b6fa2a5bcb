#pragma once
#include <QString>

namespace velmor {

// The installation settings file Suporte/Instalacao.ini (section Instalacao, mode 0600):
// keys and passwords that must never be built into a program. Same values on every station.
QString installSettingsPath();
// The value of a key; when the file lacks it, the key's shipped default (table in
// InstallSettings.cpp), or defaultValue for a key without one.
QString installSetting(const QString &key, const QString &defaultValue = QString());
bool setInstallSetting(const QString &key, const QString &value);

// Key names, shared by every program that reads them.
namespace Instalacao {
inline const QString ChaveDadosPessoais = QStringLiteral("ChaveDadosPessoais");   // AES key of PESSOA_CRYP
inline const QString ChaveEmail = QStringLiteral("ChaveEmail");                   // AES key of the SMTP and device passwords
inline const QString SenhaExclusaoGuarita = QStringLiteral("SenhaExclusaoGuarita");
inline const QString UsuarioWebEquip = QStringLiteral("UsuarioWebEquip");
inline const QString SenhaWebEquip = QStringLiteral("SenhaWebEquip");
inline const QString UsuarioLocalEquip = QStringLiteral("UsuarioLocalEquip");
inline const QString SenhaLocalEquip = QStringLiteral("SenhaLocalEquip");
inline const QString SenhaBancoAssinanteNice = QStringLiteral("SenhaBancoAssinanteNice");
inline const QString UsuarioPrivilegiado = QStringLiteral("UsuarioPrivilegiado"); // database account that may grant
inline const QString SenhaPrivilegiado = QStringLiteral("SenhaPrivilegiado");
inline const QString SenhaUsuarioBanco = QStringLiteral("SenhaUsuarioBanco");     // the system database user's password
inline const QString SenhaConfiguracao = QStringLiteral("SenhaConfiguracao");     // set-up program's configuration password
inline const QString SenhaPadraoPessoa = QStringLiteral("SenhaPadraoPessoa");     // marker: person without a keypad password
inline const QString FusoHorario = QStringLiteral("FusoHorario");                 // minutes from UTC
inline const QString EstacoesPermitidas = QStringLiteral("EstacoesPermitidas");   // bus clients beyond loopback
// How long (ms) the device monitor takes a PARAMETROS flag read per access event as current.
inline const QString ValidadeParametrosMs = QStringLiteral("ValidadeParametrosMs");
inline const QString IdentificacaoNice = QStringLiteral("IdentificacaoNice");     // identification 99 of every Nice face person
// The two identifications (types 1 and 99) every visit carries on a Nice face terminal.
inline const QString IdentificacaoNiceVisita1 = QStringLiteral("IdentificacaoNiceVisita1");
inline const QString IdentificacaoNiceVisita99 = QStringLiteral("IdentificacaoNiceVisita99");
// The database restore's account and target (the management program's "Restore DB").
inline const QString UsuarioRestauracao = QStringLiteral("UsuarioRestauracao");
inline const QString SenhaRestauracao = QStringLiteral("SenhaRestauracao");
inline const QString BancoRestauracao = QStringLiteral("BancoRestauracao");
inline const QString ServidorRestauracao = QStringLiteral("ServidorRestauracao");
inline const QString PortaRestauracao = QStringLiteral("PortaRestauracao");
// The legacy database of the migration import: its data source, user and password.
inline const QString DsnLegado = QStringLiteral("DsnLegado");
inline const QString UsuarioLegado = QStringLiteral("UsuarioLegado");
inline const QString SenhaLegado = QStringLiteral("SenhaLegado");
} // namespace Instalacao

} // namespace velmor

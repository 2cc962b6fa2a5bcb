#include "InstallSettings.h"
#include "IniText.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace velmor {

static const QString kSection = QStringLiteral("Instalacao");

QString installSettingsPath()
{
    return installPath(QStringLiteral("Suporte/Instalacao.ini"));
}

// Shipped defaults: the values existing installations were delivered with, so that data
// stored under them stays readable. A site changes them in the settings file.
static QString shippedDefault(const QString &key)
{
    static const QHash<QString, QString> defaults = {
        {Instalacao::ChaveDadosPessoais, QStringLiteral("MORDAX@7")},
        {Instalacao::SenhaExclusaoGuarita, QStringLiteral("K738205")},
        {Instalacao::SenhaPadraoPessoa, QStringLiteral("TRIVEX")},
        {Instalacao::FusoHorario, QStringLiteral("-180")},
        {Instalacao::ValidadeParametrosMs, QStringLiteral("5000")},
        {Instalacao::UsuarioWebEquip, QStringLiteral("admin")},
        {Instalacao::SenhaWebEquip, QStringLiteral("qorvi")},
        {Instalacao::UsuarioLocalEquip, QStringLiteral("999999")},
        {Instalacao::SenhaLocalEquip, QStringLiteral("730268")},
        {Instalacao::UsuarioPrivilegiado, QStringLiteral("root")},
        {Instalacao::IdentificacaoNice, QStringLiteral("736158")},
        {Instalacao::IdentificacaoNiceVisita1, QStringLiteral("58203716")},
        {Instalacao::IdentificacaoNiceVisita99, QStringLiteral("735908")},
        {Instalacao::UsuarioRestauracao, QStringLiteral("root")},
        {Instalacao::BancoRestauracao, QStringLiteral("velmor")},
        {Instalacao::ServidorRestauracao, QStringLiteral("localhost")},
        {Instalacao::PortaRestauracao, QStringLiteral("3306")},
        {Instalacao::DsnLegado, QStringLiteral("ordalv4")},
        {Instalacao::UsuarioLegado, QStringLiteral("root")},
    };
    return defaults.value(key);
}

QString installSetting(const QString &key, const QString &defaultValue)
{
    const QString shipped = shippedDefault(key);
    return IniText::read(installSettingsPath(), kSection, key, shipped.isNull() ? defaultValue : shipped);
}

bool setInstallSetting(const QString &key, const QString &value)
{
    const QString path = installSettingsPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (!IniText::write(path, kSection, key, value))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace velmor

#include "RestauracaoBanco.h"

#include "InstallSettings.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace velmor {

RestauracaoBanco::Opcoes RestauracaoBanco::opcoesInstalacao()
{
    Opcoes o;
    o.conta.usuario = installSetting(Instalacao::UsuarioRestauracao);
    o.conta.senha = installSetting(Instalacao::SenhaRestauracao);
    o.conta.host = installSetting(Instalacao::ServidorRestauracao);
    o.conta.porta = installSetting(Instalacao::PortaRestauracao).toInt();
    o.banco = installSetting(Instalacao::BancoRestauracao);
    return o;
}

RestauracaoBanco::RestauracaoBanco(Opcoes opcoes, QObject *parent) : QObject(parent), m_op(std::move(opcoes)) {}

QString RestauracaoBanco::conferirArquivo(const QString &arquivo)
{
    const QFileInfo info(arquivo);
    if (!info.isFile())
        return QStringLiteral("Arquivo não localizado, verifique se o arquivo foi removido da pasta selecionada!");
    if (info.fileName().contains(QLatin1Char(' ')))
        return QStringLiteral("O arquivo de BackUP não pode conter espaços em Branco!");
    return QString();
}

bool RestauracaoBanco::iniciar(const QString &arquivo)
{
    if (m_proc)
        return false;
    m_opcoes = arquivoOpcoesCliente(m_op.conta, this);
    if (!m_opcoes) {
        emit terminou(false, false, QString());
        return true;
    }
    m_proc = new QProcess(this);
    m_proc->setProcessChannelMode(QProcess::MergedChannels);
    m_proc->setStandardInputFile(arquivo);
    connect(m_proc, &QProcess::finished, this, [this](int codigo, QProcess::ExitStatus status) {
        fim(true, status == QProcess::NormalExit && codigo == 0);
    });
    connect(m_proc, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && m_proc)
            fim(false, false);
    });
    // The database is named after the option file, as the client wants its options first.
    m_proc->start(m_op.cliente.isEmpty() ? programaClienteBanco() : m_op.cliente,
                  {QStringLiteral("--defaults-extra-file=") + m_opcoes->fileName(), QStringLiteral("--batch"),
                   QStringLiteral("--connect-timeout=10"), m_op.banco});
    return true;
}

void RestauracaoBanco::fim(bool iniciou, bool ok)
{
    const QString saida = QString::fromUtf8(m_proc->readAll());
    m_proc->deleteLater();
    m_proc = nullptr;
    delete m_opcoes;   // the account's option file goes with the client
    m_opcoes = nullptr;
    emit terminou(iniciou, ok && !saida.contains(QLatin1String("ERROR")), saida);
}

} // namespace velmor

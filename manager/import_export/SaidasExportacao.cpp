#include "SaidasExportacao.h"

#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace velmor {

QString campoCsv(const QString &valor)
{
    for (const QChar ch : valor) {
        if (ch == QLatin1Char(';') || ch == QLatin1Char('"') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            QString q = valor;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + q + QLatin1Char('"');
        }
    }
    return valor;
}

QByteArray textoCsv(const ResultadoExportacao &r)
{
    QByteArray out;
    auto linha = [&out](const QStringList &campos) {
        QString l;
        for (int i = 0; i < campos.size(); ++i) {
            if (i)
                l += QLatin1Char(';');
            l += campoCsv(campos.at(i));
        }
        out += l.toUtf8();
        out += "\r\n";
    };
    linha(r.campos);
    for (const QStringList &row : r.linhas)
        linha(row);
    return out;
}

QByteArray textoJsonPlanilha(const ResultadoExportacao &r)
{
    nlohmann::json tudo = nlohmann::json::array();
    auto linha = [](const QStringList &campos, int n) {
        nlohmann::json a = nlohmann::json::array();
        for (int i = 0; i < n; ++i)
            a.push_back(campos.value(i).toStdString());
        return a;
    };
    const int n = int(r.campos.size());
    tudo.push_back(linha(r.campos, n));
    for (const QStringList &row : r.linhas)
        tudo.push_back(linha(row, n));
    // Invalid UTF-8 cannot arise from QString; replace keeps the writer from throwing anyway.
    const std::string s = tudo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

bool gravarArquivoPrivado(const QString &caminho, const QByteArray &conteudo, QString *erro)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly)) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    // The temporary file takes the mode before any byte is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(conteudo) != conteudo.size() || !f.commit()) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QString pastaExportacao()
{
    return installPath(QStringLiteral("TEMP"));
}

static QString &programaGerador()
{
    static QString p;
    return p;
}

GeradorPlanilha::GeradorPlanilha(QObject *parent) : QObject(parent) {}

GeradorPlanilha::~GeradorPlanilha()
{
    if (!m_proc)
        return;
    // Deleting the process ends it; its data file goes with it.
    m_proc->disconnect(this);
    delete m_proc;
    m_proc = nullptr;
    QFile::remove(m_dados);
}

QString GeradorPlanilha::programa()
{
    return programaGerador().isEmpty() ? programPath(QStringLiteral("GeraPlanilha")) : programaGerador();
}

void GeradorPlanilha::setPrograma(const QString &caminho)
{
    programaGerador() = caminho;
}

bool GeradorPlanilha::iniciar(const QString &arquivoDados)
{
    if (m_proc)
        return false;
    m_dados = arquivoDados;
    m_proc = new QProcess(this);
    m_proc->setProcessChannelMode(QProcess::ForwardedChannels);
    auto fim = [this](bool iniciou, int codigo) {
        QFile::remove(m_dados);
        m_proc->deleteLater();
        m_proc = nullptr;
        emit terminou(iniciou, codigo);
    };
    connect(m_proc, &QProcess::finished, this, [fim](int codigo, QProcess::ExitStatus status) {
        fim(true, status == QProcess::NormalExit ? codigo : -1);
    });
    connect(m_proc, &QProcess::errorOccurred, this, [this, fim](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && m_proc)
            fim(false, -1);
    });
    m_proc->start(programa(), {QStringLiteral("--file"), arquivoDados});
    return true;
}

} // namespace velmor

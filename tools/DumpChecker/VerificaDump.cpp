/*
 * Checks one dump by its tail, records the outcome in a log file and moves a complete dump into
 * the folder of sound backups. Validar_Dump drives it all: it creates the folders, rejects a bad
 * path, opens the log, reads the tail, then copies, removes the original and, on the 11th, prunes.
 * Problems found before the log is open go through avisar; later ones are lines in that log, which
 * stays open and is passed to the helpers. The date and file age come from the replaceable
 * functions hoje and DataDeCriacao.
 */
#include "VerificaDump.h"

#include "GravaLog.h"
#include "Mensagem.h"
#include "Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmor::dump {

namespace {
const QString kPrograma = QStringLiteral("DumpChecker");
// The start of the closing comment mysqldump writes; a date may follow it on the same line, so
// only this prefix is searched for.
const QString kRodape = QStringLiteral("-- Dump completed");
// Reading only this many bytes keeps the check quick however large the dump is.
constexpr qint64 kTamanhoFinal = 4096;

QString agora()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}
} // namespace

VerificaDump::VerificaDump(const QString &pastaBackups)
    : m_base(pastaBackups.isEmpty() ? installPath(QStringLiteral("BackUps")) : pastaBackups)
{
}

QString VerificaDump::pastaIntegro() const
{
    return m_base + QStringLiteral("/BackUps_Integro");
}

QString VerificaDump::arquivoLog() const
{
    return m_base + QStringLiteral("/Log/Back-up/LOG_EVENTOS_BCK.TXT");
}

bool VerificaDump::criarPastas() const
{
    bool ok = true;
    // mkpath creates missing parents and also succeeds when the folder exists. It stands before
    // "&& ok" so that every folder is tried even after one has failed.
    for (const char *p : { "Log", "Log/Back-up", "BackUps_Integro", "BackUps_Verify", "BackUps_Especifico" })
        ok = QDir().mkpath(m_base + QLatin1Char('/') + QLatin1String(p)) && ok;
    return ok;
}

// For a 10,000-byte file it seeks to 5,904 and reads 4,096 bytes, then drops the first, probably
// cut, line. A 300-byte file is returned whole. A file that cannot be opened gives an empty
// string, which dumpCompleto treats as incomplete.
QString VerificaDump::LerFinal(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const qint64 tamanho = f.size();
    if (tamanho > kTamanhoFinal)
        f.seek(tamanho - kTamanhoFinal);
    QByteArray bytes = f.read(kTamanhoFinal);
    // A full tail starts inside some line: begin at the next whole one.
    if (bytes.size() == kTamanhoFinal) {
        // Cutting at a line feed also removes a UTF-8 character split by the seek. A tail without
        // a line feed is kept as read.
        const qsizetype lf = bytes.indexOf('\n');
        if (lf >= 0)
            bytes.remove(0, lf + 1);
    }
    return QString::fromUtf8(bytes);
}

// The text may stand anywhere in the tail, not just on the last line, and the match is
// case-sensitive.
bool VerificaDump::dumpCompleto(const QString &final)
{
    return final.contains(kRodape);
}

QDate VerificaDump::dataDeCriacaoArquivo(const QString &arquivo)
{
    const QFileInfo fi(arquivo);
    // Some file systems record no birth time; the date is then invalid and the last change is
    // used.
    const QDateTime nascimento = fi.birthTime();
    return (nascimento.isValid() ? nascimento : fi.lastModified()).toLocalTime().date();
}

void VerificaDump::linha(QFile &log, const QString &texto) const
{
    log.write(texto.toUtf8() + "\r\n");
    // Flushed line by line, so what has been done so far is already in the file while a long copy
    // runs or if the program stops.
    log.flush();
}

// The message is issued in every case; auxGAL decides whether the application log also gets an
// entry. The local argument is a short code that marks the place of the failure.
void VerificaDump::avisar(const QString &local, const QString &texto) const
{
    ShowMessage(texto);
    if (auxGAL)
        Grava_Log(kPrograma, cm_S_Alerta_verm, local, cm_G_Modo_Arq_A_F, cm_S_GravaLog, cm_S_Exibe_Mens, cm_N_2min_Mens,
                  texto, cm_N_envia_email, AppLog::habMensagens());
}

Resultado VerificaDump::Validar_Dump(const QString &arquivo)
{
    criarPastas();
    // Taken before the copy, so a copy that runs past midnight does not change whether this run
    // prunes.
    const QDate dia = hoje();

    // A folder or a missing file fails isFile; a path with "*" is refused even if a file has that
    // name.
    if (!QFileInfo(arquivo).isFile() || arquivo.contains(QLatin1Char('*'))) {
        avisar(QStringLiteral("DmpNL1"), QStringLiteral("Arquivo ") + arquivo + QStringLiteral("  não localizado!"));
        return Resultado::NaoLocalizado;
    }

    QFile log(arquivoLog());
    // Append keeps the entries of earlier checks.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        avisar(QStringLiteral("DmpLg1"), QStringLiteral("Não foi possível criar o arquivo ") + QLatin1Char('\r') + arquivoLog()
                   + QLatin1Char('\r')
                   + QStringLiteral("Certifique-se que este arquivo não esta sendo usado por algum outro aplicativo."));
        return Resultado::LogIndisponivel;
    }

    linha(log, QStringLiteral(" "));
    linha(log, QStringLiteral("<<<<------INICIO------>>>> ") + agora());
    m_final = LerFinal(arquivo);

    Resultado r;
    if (!dumpCompleto(m_final)) {
        linha(log, arquivo + QStringLiteral(" - Back-UP não Finalizado! ") + agora());
        r = Resultado::Incompleto;
    } else {
        linha(log, QStringLiteral("Arquivo ") + arquivo + QStringLiteral(" - Dump completed "));
        const QString nome = QFileInfo(arquivo).fileName();
        const QString destino = pastaIntegro() + QLatin1Char('/') + nome;
        // The whole dump is copied first (refused when the name is taken); only a
        // successful copy lets the dump leave its place and the older backups go.
        if (QFile::copy(arquivo, destino)) {
            linha(log, QStringLiteral("Copy DE ") + arquivo + QStringLiteral(" PARA ") + destino);
            if (QFile::remove(arquivo)) {
                linha(log, QStringLiteral("Arquivo ") + arquivo + QStringLiteral(" excluido com sucesso!"));
                r = Resultado::Completo;
            } else {
                linha(log, QStringLiteral("#Atencao# - Problema ao excluir o arquivo ") + arquivo + QStringLiteral("!"));
                r = Resultado::OriginalNaoExcluido;
            }
            // Runs after a successful copy even when the original could not be removed, and after
            // a refused copy not at all.
            if (dia.day() == 11)
                Delete_Files(log, destino);
        } else {
            linha(log, QStringLiteral("#Atencao# - Problema ao copiar o arquivo ") + installPath(QStringLiteral("BackUps_Integro/"))
                           + nome + QStringLiteral("!"));
            r = Resultado::CopiaRecusada;
        }
    }
    linha(log, QStringLiteral("<<<<------ FIM  ------>>>> ") + agora());
    return r;
}

void VerificaDump::Delete_Files(QFile &log, const QString &exceto)
{
    const QDir pasta(pastaIntegro());
    const QDate dia = hoje();
    // QDir matches name filters without regard to case by default, so "*.SQL" also finds ".sql"
    // files; other extensions, such as ".zip", are never pruned.
    const QStringList nomes = pasta.entryList({ QStringLiteral("*.SQL") }, QDir::Files, QDir::Name);
    for (const QString &nome : nomes) {
        const QString caminho = pasta.filePath(nome);
        // The fresh copy is skipped whatever its date. Of the rest only files from earlier days
        // go: on the 11th, one created on the 10th is deleted and one from the 11th stays. A
        // failed deletion is logged and the loop goes on.
        if (QFileInfo(caminho) == QFileInfo(exceto) || !(DataDeCriacao(caminho) < dia))
            continue;
        if (QFile::remove(caminho))
            linha(log, QStringLiteral("Arquivo ") + pastaIntegro() + QLatin1Char('/') + nome
                           + QStringLiteral(" excluído com sucesso!"));
        else
            linha(log, QStringLiteral("#Atencao# - Problema ao excluir o arquivo ") + caminho + QStringLiteral("!"));
    }
}

} // namespace velmor::dump

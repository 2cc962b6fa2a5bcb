/*
 * Checks and stores the values of the parameters screen, and keeps the autostart entry of the
 * heartbeat watcher. The save turns the screen's texts into one parameterised UPDATE, typed column
 * by column. The autostart part writes or deletes a single desktop file, with the two
 * question-and-message functions sitting on top of GravaRegistro.
 */
#include "ParametrosVelmor.h"

#include "Db.h"
#include "Funcoes.h"
#include "Mensagem.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTime>

namespace velmor::ParametrosVelmor {

bool ipValido(const QString &text) { return !IsWrongIP(text); }

bool gatewayValido(const QString &text)
{
    return text.count(QLatin1Char('.')) == 2 && !IsWrongIP(text + QStringLiteral(".1"));
}

QString apenasDigitos(const QString &text) { return SoNumero(text); }

bool seisDigitos(const QString &text) { return SoNumero(text).size() >= 6; }

bool gravarLinha(const QSqlDatabase &db, const QList<Coluna> &colunas, const QMap<QString, QString> &valores,
                 int operador, QString *sql)
{
    // Both lists grow in step: each "= ?" added here needs its bind added in the same order, or
    // the values land in the wrong columns.
    QStringList sets;
    QVariantList binds;
    for (const Coluna &c : colunas) {
        // A column without a value is left out of the UPDATE and keeps what is stored.
        if (!valores.contains(c.nome))
            continue;
        const QString v = valores.value(c.nome);
        sets << c.nome + QStringLiteral(" = ?");
        switch (c.tipo) {
        case Tipo::Texto:
            binds << v;
            break;
        case Tipo::Inteiro: {
            bool ok = false;
            const int n = v.trimmed().toInt(&ok);
            // Empty or non-numeric text such as "12a" is stored as NULL, not as 0.
            binds << (ok ? QVariant(n) : QVariant(QMetaType::fromType<int>()));
            break;
        }
        case Tipo::Hora: {
            // A time of day lives on 30/12/1899.
            const QTime t = QTime::fromString(v.trimmed(), QStringLiteral("HH:mm"));
            // "08:30" is stored as "1899-12-30 08:30:00"; text that is no valid time is stored as
            // NULL.
            binds << (t.isValid() ? QVariant(QStringLiteral("1899-12-30 ") + t.toString(QStringLiteral("HH:mm:00")))
                                  : QVariant(QMetaType::fromType<QString>()));
            break;
        }
        }
    }
    // The operator's bind belongs to the first of these two; NOW() takes none. The UPDATE has no
    // WHERE, as the table is treated as a single row.
    sets << QStringLiteral("CD_USU_ULT_ATU_PAR = ?") << QStringLiteral("TS_ULT_ATU_PAR = NOW()");
    binds << operador;
    const QString text = QStringLiteral("UPDATE PARAMETROS SET ") + sets.join(QStringLiteral(", "));
    if (sql)
        *sql = text;
    SqlQuery q(db);
    return q.exec(text, binds);
}

QString pastaAutostart()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString arquivoHeartBeat()
{
    return pastaAutostart() + QStringLiteral("/velmor-heart-beat.desktop");
}

bool GravaRegistro(const QString &operacao, const QString &caminho, const QString &nomeValor)
{
    const QString op = operacao.toUpper();
    if (op == QLatin1String("I")) {
        if (!QDir().mkpath(pastaAutostart()))
            return false;
        // QSaveFile replaces the entry on commit, so a failed write leaves the former one intact.
        QSaveFile f(arquivoHeartBeat());
        if (!f.open(QIODevice::WriteOnly))
            return false;
        QString exec = caminho;
        // Backslashes are doubled before quotes are escaped; the other way round, the backslash
        // put before a quote would be doubled too.
        exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        f.write((QStringLiteral("[Desktop Entry]\nType=Application\nName=") + nomeValor + QStringLiteral("\nExec=\"")
                 + exec + QStringLiteral("\"\nX-GNOME-Autostart-enabled=true\n"))
                    .toUtf8());
        return f.commit();
    }
    if (op == QLatin1String("E")) {
        // Removing an entry that is not there still counts as removed.
        return !QFile::exists(arquivoHeartBeat()) || QFile::remove(arquivoHeartBeat());
    }
    ShowMessage(QStringLiteral("Opção I ou E invalida!"));
    return false;
}

void registrarHeartBeat()
{
    if (!AskYesNo(QStringLiteral("O Multitarefas será cadastrado no iniciar do Windows!")))
        return;
    if (GravaRegistro(QStringLiteral("I"), installPath(QStringLiteral("HeartbeatWatch")), QStringLiteral("Velmor Heart Beat")))
        ShowMessage(QStringLiteral("Velmor Heart Beat cadastrado no Iniciar do Windows!"));
    else
        ShowMessage(QStringLiteral("Erro ao gravar registro!"));
}

void removerHeartBeat()
{
    if (!AskYesNo(QStringLiteral("O Velmor Heart Beat será removido do iniciar do Windows!")))
        return;
    if (GravaRegistro(QStringLiteral("E"), installPath(QStringLiteral("HeartbeatWatch")), QStringLiteral("Velmor Heart Beat")))
        ShowMessage(QStringLiteral("Velmor Heart Beat Removido do Iniciar do Windows!"));
    else
        ShowMessage(QStringLiteral("Erro ao excluir registro!"));
}

} // namespace velmor::ParametrosVelmor

#include "GravaLog.h"
#include "Mensagem.h"
#include "Paths.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>

namespace velmor {

std::atomic<bool> auxGAL{false};

namespace {

QElapsedTimer &monotonic()
{
    static QElapsedTimer t = [] { QElapsedTimer e; e.start(); return e; }();
    return t;
}

qint64 defaultClock() { return monotonic().elapsed(); }

bool defaultLauncher(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

struct LogState {
    QMutex lock;
    QString auxArqName;
    QString auxMensagemAnt;
    qint64 auxGetTickCount = 0;
    int auxTickCount = 0;
    QString habMensagens;
    std::function<qint64()> clock = defaultClock;
    AppLog::PopupLauncher launcher = defaultLauncher;
    bool started = false;
};

LogState &state()
{
    static LogState s;
    return s;
}

QString nameFor(const QDate &d)
{
    return QStringLiteral("Log_Aplicacao%1_%2.CSV")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'));
}

// Called with the lock held.
void ensureName(LogState &s)
{
    if (s.auxArqName.isEmpty()) {
        s.auxArqName = nameFor(QDate::currentDate());
        s.auxGetTickCount = s.clock();
    }
}

QString withoutQuotes(QString text)
{
    return text.remove(QLatin1Char('"'));
}

} // namespace

void gravarLogPrograma(const QString &programa, const QString &local, const QString &texto, bool alerta,
                       bool arquivo, bool popup, bool doisMin)
{
    if (!auxGAL)
        return;
    Grava_Log(programa, alerta ? cm_S_Alerta_verm : cm_N_Alerta_verm, local, cm_G_Modo_Arq_A_F,
              arquivo ? cm_S_GravaLog : cm_N_GravaLog, popup ? cm_S_Exibe_Mens : cm_N_Exibe_Mens,
              doisMin ? cm_S_2min_Mens : cm_N_2min_Mens, texto, cm_N_envia_email, AppLog::habMensagens());
}

bool Grava_Log(const QString &auxPrograma, const QString &auxAlerta, const QString &auxLocal,
               const QString &auxTipo, const QString &auxGravaLog, const QString &auxExibeMensagem,
               const QString &aux2Minutos, const QString &auxMensagem, const QString &auxEnviaEmail,
               const QString &auxHabMensagens)
{
    Q_UNUSED(auxEnviaEmail);
    LogState &s = state();
    if (auxTipo == QLatin1String("A")) {
        QString path;
        bool ok = false;
        {
            QMutexLocker l(&s.lock);
            ensureName(s);
            const QString dir = AppLog::folder();
            path = dir + QLatin1Char('/') + s.auxArqName;
            if (QDir().mkpath(dir)) {
                QFile f(path);
                ok = f.exists() || f.open(QIODevice::Append);
            }
        }
        if (!ok)
            ShowMessage(QStringLiteral("Não foi possivel abrir o arquivo ") + path);
        return ok;
    }
    if (auxTipo != QLatin1String("G"))
        return true;

    bool ok = true;
    QString popupProgram;
    QStringList popupArgs;
    {
        QMutexLocker l(&s.lock);
        ensureName(s);
        if (auxGravaLog == QLatin1String("S")) {
            const QString line = QLatin1Char('"') + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                + QStringLiteral("\" \"") + auxPrograma + QStringLiteral("\" \"") + auxLocal
                + QStringLiteral("\" \"") + withoutQuotes(auxMensagem) + QStringLiteral("\"\r\n");
            QFile f(AppLog::folder() + QLatin1Char('/') + s.auxArqName);
            ok = f.open(QIODevice::WriteOnly | QIODevice::Append);
            if (ok) {
                const QByteArray bytes = line.toUtf8();
                ok = f.write(bytes) == bytes.size();
                ok = f.flush() && ok;
            }
        }
        // Pop-up gate: an equal message never pops up; a burst of distinct messages less
        // than 3 s apart pops up only while the counter is 5 or less.
        if (auxMensagem != s.auxMensagemAnt) {
            s.auxMensagemAnt = auxMensagem;
            const qint64 now = s.clock();
            if (now - s.auxGetTickCount < 3000)
                ++s.auxTickCount;
            else
                s.auxTickCount = 0;
            s.auxGetTickCount = now;
            if (s.auxTickCount <= 5 && auxExibeMensagem == QLatin1String("S")
                && auxHabMensagens == QLatin1String("S")) {
                popupProgram = programPath(QStringLiteral("MessageScreen"));
                popupArgs = {aux2Minutos, auxAlerta,
                             withoutQuotes(auxPrograma + QStringLiteral(" -->> ") + auxLocal
                                           + QStringLiteral(" - ") + auxMensagem)};
            }
        }
    }
    if (!popupProgram.isEmpty()) {
        AppLog::PopupLauncher launcher;
        {
            QMutexLocker l(&s.lock);
            launcher = s.launcher;
        }
        // A pop-up program that is missing or fails to start is not reported.
        launcher(popupProgram, popupArgs);
    }
    return ok;
}

namespace AppLog {

bool start(const QDate &day, const QString &habMensagens)
{
    LogState &s = state();
    {
        QMutexLocker l(&s.lock);
        s.auxArqName = nameFor(day);
        s.auxGetTickCount = s.clock();
        s.habMensagens = habMensagens;
        s.started = true;
    }
    const bool ok = Grava_Log(QStringLiteral("dmValidacoes"), QStringLiteral("N"), QStringLiteral("INICIO"),
                              QStringLiteral("A"), QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("N"),
                              QStringLiteral("ABRINDO ARQUIVO DE MENSAGENS"), QStringLiteral("N"), habMensagens);
    auxGAL = ok;
    return ok;
}

QString fileName()
{
    LogState &s = state();
    QMutexLocker l(&s.lock);
    ensureName(s);
    return s.auxArqName;
}

QString folder() { return installPath(QStringLiteral("LOG/Aplicacao")); }

QString filePath() { return folder() + QLatin1Char('/') + fileName(); }

void setHabMensagens(const QString &value)
{
    LogState &s = state();
    QMutexLocker l(&s.lock);
    s.habMensagens = value;
}

QString habMensagens()
{
    LogState &s = state();
    QMutexLocker l(&s.lock);
    return s.habMensagens;
}

void setClock(std::function<qint64()> msClock)
{
    LogState &s = state();
    QMutexLocker l(&s.lock);
    s.clock = msClock ? std::move(msClock) : std::function<qint64()>(defaultClock);
}

void setPopupLauncher(PopupLauncher launcher)
{
    LogState &s = state();
    QMutexLocker l(&s.lock);
    s.launcher = launcher ? std::move(launcher) : PopupLauncher(defaultLauncher);
}

void resetForTests()
{
    LogState &s = state();
    QMutexLocker l(&s.lock);
    s.auxArqName.clear();
    s.auxMensagemAnt.clear();
    s.auxTickCount = 0;
    s.auxGetTickCount = s.clock();
    s.habMensagens.clear();
    s.started = false;
    auxGAL = false;
}

} // namespace AppLog
} // namespace velmor

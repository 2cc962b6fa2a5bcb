#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace velmor {

// Argument constants shared by every caller of Grava_Log.
inline const QString cm_S_Alerta_verm = QStringLiteral("S");
inline const QString cm_N_Alerta_verm = QStringLiteral("N");
inline const QString cm_G_Modo_Arq_A_F = QStringLiteral("G");
inline const QString cm_S_GravaLog = QStringLiteral("S");
inline const QString cm_N_GravaLog = QStringLiteral("N");
inline const QString cm_S_Exibe_Mens = QStringLiteral("S");
inline const QString cm_N_Exibe_Mens = QStringLiteral("N");
inline const QString cm_S_2min_Mens = QStringLiteral("S");
inline const QString cm_N_2min_Mens = QStringLiteral("N");
inline const QString cm_N_envia_email = QStringLiteral("S"); // "S" although the name ends in N

// True when the month's log could be opened at start-up; callers write only while it holds.
extern std::atomic<bool> auxGAL;

// The application log and the alert pop-up. Mode "A" opens (creates) the month's file,
// mode "G" appends a line when asked and runs the pop-up gate, any other mode does nothing.
// Never throws: a failure to create or append returns false.
bool Grava_Log(const QString &auxPrograma, const QString &auxAlerta, const QString &auxLocal,
               const QString &auxTipo, const QString &auxGravaLog, const QString &auxExibeMensagem,
               const QString &aux2Minutos, const QString &auxMensagem, const QString &auxEnviaEmail,
               const QString &auxHabMensagens);

// One line of a driver or window of the monitor: alert or not, kept in the file or not, with
// the pop-up or not, the pop-up's two-minute gate or not. Nothing is written until the
// month's log is open (auxGAL).
void gravarLogPrograma(const QString &programa, const QString &local, const QString &texto, bool alerta,
                       bool arquivo, bool popup, bool doisMin);

namespace AppLog {
// The month's file is fixed when the program starts (the data module's creation):
// start() fixes it from the given day and opens it with mode "A", setting auxGAL.
bool start(const QDate &day = QDate::currentDate(), const QString &habMensagens = QString());
QString fileName();  // Log_Aplicacao<yyyy>_<mm>.CSV
QString folder();    // <install>/LOG/Aplicacao
QString filePath();

// The station's HabMensagens switch as read at start-up, for callers that pass it on.
void setHabMensagens(const QString &value);
QString habMensagens();

// For tests: the millisecond clock of the pop-up gate and the pop-up launcher
// (default: MessageScreen started detached with its three arguments).
using PopupLauncher = std::function<bool(const QString &program, const QStringList &arguments)>;
void setClock(std::function<qint64()> msClock);
void setPopupLauncher(PopupLauncher launcher);
void resetForTests();
} // namespace AppLog

} // namespace velmor

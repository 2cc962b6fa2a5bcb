#pragma once
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

class QWidget;

namespace velmor {

// Program-wide values of the management program, read and written by its windows.
namespace VelmorMain {
inline const QString auxVersao = QStringLiteral("1.24.1");
inline const QString auxNomeProg = QStringLiteral("VelmorForm");

inline QString auxEstacao;                           // station number ("1" runs the device monitor)
inline QString auxBanco = QStringLiteral("M");       // SQL dialect letter
inline QString auxHabMensagens = QStringLiteral("N");
inline QString auxExibeOnLine = QStringLiteral("N");
inline QString auxPathApp;                           // folder of the running program, with a trailing "/"
inline int auxUsuario = 0;                           // ID_CODIGO_USU of the logged-in operator
inline int auxGrupoUsu = 0;                          // its operator group
inline int auxCloseProg = 0;                         // tag of the window that asked to be closed last
inline QString auxDeBotao;                           // "S" just before a lookup list is opened from a button
inline QString auxColorTheme = QStringLiteral("P");  // "W", "P" or "B"
inline bool auxTemBravas = false;                    // never set in the management program

// Filled by the on-line equipment panel, read by other windows.
inline QStringList auxOnLine_CD_IP_EQP;
inline QStringList auxOnLine_CD_COLOR_EQP;
inline QStringList auxOnLine_ID_CODIGO_EQP;
inline QStringList auxOnLine_DS_EQUIPAMENTO_EQP;
inline int auxMainCountEqpto = 0;
} // namespace VelmorMain

// The operations of the main window that the other windows of the program call.
class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;

    // The program's database connection (every screen attaches its queries to it).
    virtual QSqlDatabase dbConexao() const = 0;
    // Its connection text as the operator may see it (no password).
    virtual QString conexaoTexto() const = 0;

    // The open copy of the PARAMETROS row, re-read by Parametros(); an empty record while the
    // read failed.
    virtual const QSqlRecord &qryMainParametros() const = 0;
    virtual bool Parametros() = 0;

    // Close protocol: a child window that closes hands in its tag; the main window destroys
    // it 300 ms later, after the child's own close handling has returned.
    virtual void solicitarFechamento(int tag) = 0;

    // Opens the window of a tag as its menu button does (or brings it up).
    virtual void abrirJanela(int tag) = 0;
    virtual bool janelaAberta(int tag) const = 0;
    virtual QWidget *janela(int tag) const = 0;

    virtual void Abre_PesConRapida() = 0;
    virtual void Abre_Controlador_Visitante() = 0;
    virtual void Abre_Equipamento_On_Line() = 0;
    virtual void Abrir_Monitoramento() = 0;
    virtual void Atualizar_Banco_Dados() = 0;
    virtual void Abrir_Configuracao_Velmor() = 0;

    // Receive_Parametro: a non-empty text goes to the visitor window when it is open.
    virtual void setReceive_Parametro(const QString &value) = 0;

    // Hand-off fields and their deferred-open timers (500 ms, one shot).
    QString auxPessoa_Dispositivo;
    QString auxDispositivo_Pessoa;
    QString auxPessoa_Unidade;
    QString auxVeiculo_Modelo;
    virtual void armar_tmCadDispositivo() = 0;
    virtual void armar_tmCadVeiculo() = 0;
    virtual void armar_tmModelos() = 0;
    virtual void armar_tmUnidade() = 0;
};

// The single main window of the program (null before it exists).
MainWindowServices *VelmorForm();
void setVelmorForm(MainWindowServices *form);

// A column of the open PARAMETROS row as text ("" when missing or NULL).
QString parametro(const QString &column);

} // namespace velmor

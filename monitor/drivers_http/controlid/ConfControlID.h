#pragma once
#include "ControlIdSession.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QVBoxLayout;

namespace velmor::controlid {

class ControlIdTasks;
class VelmorControlID;

// The device configurator's logic: the Control iD equipment list, one request at a time to
// the chosen terminal, and the chains its buttons start (login first, then the action the
// follow-up label names). No widgets: the window shows what the signals say.
class ConfControlIdMaquina : public QObject {
    Q_OBJECT
public:
    struct Equipamento {
        QString id, tipo, ip, porta, controlId, descricao;
    };
    // Command time-outs in seconds; the logs are read a page at a time before they are deleted.
    struct Prazos {
        int login = 10, comando = 3, apagarLogs = 30;
        int paginaLogs = 100;
    };

    // tarefas: the driver whose extraction files the stored logs (none: the logs are kept).
    ConfControlIdMaquina(const QSqlDatabase &db, ControlIdTasks *tarefas, QObject *parent = nullptr);
    ConfControlIdMaquina(const QSqlDatabase &db, ControlIdTasks *tarefas, const Prazos &prazos,
                         QObject *parent = nullptr);

    std::function<QString()> senhaWeb;   // the terminals' web password

    // ---- List and parameters ----
    bool Pegar_Parametros();
    void Monta_Equipamentos();
    int auxRecCountEqpto() const { return int(m_eqp.size()) - 1; }
    const Equipamento &equipamento(int k) const { return m_eqp[k]; }   // 1..n
    QString servidor() const { return m_servidor; }
    QString portaOff() const { return m_portaOff; }
    QString portaOn() const { return m_portaOn; }
    QString requestTout() const { return m_requestTout; }

    // ---- Buttons; k is the ticked equipment (0: none) ----
    void atualizarEquipamento(int k);
    // The buttons of the on-line page by follow-up label ("LERDISPADIC", "APAGADISPADIC",
    // "INCLUIRDISP", "ATIVASRVONLINE", "ATIVAMODOOL", "DESATIVAMODOOL", "ATIVAIDLOCAL",
    // "DESATIVAIDLOCAL", "PEGACONFIG").
    void Valida_Device_Checked(const QString &rotina, int k);

    bool ocupado() const { return m_http.ocupado(); }
    int cidIndex() const { return m_http.cidIndex; }
    QString auxProxRotina() const { return m_proxRotina; }
    ControlIdSession &http() { return m_http; }

    // The read-out lines of a get_configuration answer for an equipment type (empty: nothing shown).
    static QStringList Quebra_Configuracao(const QByteArray &corpo, const QString &tipo);
    // The devices list lines of a load_objects answer.
    static QStringList Quebra_Device(const QByteArray &corpo);
    // The get_configuration body for an equipment type; empty for a type without a list.
    static QByteArray corpoConfiguracao(const QString &tipo);
    // A body as the status log shows it: the session token and passwords masked.
    static QString paraStatus(const QByteArray &corpo);

signals:
    void status(const QString &texto);       // a line of mStatus
    void limparStatus();
    void resposta(const QString &texto);     // a line of mmRespostaSol
    void limparResposta();
    void sessao(const QString &mascarada);   // edtSessao and ed_Sessao_OnLine
    void serial(const QString &texto);
    void deviceId(const QString &texto);
    void paginaGeral();
    void fundoVermelho();
    void listaMontada();
    void parametrosLidos();
    void cadeiaTerminou();                   // a reply handled and nothing more sent

private:
    void gravar(const QString &local, const QString &texto);
    bool httpPost(int passo, const QString &path, const QByteArray &corpo, int segundos, bool comSessao);
    void TimeOutComando(int segundos);
    void timerComandoTimer();
    void Iniciar_Sessao(int k);
    void HttpCliRequestDone(const ControlIdResposta &r);
    bool passo(const ControlIdResposta &r);
    void Solicitar_Info_Eqpto();
    void Solicitar_Device_ID();
    void Atualizar_Server_Monitor();
    void Atualizando_Equipamento();
    void Set_Time_Read_Tag(const QString &mesma, const QString &diferente);
    void Apagar_logs_Antigos();
    void lerLogs();
    void logsLidos(const ControlIdResposta &r);
    void acaoOnLine();
    void Incluir_Dispositivo();
    void incluido(const ControlIdResposta &r);
    void Ativar_Server_ON_LINE();
    void Registrando_Server_OnLine(const QString &id);
    bool Atualiza_Ativacao_Server_OnLine(const QString &id, const QString &idEquipamento);
    void erroSql(const QString &sql);

    QSqlDatabase m_db;
    QPointer<ControlIdTasks> m_tarefas;
    Prazos m_prazos;
    ControlIdSession m_http;
    QTimer m_timerComando;
    QList<Equipamento> m_eqp{Equipamento{}};
    QString m_servidor, m_portaOff, m_portaOn, m_requestTout, m_usuario;
    QString m_proxRotina;
    int m_auxEqptoChecked = 0;
    QString m_serial, m_deviceId;
    // Stored logs read and filed before they are deleted.
    qint64 m_ultimoLido = 0, m_ultimoArquivado = 0;
    bool m_logsCompletos = true;
};

// The window "Configurador Control ID": page "Geral" with the status log and the set-up
// button, page "On Line Config" with the on-line buttons and the answer memo, and the list of
// the Control iD equipment with its status panels. Closing it asks the driver window to free it.
class TConf_F_ControlID : public QWidget {
    Q_OBJECT
public:
    explicit TConf_F_ControlID(VelmorControlID *driver, const QSqlDatabase &db, ControlIdTasks *tarefas,
                               QWidget *parent = nullptr);
    ConfControlIdMaquina *maquina() const { return m_maq; }

    int NumFormCheck() const;
    void showStatus(const QString &texto);
    bool vermelho() const { return m_vermelho; }

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void montarLista();
    void Liberar_Objetos();
    void tmExecutaPingTimer();

    QPointer<VelmorControlID> m_driver;
    ConfControlIdMaquina *m_maq;
    QTabWidget *m_pagina;
    QPlainTextEdit *m_mStatus, *m_mmResposta;
    QLineEdit *m_edtSessao, *m_edtSerial, *m_edtDeviceID, *m_edSessaoOnLine;
    QLineEdit *m_edtServidorOff, *m_edtPortaOff, *m_edtRequest, *m_edtServidorOn, *m_edtPortaOn;
    QWidget *m_sbxPanel;
    QVBoxLayout *m_lista;
    QList<QLabel *> m_pn;
    QList<QCheckBox *> m_chk;
    QTimer m_tmExecutaPing;
    bool m_vermelho = false;
};

} // namespace velmor::controlid

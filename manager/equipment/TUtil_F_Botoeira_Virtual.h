#pragma once
#include "CadastroFrame.h"

#include <QList>
#include <QTimer>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmor {

class FilaLampada;
class LigacaoMonitor;

// "Botoeira Virtual": one button per registered push-button whose station list holds this
// station; a press asks the monitor, through "0043" on the bus, to fire the equipment's relay
// and locks every button for a moment. Beside them, the IP equipment with a lamp each, pinged
// in turn (the system ping, never waited on).
class TUtil_F_Botoeira_Virtual : public CadastroFrame {
    Q_OBJECT
public:
    struct Tempos {
        int repique = 3000;      // buttons locked after a press
        int validaPing = 30000;  // a round of pings
        int passoPing = 300;     // between two equipment of a round
        int religar = 2500;      // bus retry
    };
    static Tempos &temposPadrao();

    explicit TUtil_F_Botoeira_Virtual(QWidget *parent = nullptr);
    ~TUtil_F_Botoeira_Virtual() override;

    LigacaoMonitor *monitor() const { return m_monitor; }
    QList<QPushButton *> botoes() const { return m_botoes; }
    QList<QFrame *> lampadas() const { return m_lampadasEqp; }
    QList<QCheckBox *> equipamentos() const { return m_caixas; }
    QPlainTextEdit *ipsLocais() const { return m_ips; }
    QLabel *ipServidor() const { return m_ipServidor; }
    // Builds the buttons and the equipment list again ("Monta Eqpto" does the list).
    void montarBotoes();
    void montarEquipamentos();

    // The frame's operations, shown by the rights, have nothing to work on here.
    void Consultar() override {}
    void Incluir() override {}
    void Excluir() override {}
    void Alterar() override {}
    void Cancelar() override {}
    void Confirma() override {}

protected:
    void aoFechar() override;

private:
    struct Botao {
        QString eqp, eqt, ctl, rele;
    };
    void pressionar(int k);
    void pingar(int i);
    void mostrarIpsLocais();
    Tempos m_tempos;
    LigacaoMonitor *m_monitor = nullptr;
    FilaLampada *m_fila = nullptr;
    QWidget *m_areaBotoes = nullptr;
    QWidget *m_areaEqp = nullptr;
    QLabel *m_ipServidor = nullptr;
    QPlainTextEdit *m_ips = nullptr;
    QList<QPushButton *> m_botoes;
    QList<Botao> m_dadosBotoes;
    QList<QFrame *> m_lampadasEqp;
    QList<QCheckBox *> m_caixas;
    QList<QTimer *> m_timersPing;
    QStringList m_ipsEqp;
    QTimer m_repique;
    QTimer m_validaPing;
};

// "Cadastro de Botoeira Virtual": the push-buttons, their equipment, relay and the stations
// that may use them.
class TCad_F_Botoeira_Virtual : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCad_F_Botoeira_Virtual(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();
    // The consult panel's lookup of the active equipment; the key goes to the filter.
    QPushButton *btnLookupEquipamento() const { return m_lookupEqp; }
    void escolherEquipamento();

protected:
    bool conferir(const QVariantMap &linha) override;

private:
    QPushButton *m_lookupEqp = nullptr;
};

} // namespace velmor

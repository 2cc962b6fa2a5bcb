#pragma once
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <memory>
#include <unordered_map>

namespace velmor {

// Records handed back by the shared data module. Every identifier travels as decimal text.

// An operator group's rights on one screen, each "True" or "False" (empty after a failed read).
struct TPrivilegioProg {
    QString auxIncluir, auxAlterar, auxConsultar, auxExcluir, auxListar;
};

struct Rec_Unidade {
    QString auxUnidade1, auxUnidade2, auxUnidade3;
};

// Personal data of a person, decrypted by the database.
struct Rec_Cryp_Pessoa {
    bool Find = false;
    QString auxDS_EMAIL_PSC, auxNR_TELEFONE_PSC, auxNR_TELEFONE_CEL_PSC, auxNR_CPF_PSC, auxNR_RG_PSC,
        auxDT_NASCIMENTO_PSC;
};

// A critique as the live monitor shows it; auxTpPassagem says where its events are recorded.
struct Rec_Critica {
    QString auxCritica = QStringLiteral("Não Identificado");
    QString auxCorCritica = QStringLiteral("2");
    QString auxTpPassagem;
};

// Result of recording an event read back from a device: done (or already recorded), and
// the call-site code of the step that failed.
struct TPass_Val {
    bool auxBoolean = false;
    QString auxErroCode;
};

struct TVisita_rec {
    QString auxID_CODIGO_VIS, auxPortal_VIS, auxCritica_Vis, auxGrupo_Hor_Vis;
};

struct Rec_tp_Leitor {
    QString auxnr_rele, auxid_tp_dispo;
};

struct Rec_IP_Porta {
    QString auxIP, auxPorta;
    bool auxResult = false;
};

struct TPessoa_rec {
    QString auxID_PESSOA_PES, auxNM_PESSOA_PES;
};

// The rights of an operator group on the screen opened by a menu button, read on the
// caller's own connection. Exactly one row gives its five flags, otherwise all "False";
// a failed read shows the statement and leaves the flags empty.
TPrivilegioProg Valida_PrivilegioProg(const QString &auxBotaoPrograma, const QSqlDatabase &db,
                                      qint32 auxGrupoUsuPar);

// Reader number and credential type of a Control iD identification method. An unknown
// identifier gives empty fields and a log line.
Rec_tp_Leitor Validacao_Pegar_Info_Leitor(const QString &auxident_id, const QString &auxevent);

// The shared data module: the lookups and writers that screens, drivers, the rules engine
// and the loaders share. One module per connection, used on that connection's thread only;
// its statements are prepared once and kept for the life of the module.
class TdmValidacoes {
public:
    // Where the few routines that talk to an operator put their messages: a message box
    // (screens of the management program) or the application log (the monitor, whose
    // thread must never wait on a box). Unattended programs log whatever is chosen here.
    enum class Avisos { Caixa, Log };

    explicit TdmValidacoes(const QSqlDatabase &db, Avisos avisos = Avisos::Caixa);
    ~TdmValidacoes();
    TdmValidacoes(const TdmValidacoes &) = delete;
    TdmValidacoes &operator=(const TdmValidacoes &) = delete;

    // What the program's data module does when it is created: open the month's application
    // log (sets auxGAL). Modules of worker threads do not call it.
    static bool DataModuleCreate(const QString &habMensagens);

    QSqlDatabase database() const { return m_db; }
    // The error of the module's last failed statement (the server's reason).
    QString ultimoErro() const { return m_ultimoErro; }

    // The logged-in operator of the management program (0 elsewhere), written into the
    // audit columns of the rows these routines create.
    int auxUsuario = 0;

    // ---- Operator rights, shared lookups and credential records ----
    // The database server's clock; an invalid date-time when it cannot be read.
    QDateTime Validacao_TimeStamp_Servidor();

    QString Validacao_Pegar_ID_Fabricante(const QString &auxFabricante);
    QString Validacao_Pegar_ID_Cor(const QString &auxCor);
    // Largest value of a key column (0 for an empty table); empty when the read fails or
    // the names are not plain identifiers.
    QString Validacao_Ultimo_ID(const QString &auxTabela, const QString &auxColuna);
    QString Validacao_Pegar_ID_Veiculo_Unidade(const QString &auxPlaca, const QString &auxId_Codigo_Uni);
    QString Validacao_Pegar_Nome_Pessoa(const QString &auxpID_CODIGO_PES);
    Rec_Unidade Validacao_Pegar_Unidade(const QString &auxpid_codigo_uni);
    QString Validacao_Pegar_Unidade_Pessoa(const QString &auxpid_codigo_pes);
    QString Validacao_Pegar_Unidade_Agrupada(const QString &auxpid_codigo_uni);
    QString Validacao_Pegar_Nome_Local(const QString &auxpid_codigo_eqp, const QString &auxpNrRele);
    QString Validacao_Pegar_ID_Unidade_From_ID_Pessoa(const QString &auxId_Codigo_Pes);
    QString Validacao_Pegar_Tipo_Encomenda(const QString &auxpID_CODIGO_ENC);
    QString Validacao_Pegar_Nome_Condominio();
    // Decrypted with the installation's personal-data key (bound, never in the statement).
    Rec_Cryp_Pessoa Validacao_Pegar_Pessoa_Crypt(const QString &auxpID_CODIGO_PES);
    // Decrypted with the installation's e-mail key.
    QString Validacao_Pegar_Senha_Crypt_PASS_EMAIL();

    // Get-or-create (imports). With several matching rows the lowest id is returned and the
    // ambiguity logged, so that repeated imports do not multiply the row. A new row's id
    // comes from LAST_INSERT_ID(); a failed insert gives an empty text.
    QString Validacao_Pegar_ID_Unidade(const QString &auxApto, const QString &auxBloco, const QString &auxUsuario);
    QString Validacao_Pegar_ID_Veiculo(const QString &auxPlaca, const QString &auxId_Codigo_Fbv,
                                       const QString &auxId_Codigo_Mdv, const QString &auxId_Codigo_Cor,
                                       const QString &auxId_Codigo_Uni, const QString &auxUsuario);

    // Credential rows. The two creation times of Validacao_Cadastrar_DISPOSITIVOS are either
    // "NOW()" (also empty or "CURRENT_TIMESTAMP"): the database's current time, or a time text
    // "dd/mm/yyyy hh:nn:ss"; they are bound, never pasted into the statement.
    bool Validacao_Cadastrar_DISPOSITIVOS(const QString &auxID_CODIGO_PES_DSP, const QString &auxID_CODIGO_DPT_DSP,
                                          const QString &auxID_CODIGO_VEI_DSP, const QString &auxCD_DISPOSITIVO_DSP,
                                          const QString &auxCD_STATUS_DSP, const QString &auxIC_ATUAL_DIST_DSP,
                                          const QString &auxTS_ATUAL_DIST_DSP, const QString &auxCD_USU_CAD_DSP,
                                          const QString &auxTS_CADASTRO_DSP, const QString &auxCD_USU_ULT_ATU_DSP,
                                          const QString &auxTS_ULT_ATU_DSP);
    // A new active credential waiting for the distribution ("N").
    bool Validacao_Cria_Dispositivo(const QString &auxProg, const QString &auxIC_CODIGO_PES,
                                    const QString &auxID_CODIGO_DPT, const QString &auxID_CODIGO_VEI,
                                    const QString &auxCD_DISPOSITIVO_DSP, const QString &auxCd_Usuario);
    // A new active credential waiting for the distribution, with the unit's vehicle of that
    // plate; returns the new ID_CODIGO_DSP, empty on failure.
    QString Validacao_Gravar_Dispositivo(const QString &auxCD_DISPOSITIVO_DSP, const QString &auxID_CODIGO_PES,
                                         const QString &auxCD_DISPOSITIVO_DPT, const QString &auxPlaca,
                                         const QString &auxCD_DISPOSITIVO_UNI);

    // ---- Passage and critique recording, and the lookups of the monitor ----
    Rec_Critica Validacao_Carregar_Critica(const QString &auxCritica);
    // While on, each critique is read once and then kept; turning it off forgets them. For a
    // caller that works inside one transaction, where the rows read cannot change under it.
    void lembrarCriticas(bool ligado);
    bool Validacao_GRAVA_Critica_DD(const QString &auxid_codigo_eqp, const QString &auxRele);

    // Records one event by its critique's kind: "P" into PASSAGEM (and, for "OK", the
    // credential's last direction), "D" into PASSAGEM_DIVERSOS (subject to the reader's
    // "DD" switch), anything else nowhere. False when a passage row could not be written or
    // the critique could not be read; the failure is logged. auxID_EVENTO_PAS is accepted
    // and not stored.
    bool Validacao_Gravar_Passagem(const QString &auxID_CODIGO_PES_PAS, const QString &auxID_CODIGO_DSP_PAS,
                                   const QString &auxID_CODIGO_EQP_PAS, const QString &auxIC_TIPO_PESSOA_PAS,
                                   const QString &auxCD_CRITICA_PAS, const QString &auxNR_LEITOR_PAS,
                                   const QString &auxIC_SENTIDO_PAS, const QString &auxTP_EVENTO_PAS,
                                   const QString &auxID_EVENTO_PAS, const QString &auxTS_EVENTO_PAS,
                                   const QString &auxCtrlVaga);
    // Events read back from a device's stored log: recorded once however often read.
    TPass_Val Validacao_Valida_Passagem(const QString &auxID_CODIGO_PES_PAS, const QString &auxID_CODIGO_DSP_PAS,
                                        const QString &auxID_CODIGO_EQP_PAS, const QString &auxIC_TIPO_PESSOA_PAS,
                                        const QString &auxCD_CRITICA_PAS, const QString &auxNR_LEITOR_PAS,
                                        const QString &auxIC_SENTIDO_PAS, const QString &auxTP_EVENTO_PAS,
                                        const QString &auxID_EVENTO_PAS, const QString &auxTS_EVENTO_PAS,
                                        const QString &auxSerial);
    TPass_Val Validacao_Valida_Passagem_Desconhecido(
        const QString &auxID_CODIGO_PES_PAS, const QString &auxID_CODIGO_DSP_PAS, const QString &auxID_CODIGO_EQP_PAS,
        const QString &auxIC_TIPO_PESSOA_PAS, const QString &auxCD_CRITICA_PAS, const QString &auxNR_LEITOR_PAS,
        const QString &auxIC_SENTIDO_PAS, const QString &auxTP_EVENTO_PAS, const QString &auxID_EVENTO_PAS,
        const QString &auxTS_EVENTO_PAS, const QString &auxSerial);

    bool Validacao_Dispositivo_Visitante_Cartao(const QString &auxCodDisp);
    QString Validacao_Pegar_Tipo_CTL(const QString &auxID_CODIGO_EQP);
    // Parameters: credential code, portal, turnstile flag of the equipment type, access level
    // "1" to "3", entry/exit control flag.
    TVisita_rec Validacao_Visitante_Off_Line(const QString &auxCodDisp, const QString &auxPortal,
                                             const QString &auxIC_CATRACA_EQT, const QString &auxNIVEL_EQP,
                                             const QString &auxCONTROLA_ES);
    void Validacao_Atualiza_Visitante(const QString &auxVisitante, const QString &auxNivel, const QString &auxSentido);
    void Validacao_Atualiza_Pessoa(const QString &auxPessoa, const QString &auxNivel, const QString &auxSentido);
    QString Validacao_Pegar_ID_Dispositivo_Tipo(const QString &auxCd_Tipo, const QString &auxFabrica);
    Rec_IP_Porta Validacao_Pegar_IP_Porta(const QString &auxid_codigo_eqp);
    QString Validacao_Pegar_ID_Dispositivo(const QString &auxID_CODIGO_PES, const QString &auxID_CODIGO_DST,
                                           const QString &auxCD_DISPOSITIVO_DSP);
    QString Validacao_Pegar_ID_CODIGO_EQT(const QString &auxID_CODIGO_EQP);
    QString Validacao_Pegar_ID_Equipamento(const QString &auxCD_IP_EQP);
    TPessoa_rec Validacao_Pegar_Pessoa_Dispositivo(const QString &auxCD_DISPOSITIVO_DSP);
    bool Validacao_Atualiza_Baixa_Visitante(const QString &auxVisitante);

    static Rec_tp_Leitor Validacao_Pegar_Info_Leitor(const QString &auxident_id, const QString &auxevent)
    {
        return velmor::Validacao_Pegar_Info_Leitor(auxident_id, auxevent);
    }

    // ---- Load, distribution and visitor write-off bookkeeping ----
    // auxTipoCRUD "I" (inclusion) or "E" (exclusion); always returns an empty text.
    QString Validacao_Atualizar_Equipamento(const QString &auxPrograma, const QString &auxpID_CODIGO_EQP,
                                            const QString &auxTipoCRUD);
    bool Validacao_Atualiza_Exec_ATUALIZACAO_GERAL(const QString &auxID_CODIGO_EQP);
    bool Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(const QString &auxID_CODIGO_EQP, const QString &auxCD_STATUS_ATG,
                                                     const QString &auxTP_ATUALIZACAO_ATG);
    bool Validacao_Limpar_DISTRIBUICAO_DISP_EQUIP(const QString &auxProg, const QString &auxEquipamento);
    // The description of the credential type when it holds no code for the make's equipment
    // ("CTI" Control iD, "HK", "ZK", "ITB"), empty when it holds one: a loader cannot send a
    // credential of such a type, and its job is not done. ok is false when the lookup failed
    // (logged) or the make is unknown.
    QString Validacao_Tipo_Sem_Codigo_Fabricante(const QString &auxID_CODIGO_DPT, const QString &auxFabrica,
                                                 bool *ok = nullptr);
    // The ID_CODIGO_BVE of the one active write-off row of the visitor and equipment,
    // created when missing; empty on failure.
    QString Validacao_Cria_BAIXA_VISITANTE_EQUIP(const QString &auxProg, const QString &auxID_CODIGO_VIS,
                                                 const QString &auxID_CODIGO_EQP);
    // auxDS_DIR_FOTOS_PES_PAR is the photo folder as stored in PARAMETROS.
    bool Validacao_Existe_Dispositivos_Rota_Pes(const QString &auxID_CODIGO_PES, const QString &auxID_CODIGO_EQP,
                                                const QString &auxID_CODIGO_EQT, const QString &auxDS_DIR_FOTOS_PES_PAR);
    // auxField + " NOT IN (ids)" for the registered addresses of a comma-separated list, run on
    // the given connection; an empty text (no condition) when none of them is registered.
    static QString Validacao_ObterIDsPorIPs(const QString &auxProg, const QString &IPs, const QString &auxField,
                                            const QSqlDatabase &ADOConnection);

    // The outcome of one statement on the module's connection.
    struct Resultado {
        bool ok = false;
        bool preparado = false;   // false: the statement could not even be prepared
        QString sql;
        QString erro;
        QList<QSqlRecord> linhas;
        int count() const { return int(linhas.size()); }
        QVariant valor(int linha, int coluna) const;
        QString texto(int linha, int coluna) const;   // NULL reads as ""
    };

    // One statement on the module's connection, prepared on its first run and kept (values
    // bound in order); for lookups that run on every event and must not pay a prepare each time.
    Resultado executar(const QString &sql, const QVariantList &valores = {});

private:
    Resultado diversoGravado(const QString &serial, const QString &tsEvento);
    // "Erro Sql " + statement, program "dmValidacoes", with the given flags.
    void logSql(const Resultado &r, const QString &local, const QString &alerta = QStringLiteral("S"),
                const QString &exibe = QStringLiteral("S"), const QString &programa = QString());
    void logTexto(const QString &local, const QString &mensagem, const QString &alerta = QStringLiteral("S"),
                  const QString &exibe = QStringLiteral("S"), const QString &programa = QString());
    // A message for the operator: a box in the screens, the log in the monitor and in
    // unattended programs.
    void aviso(const QString &local, const QString &mensagem);
    QString ultimoIdInserido();
    // The critique; *lida false when it could not be read (as opposed to a code without a row).
    Rec_Critica carregarCritica(const QString &auxCritica, bool *lida);
    bool m_lembrarCriticas = false;
    QHash<QString, Rec_Critica> m_criticas;
    bool gravarPassagemTabela(const Rec_Critica &critica, const QString &pes, const QString &dsp, const QString &eqp,
                              const QString &tipoPessoa, const QString &codCritica, const QString &leitor,
                              const QString &sentido, const QString &tpEvento, const QString &tsEvento,
                              const QString &ctrlVaga);

    QSqlDatabase m_db;
    Avisos m_avisos;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_preparados;
    int m_geracao = 0;   // of the connection the statements above were prepared on
    QString m_ultimoErro;
};

} // namespace velmor

// The Guarita module's device table: record commands, the credential distribution, the speed
// load, the clean-up, the label transfer and the reading of the device list on port 2.
#include "GuaritaTasks.h"

#include "Conversions.h"
#include "GravaLog.h"
#include "InstallSettings.h"
#include "Json.h"
#include "Paths.h"
#include "RequestQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmor::guarita {

namespace {
// Held by m_dispCargaDist while a pass has not sent a credential yet. Executando_Distribuicao
// compares against it to know whether a previous credential still has rows to close.
const QString kInicio = QStringLiteral("<INICIO>");
const QString kEmCurso = QStringLiteral("Em Curso....");
const QString kStandBy = QStringLiteral("Stand By");

// Parametro_Atu(204) gives "<CONST204>". The distribution queues 203 where a pass begins and 204
// where it moves on to its next credential.
QString Parametro_Atu(int n) { return QStringLiteral("<CONST%1>").arg(n); }

// Receivers 1..8 from the collected flags.
QStringList rotas(const QString (&f)[9])
{
    // Element 0 of the array is unused, so receiver n ends up at position n - 1 of the list.
    QStringList r;
    for (int n = 1; n <= 8; ++n)
        r << f[n];
    return r;
}

// A receiver number 1..8, or 0.
int numeroReceptor(const QString &texto)
{
    // Text that is not a number, and numbers outside the range, both give 0: "3" gives 3, "9" and
    // "A1" give 0. Callers use the result to index a nine-element array, so the upper limit must
    // not grow without that array.
    bool ok = false;
    const int n = texto.toInt(&ok);
    return ok && n >= 1 && n <= 8 ? n : 0;
}
} // namespace

// ---- Record commands -----------------------------------------------------------------

DadosRegistro GuaritaTasks::dadosRegistro(const GuaritaDados::LinhaCredencial &c, const QString &nome,
                                          const QStringList &rotas)
{
    DadosRegistro d;
    d.dispositivo = c.dispositivo;
    d.tipo = c.tipo;
    d.nome = nome;
    d.placa = c.placa;
    // toInt gives 0 for a unit that is not purely numeric, so "101" is sent as 101 and "101A" as
    // 0.
    d.unidade = c.unidade.trimmed().toInt();
    d.bloco = Retorna_Bloco(c.bloco);
    d.fabricante = m_dados.Retorna_Fabricante_Veic_Gua(c.idFabricante);
    d.cor = m_dados.Retorna_Cor_Veic_GUA(c.idCor);
    d.rotas = rotas;
    return d;
}

// Queues one record command and returns at once; the module's answer arrives later in
// respostaRegistro. constGravacao identifies the sequence that sent it: respostaRegistro tests for
// 4300 (distribution) and 4301 (speed load) to choose the next step, so these numbers must stay
// equal in both places.
void GuaritaTasks::Gravar_Dispositivo(const QString &tipoAtualizacao, const DadosRegistro &d, int constGravacao)
{
    const QString cmd = comandoGravarDispositivo(tipoAtualizacao, d);
    // An unknown update type gives an empty command. Nothing is queued then, and the log line is
    // the only sign of it.
    if (cmd.isEmpty()) {
        emit registro(QStringLiteral("Tipo de Atualização inválido"));
        return;
    }
    adicionar(cmd, constGravacao, cm_Wait, quint32(m_iv.registroSeg));
}

// Returns true when the deletion was queued, not when the module has carried it out. On false
// nothing was queued, so no answer will come and the caller must not wait for one.
bool GuaritaTasks::Apagar_Dispositivo(const QString &dispositivo, const QString &tipo, int constSpeed)
{
    // A kind without a record code would make a frame the module cannot read.
    if (!codigoDispositivoValido(tipo)) {
        emit registro(QStringLiteral("Tipo de dispositivo sem código no Guarita: ") + tipo);
        return false;
    }
    adicionar(comandoApagarDispositivo(dispositivo, tipo), constSpeed, cm_Wait, quint32(m_iv.registroSeg));
    return true;
}

// The answer comes back through the "02" mode of respostaRegistro.
void GuaritaTasks::Restore_Dispositivo()
{
    adicionar(comandoRestoreDispositivos(), 4302, cm_Wait, quint32(m_iv.registroSeg));
}

// Handles the module's answer to a record command. The third byte selects the kind of answer: "00"
// and "01" for a write, "04" for a deletion, "02" for a restore. The fourth byte holds the result.
// It also drives the sequences, since the next distribution or speed load step starts from here.
void GuaritaTasks::respostaRegistro(const Bytes &b)
{
    TimeOutComando(false, 1);
    const QString modo = b.B(3);
    const int r = int(b.v(4));
    const QString cmd = QStringLiteral("43");
    // Copied and cleared before any branch runs, so the number serves this answer alone. Otherwise
    // a later answer to an unrelated command could advance the distribution or the speed load.
    const int identidade = m_identidadeRegistro;
    m_identidadeRegistro = 0;
    if (modo == QLatin1String("00") || modo == QLatin1String("01")) {
        static const QHash<int, QString> textos = {
            {0x00, QStringLiteral("Dispositivo cadastrado/atualizado com sucesso!")},
            {0x01, QStringLiteral("Memória do Guarita cheia!")},
            {0x02, QStringLiteral("Dispositivo já existe no Guarita!")},
            {0xFE, QStringLiteral("Frame de cadastro inválido!")}};
        // A result without a text is logged with its hexadecimal code.
        emit registro(textos.value(r, QStringLiteral("Resultado de cadastro %1").arg(b.B(4))));
        // Kept for Atualiza_Distribuicao_Disp_Equip, which reads it at the next step to decide
        // whether the credential's rows may be closed. It has to be set before that step is
        // queued.
        m_resultadoRegistro = r;
        Ativa_Thread(cmd);
        // Each answer goes on with the sequence that sent the command: the distribution's
        // own writes with its next step, the speed load's with its next record.
        if (identidade == 4300)
            adicionar(Parametro_Atu(204), 204, QStringLiteral("<NULL>"), 3);
        else if (identidade == 4301 && m_tipoAtualizacao == QLatin1String("SPEED"))
            Carregando_Dispositivos_Speed_Load();
    } else if (modo == QLatin1String("04")) {
        // Row 0 holds the titles, so 0 in m_rowExclusao means that no deletion from the list is
        // waiting. The size test covers a list that was reloaded with fewer rows in the meantime.
        if (m_rowExclusao > 0 && m_rowExclusao < m_lista.size()) {
            // Excluir_Disp looks for this text in column 1 and refuses to delete the same row
            // again.
            m_lista[m_rowExclusao][1] = QStringLiteral("EXCLUIDO");
            m_rowExclusao = 0;
            emit listaMudou();
        }
        emit registro(QStringLiteral("Dispositivo apagado com sucesso!"));
        m_resultadoRegistro = 0;
        Ativa_Thread(cmd);
        // Deletions asked for in the list carry 4301, the same number as speed load writes. Their
        // answer arrives in this mode, so it does not advance the speed load.
        if (identidade == 4300)
            adicionar(Parametro_Atu(204), 204, QStringLiteral("<NULL>"), 3);
        else
            m_tipoAtualizacao = QStringLiteral("NORMAL");
    } else if (modo == QLatin1String("02")) {
        if (m_rowExclusao > 0 && m_rowExclusao < m_lista.size()) {
            m_lista[m_rowExclusao][1] = QStringLiteral("RESTORE INICIADO");
            m_rowExclusao = 0;
            emit listaMudou();
        }
        // Here 0x00 means done and 0xFE an invalid restore; other results are logged by their
        // hexadecimal code.
        emit registro(r == 0 ? QStringLiteral("Restore Realizado com sucesso!")
                      : r == 0xFE ? QStringLiteral("Restore inválido!")
                                  : QStringLiteral("Resultado de restore %1").arg(b.B(4)));
        Ativa_Thread(cmd);
        if (b.B(4) == QLatin1String("00"))
            gravar(QStringLiteral("menedr"), QStringLiteral("Limpeza realizada!"), false, false, true, true);
        else
            gravar(QStringLiteral("mdse3z"), QStringLiteral("Erro na limpeza de dispositivos!"), false, false, true,
                   true);
        Cancelar_TimeOut_Guarita();
    } else {
        emit registro(QStringLiteral("Comando ") + b.B(2) + QStringLiteral(" Ignorado!"));
    }
}

// ---- Distribution ----------------------------------------------------------------------

void GuaritaTasks::Atualizar_Dispositivos(const QString &)
{
    // Without the port 1 connection no run starts, and the rows stay pending in the database.
    if (!m_link.conectado(1))
        return;
    // A run has two passes, "E" for exclusions and then "I" for inclusions. Whether inclusions
    // exist is asked up front, because the end of the exclusion pass uses m_temInclusao to choose
    // between going on and finishing.
    m_tipoCargaDist = QStringLiteral("E");
    m_temInclusao = m_dados.temInclusao();
    m_dispCargaDist = kInicio;
    adicionar(Parametro_Atu(203), 203, QStringLiteral("<NULL>"), 3);
}

// Loads the rows of the current pass into m_carga and queues the first step. A failed query ends
// the run, and an empty result either switches from exclusions to inclusions or ends it.
void GuaritaTasks::Validar_Executar_Distribuicao()
{
    // The next periodic run comes a whole interval after this pass began.
    m_tmAtualizacao.stop();
    m_tmAtualizacao.setInterval(m_iv.atualizacaoMs);
    m_tmAtualizacao.start();
    // Both are reset together: m_cargaPos is an index into m_carga and would point at unrelated
    // rows after a reload.
    m_carga.clear();
    m_cargaPos = 0;
    if (!m_dados.distribuicao(m_tipoCargaDist, &m_carga, QStringLiteral("jGtCM0"))) {
        fimDeRodada();
        return;
    }
    if (m_carga.isEmpty()) {
        emit registro(QStringLiteral("Não existe dispositivos para atualizar!"));
        Liga_Desliga_aidWait(false, QStringLiteral("X"));
        // Inclusions left by an earlier run (a write that timed out) are not stranded behind
        // an empty exclusion pass.
        if (m_tipoCargaDist == QLatin1String("E") && m_temInclusao) {
            m_tipoCargaDist = QStringLiteral("I");
            // Cleared along with the switch to "I", so an empty inclusion pass falls through to
            // fimDeRodada instead of queuing another one.
            m_temInclusao = false;
            m_dispCargaDist = kInicio;
            adicionar(Parametro_Atu(203), 203, QStringLiteral("<NULL>"), 3);
            return;
        }
        fimDeRodada();
        return;
    }
    adicionar(Parametro_Atu(204), 204, QStringLiteral("<NULL>"), 3);
}

// Common ending of a run, used after a failed query, an empty load and the last pass.
void GuaritaTasks::fimDeRodada()
{
    setAtualizacaoDSP(kStandBy);
    m_tmAtualizacaoDispositivo.stop();
    Liga_Desliga_aidWait(false, QStringLiteral("X"));
}

// Closes the rows of the credential sent in the previous step. It must run before m_ddeIds and
// m_resultadoRegistro are reset for the next credential, because both describe the previous one.
void GuaritaTasks::Atualiza_Distribuicao_Disp_Equip()
{
    // Takes the ids and leaves the member empty, so the same rows cannot be closed twice.
    const QList<qlonglong> ids = std::exchange(m_ddeIds, {});
    // A write the module refused (memory full, invalid frame) leaves its rows pending: the
    // module does not hold the credential. "Already exists" counts as done.
    if (m_tipoCargaDist == QLatin1String("I") && (m_resultadoRegistro == 0x01 || m_resultadoRegistro == 0xFE)) {
        alerta(QStringLiteral("jKjd61"),
               QStringLiteral("Dispositivo %1 recusado pelo Guarita (%2): distribuição pendente")
                   .arg(m_dispCargaDist,
                        m_resultadoRegistro == 0x01 ? QStringLiteral("Memória do Guarita cheia!")
                                                    : QStringLiteral("Frame de cadastro inválido!")));
        return;
    }
    // Exclusions arrive here whatever the result was. Inclusions arrive with any result other than
    // 0x01 and 0xFE, so 0x02 closes the rows as 0x00 does.
    m_dados.concluir(m_tipoCargaDist, ids);
}

// Sends one credential per call and returns. The module's answer makes respostaRegistro queue 204
// for the next one, so a long run advances answer by answer. The loop inside repeats only for
// credentials that are skipped.
void GuaritaTasks::Executando_Distribuicao(const QString &client)
{
    Liga_Desliga_aidWait(true, client);
    // At the first step of a pass nothing has been sent, so there is nothing to close.
    if (m_dispCargaDist != kInicio)
        Atualiza_Distribuicao_Disp_Equip();
    m_ddeIds.clear();
    // -1 is none of the module's result codes, so the result of the previous credential cannot be
    // taken for the next one's.
    m_resultadoRegistro = -1;
    while (true) {
        if (m_cargaPos >= m_carga.size()) {
            // Remembered here because m_tipoCargaDist changes to "I" a few lines below, while the
            // later choice still depends on which pass has just ended.
            const bool eraExclusao = m_tipoCargaDist == QLatin1String("E");
            // Back to the marker, otherwise the first step of the next pass would try to close
            // rows for the last credential of this one.
            m_dispCargaDist = kInicio;
            if (eraExclusao) {
                m_tipoCargaDist = QStringLiteral("I");
                adicionar(Parametro_Atu(204), 203, QStringLiteral("<NULL>"), 3);
            }
            emit registro(QStringLiteral("Fim da Atualização de Dispositivos"));
            // Runs after the last credential's flags were written, so its rows can be closed in
            // this same round.
            m_dados.fecharConcluidas();
            // With inclusions still to come the state stays "Em Curso....". After an inclusion
            // pass, or with nothing to include, the run ends.
            if (eraExclusao && m_temInclusao) {
                m_temInclusao = false;
                setAtualizacaoDSP(kEmCurso);
                Liga_Desliga_aidWait(false, QStringLiteral("X"));
            } else {
                fimDeRodada();
            }
            return;
        }
        // The rows of one credential, one per receiver.
        const GuaritaDados::LinhaDistribuicao primeira = m_carga.at(m_cargaPos);
        // Receivers without a row keep "0". Rows for receivers 2 and 5 fill flags[2] and flags[5],
        // leave the other six at "0" and put two ids in the list.
        QString flags[9];
        for (QString &f : flags)
            f = QStringLiteral("0");
        QList<qlonglong> ids;
        // Grouping works because distribuicao sorts by credential, which keeps its rows adjacent.
        // The position advances before a row is checked, so a rejected row cannot hold the loop in
        // place.
        while (m_cargaPos < m_carga.size() && m_carga.at(m_cargaPos).dispositivo == primeira.dispositivo) {
            const GuaritaDados::LinhaDistribuicao &l = m_carga.at(m_cargaPos++);
            if (l.receptor.isEmpty()) {
                // Logged and left pending; the rest of the run goes on.
                alerta(QStringLiteral("jhvDE#"), QStringLiteral("Falta inserir o código CAN do equipamento ") + l.equipamento);
                continue;
            }
            const int r = numeroReceptor(l.receptor);
            if (r == 0) {
                alerta(QStringLiteral("jHjRt0"), QStringLiteral("Erro montagem array ID_CODIGO_DDE = ") + QString::number(l.idDde));
                continue;
            }
            // Collected after both checks, so a row with a missing or invalid receiver is never
            // passed to concluir and remains pending.
            ids << l.idDde;
            flags[r] = l.emRota;
        }
        // A credential with no usable receiver, or of a kind without a record code, cannot be
        // sent. Its rows are not closed.
        if (ids.isEmpty() || !codigoDispositivoValido(primeira.tipo)) {
            if (!ids.isEmpty())
                alerta(QStringLiteral("jHjRt1"), QStringLiteral("Tipo de dispositivo sem código no Guarita: ")
                                                    + primeira.dispositivo);
            setAtualizacaoDSP(kStandBy);
            // No command went out, so no answer would start the next step; the loop has to move on
            // to the next credential itself.
            continue;
        }
        // Recorded before sending, because the next step reads both to close these rows.
        m_dispCargaDist = primeira.dispositivo;
        m_ddeIds = ids;
        TimeOutComando(true, m_iv.atualizacaoDispositivoSeg);
        setAtualizacaoDSP(kEmCurso);
        TimeOutAtuaDispositivos(true, m_iv.atualizacaoDispositivoSeg);
        if (m_tipoCargaDist == QLatin1String("I")) {
            // The name sent is the person's id, a hyphen and the person's name, so id 57 gives a
            // text beginning with "57-".
            Gravar_Dispositivo(QStringLiteral("INCLUIR"),
                               dadosRegistro(primeira, primeira.pessoa + QLatin1Char('-') + primeira.nome, rotas(flags)),
                               4300);
        } else {
            // The returned value can be ignored, because the kind was already checked above.
            Apagar_Dispositivo(primeira.dispositivo, primeira.tipo, 4300);
        }
        return;
    }
}

// Queues all the deletions at once instead of waiting for each answer. The number 4304 matches
// neither sequence in respostaRegistro, so the answers do not start a distribution or speed load
// step.
void GuaritaTasks::Gera_Thread_Limpa_Dispositivos(GuaritaDados::Intervalo intervalo)
{
    const QList<GuaritaDados::Remocao> lista = m_dados.remocoes(intervalo);
    for (const GuaritaDados::Remocao &r : lista)
        Apagar_Dispositivo(r.dispositivo, r.tipo, 4304);
}

// ---- Speed load ------------------------------------------------------------------------

bool GuaritaTasks::Carregar_Speed_Load(QString *erro)
{
    // The position goes back to the start even when the query fails. In that case the rows of an
    // earlier load stay in m_speed, because speedLoad clears the list after its query has
    // succeeded.
    m_speedPos = 0;
    return m_dados.speedLoad(&m_speed, erro);
}

// Starts sending the rows that Carregar_Speed_Load left in m_speed; with no rows loaded it ends at
// once with "Fim de Atualização!". The answers continue the load while m_tipoAtualizacao is
// "SPEED", which is not set here.
bool GuaritaTasks::Iniciar_Speed_Load(const QString &tipoAtualizacao)
{
    if (tipoAtualizacao.isEmpty())
        return false;
    m_speedTipo = tipoAtualizacao;
    m_speedPos = 0;
    Carregando_Dispositivos_Speed_Load();
    return true;
}

// Sends the next credential and returns; respostaRegistro calls it again after each write answer.
// The end of the list sets the update type back to "NORMAL", which stops later answers from
// calling it.
void GuaritaTasks::Carregando_Dispositivos_Speed_Load()
{
    while (true) {
        if (m_speedPos >= m_speed.size()) {
            emit registro(QStringLiteral("Fim de Atualização!"));
            gravar(QStringLiteral("mens32"), QStringLiteral("Fim de Atualização!"), false, false);
            m_tipoAtualizacao = QStringLiteral("NORMAL");
            Cancelar_TimeOut_Guarita();
            return;
        }
        // Copied before the inner loop moves m_speedPos, since the record sent below is built from
        // the group's first row.
        const GuaritaDados::LinhaSpeed l = m_speed.at(m_speedPos);
        QString flags[9];
        for (QString &f : flags)
            f = QStringLiteral("0");
        // Every receiver whose type accepts the credential's type; routes are not asked.
        while (m_speedPos < m_speed.size() && m_speed.at(m_speedPos).pessoa == l.pessoa
               && m_speed.at(m_speedPos).dispositivo == l.dispositivo) {
            // A receiver outside 1 to 8 gives 0 and is passed over, while the credential still
            // goes out with its other receivers.
            if (const int r = numeroReceptor(m_speed.at(m_speedPos).receptor))
                flags[r] = QStringLiteral("1");
            ++m_speedPos;
        }
        if (!codigoDispositivoValido(l.tipo)) {
            emit registro(QStringLiteral("Tipo de dispositivo sem código no Guarita: ") + l.dispositivo);
            // Nothing was sent and no answer will come, so the loop goes straight to the next
            // credential.
            continue;
        }
        // Unlike the distribution, the person's id is cut to 18 characters and separated from the
        // name by a space.
        Gravar_Dispositivo(m_speedTipo, dadosRegistro(l, l.pessoa.left(18) + QLatin1Char(' ') + l.nome, rotas(flags)),
                           4301);
        return;
    }
}

// ---- Labels --------------------------------------------------------------------------

void GuaritaTasks::Enviar_Labels_Guarita(const QString &client)
{
    QStringList l;
    if (!m_dados.labels(&l))
        return;
    // The count must match exactly, so a longer list is refused too. A label's number is its
    // position in the list, and a missing entry would shift all those after it.
    if (l.size() != kQtdLabels) {
        gravar(QStringLiteral("POIJH1"),
               QStringLiteral("A quantidade de Labels é inferior a 64, verifique os label cadastrados!"), true);
        return;
    }
    // The filler at index 0 makes the list index equal to the label number, which starts at 1.
    m_labels = QStringList{QStringLiteral("INICIO")} + l;
    m_clientLabels = client;
    // Enviando_Labels_Guarita increments before it reads, so 0 makes label 1 the first one sent.
    m_contaLabel = 0;
    Enviando_Labels_Guarita();
    Liga_Desliga_aidWait(true, client);
}

// Sends one label per call. The answer to command "15" in tratarQuadro2 starts m_tmEnviaLabels for
// the next one, so the pause set here separates consecutive labels.
void GuaritaTasks::Enviando_Labels_Guarita()
{
    m_tmEnviaLabels.setInterval(m_iv.pausaLabelsMs);
    const int n = ++m_contaLabel;
    // The filler makes the list one longer than the label count, so the last label is still sent
    // and the call after it does nothing.
    if (n >= m_labels.size())
        return;
    emit registro(QStringLiteral("Enviando Labels %1!").arg(n));
    adicionar(comandoGravarLabel(n, m_labels.at(n)), 15, cm_Wait, 6);
}

// Asks for the label numbered m_qtRecLabel. labelRecebido raises that counter with each answer, so
// the next request asks for the following label.
void GuaritaTasks::Recebendo_Labels_Guarita()
{
    m_tmRecebeLabels.setInterval(m_iv.pausaLabelsMs);
    adicionar(comandoLerLabel(m_qtRecLabel), 16, cm_Wait, 3);
}

void GuaritaTasks::labelRecebido(const Bytes &b)
{
    QString label;
    // The text is eight characters long, in bytes 3 to 10; tratarQuadro2 has already checked that
    // the frame has 11 bytes.
    for (int k = 3; k <= 10; ++k)
        label += QChar(b.v(k));
    ++m_qtRecLabel;
    ++m_blocoLabel;
    // The counter already points at the next label here, so it passes kQtdLabels when the last one
    // has arrived.
    const bool ultimo = m_qtRecLabel > kQtdLabels;
    // The twentieth label of a block triggers the sending but is added afterwards, so it opens the
    // next part. Starting from label 1 with an empty block, the first part holds labels 1 to 19
    // and the second 20 to 39.
    if (m_blocoLabel == 20 || ultimo) {
        const int parte = ++m_parteLabel;
        emit registro(QStringLiteral("Labels parte %1 carregado com sucesso!").arg(parte));
        // The last label has to be added before the text is built, because this path returns
        // before the general append below.
        if (ultimo)
            m_itensLabel << itemLabel(label);
        const QString texto = parteLabels(m_itensLabel);
        emit ultimo0001(texto);
        // The part goes to the station that asked for the labels.
        adicionar(Json_0012(m_clientLabels, texto, QString::number(parte)), 206, QStringLiteral("<NULL>"), 3);
        Liga_Desliga_aidWait(true, QStringLiteral("X"));
        m_itensLabel.clear();
        m_blocoLabel = 0;
        if (ultimo) {
            emit registro(QStringLiteral("Todos os Labels foram enviados com sucesso!"));
            Avisar_Client_Execucao_0098(QStringLiteral("Labels do Módulo Guarita enviados com sucesso!"),
                                        QStringLiteral("0009"), QStringLiteral("0"), m_clientLabels);
            Liga_Desliga_aidWait(false, QStringLiteral("X"));
            TimeOutComando(false, 1);
            Ativa_Thread(QStringLiteral("16"));
            return;
        }
    }
    m_itensLabel << itemLabel(label);
    m_tmRecebeLabels.start();
    m_tmTimeOut.stop();
    Ativa_Thread(QStringLiteral("16"));
}

// ---- Device list ---------------------------------------------------------------------

void GuaritaTasks::limparLista()
{
    // Row 0 is always the title row; devices start at row 1.
    m_lista = {Json_0027_Titulos()};
    m_paraProgress = false;
    emit listaMudou();
}

// Starts a full reading by asking for the number of devices. The answer to "07" sizes the list and
// requests the first block, and each block then requests the next through fimDeLote. An empty
// clientBarramento means the rows are shown here and not sent to another station.
void GuaritaTasks::Ler_Dispositivos_Progressivo(const QString &clientBarramento)
{
    m_clientLista = clientBarramento;
    m_stgCount = 0;
    m_paraProgress = false;
    Liga_Desliga_aidWait(true, QStringLiteral("X"));
    // m_contaProgress counts the records read and m_stgCount the rows kept after the filters. Both
    // start at 0, but only the first one decides when the reading ends.
    m_contaProgress = 0;
    adicionar(QStringLiteral("0007"), 7, cm_Wait, 3);
}

void GuaritaTasks::Ler_Dispositivos_Progress()
{
    // The request is the same for each block and carries no position.
    adicionar(QStringLiteral("0045"), 46, cm_Wait, 3);
}

// Decodes one record, applies the operator's filters and stores it as the next row. Returns false
// when the record cannot be decoded or is filtered out; m_stgCount then stays unchanged, so the
// list has no gaps.
bool GuaritaTasks::Carrega_Dispositivo(const QByteArray &registro, QList<QStringList> *lote)
{
    const auto r = decodificarRegistro(registro);
    if (!r)
        return false;
    // An empty filter accepts everything. Type, code, Wiegand and unit must match exactly, while
    // the name may match in part and without regard to case.
    const Filtros &f = filtros;
    if ((!f.tipo.isEmpty() && f.tipo != r->tipoNome) || (!f.hexa.isEmpty() && f.hexa != r->codigo)
        || (!f.wiegand.isEmpty() && f.wiegand != r->wiegand)
        || (!f.nome.isEmpty() && !r->nome.toUpper().contains(f.nome.toUpper()))
        || (!f.unidade.isEmpty() && f.unidade != r->unidade))
        return false;
    // Type 6 is looked up by its code and the others by the Wiegand number, the same choice
    // Excluir_Disp makes. The lookup comes after the other filters, which spares the database
    // queries for rows already rejected.
    const GuaritaDados::Dono dono = m_dados.dono(r->tipo == 6 ? r->codigo : r->wiegand);
    if (f.orfaos && dono.achado)
        return false;
    QStringList linha(16);
    linha[0] = QString::number(m_stgCount + 1);
    linha[1] = r->tipoNome;
    linha[2] = r->codigo;
    linha[3] = r->wiegand;
    linha[4] = r->nome;
    linha[5] = r->unidade;
    linha[6] = r->bloco;
    linha[7] = dono.achado ? dono.nome : QStringLiteral("Pessoa não Localizada");
    linha[8] = dono.achado ? dono.status : QString();
    linha[9] = r->receptores;
    linha[10] = r->contador;
    linha[11] = r->ultAcionamento;
    linha[12] = r->bateria;
    linha[14] = m_dados.Retorna_Fabricante_Veic_Velmor(r->fabricante).texto;
    // Without a vehicle the plate and colour columns stay empty, although the manufacturer column
    // is filled above.
    if (!r->semVeiculo) {
        linha[15] = m_dados.Retorna_Cor_Veic_Velmor(r->cor).texto;
        linha[13] = r->placa;
    }
    // From here m_stgCount is the index of the new row, since the titles occupy row 0.
    ++m_stgCount;
    while (m_lista.size() <= m_stgCount)
        m_lista.append(QStringList(16));
    m_lista[m_stgCount] = linha;
    // The batch for the other station omits the row number, so it has 15 of the 16 columns.
    lote->append(linha.mid(1));
    return true;
}

void GuaritaTasks::fimDeLote(const QList<QStringList> &lote)
{
    // Compares records read, not rows kept, so the reading also ends when the filters reject
    // everything.
    const bool fim = m_contaProgress >= m_qtdDisp;
    if (!m_clientLista.isEmpty() && enviarBarramento)
        enviarBarramento(Json_0027(m_clientLista, fim ? QStringLiteral("S") : QStringLiteral("N"),
                                   QString::number(m_stgCount + 1), lote));
    if (fim) {
        // The rows the filters dropped are not shown.
        while (m_lista.size() > m_stgCount + 1)
            m_lista.removeLast();
        TimeOutProcesso(false, 0);
        Liga_Desliga_aidWait(false, QStringLiteral("X"));
        emit registro(QStringLiteral("Leitura finalizada!"));
        m_clientLista.clear();
        Cancelar_TimeOut_Guarita();
    } else {
        if (!m_ocupado)
            Liga_Desliga_aidWait(true, QStringLiteral("X"));
        // Renews the limit for the whole reading while records keep arriving. A block of 26 passes
        // the threshold at once; answers with a single record renew it at the fourth.
        if (m_contProcess > 3) {
            TimeOutProcesso(true, m_iv.processoSeg);
            m_contProcess = 0;
        }
        Ler_Dispositivos_Progress();
    }
    emit listaMudou();
}

// Sorts the port 2 frames by command and exact length; a frame with any other combination is
// ignored.
void GuaritaTasks::tratarQuadro2(const QByteArray &bytes)
{
    const Bytes b(bytes);
    const QString cmd = b.B(2);
    const int n = b.size();
    // Port-2 frames are taken while a credential write is outstanding: they answer reads
    // of this port, which would otherwise stall until their time-out.
    if (cmd == QLatin1String("07") && n == 5) {
        TimeOutComando(false, 1);
        // The count comes as two bytes, high byte first: 0x01 and 0x2C give 300.
        m_qtdDisp = (int(b.v(3)) << 8) | b.v(4);
        emit registro(QStringLiteral("Quantidade de Dispositivos = %1").arg(m_qtdDisp));
        m_lista = {Json_0027_Titulos()};
        for (int i = 0; i < m_qtdDisp; ++i)
            m_lista.append(QStringList(16));
        Ativa_Thread(QStringLiteral("07"));
        if (m_qtdDisp > 0) {
            Ler_Dispositivos_Progress();
            m_contProcess = 0;
            TimeOutProcesso(true, m_iv.processoSeg);
            emit listaMudou();
        } else {
            // With no devices, zero read already equals zero expected, so this goes directly to
            // the end of the reading and sends an empty final batch.
            fimDeLote({});
        }
    } else if ((cmd == QLatin1String("45") && n == 1017) || (cmd == QLatin1String("46") && n == 42)) {
        m_tmTimeOut.stop();
        QList<QStringList> lote;
        // Records of 39 bytes start at offset 2: 2 + 26 x 39 + 1 = 1017 for a block, and 2 + 39 +
        // 1 = 42 for a single record.
        const int registros = cmd == QLatin1String("45") ? 26 : 1;
        // The limit stops at the announced count, so the unused places of the last block are not
        // decoded. With 30 devices the first block gives 26 records and the second 4.
        for (int i = 0; i < registros && m_contaProgress < m_qtdDisp; ++i) {
            ++m_contProcess;
            Carrega_Dispositivo(bytes.mid(2 + 39 * i, 39), &lote);
            // Counted even when the record was rejected, otherwise the reading would never reach
            // its end.
            ++m_contaProgress;
        }
        Ativa_Thread(QStringLiteral("45"));
        fimDeLote(lote);
    } else if (cmd == QLatin1String("15") && n == 3) {
        // m_contaLabel is the number of the label just confirmed; below the total, the timer sends
        // the next one after the pause.
        if (m_contaLabel < kQtdLabels) {
            m_tmEnviaLabels.start();
            TimeOutComando(false, 1);
        } else {
            TimeOutComando(false, 1);
            Liga_Desliga_aidWait(false, QStringLiteral("X"));
            Avisar_Client_Execucao_0098(QStringLiteral("Labels do Módulo Guarita atualizados com sucesso!"),
                                        QStringLiteral("0009"), QStringLiteral("0"), m_clientLabels);
        }
        Ativa_Thread(cmd);
    } else if (cmd == QLatin1String("16") && n == 11) {
        labelRecebido(b);
    }
}

bool GuaritaTasks::senhaExclusaoValida(const QString &senha) const
{
    // The typed text is raised to upper case and the stored value is compared as it is, so the
    // setting has to be kept in capitals.
    return senha.toUpper() == installSetting(Instalacao::SenhaExclusaoGuarita, QStringLiteral("K738205"));
}

// Queues the deletion of one listed device from the module. Ok means the command was queued; the
// row is marked "EXCLUIDO" later, when respostaRegistro receives the confirmation.
GuaritaTasks::Exclusao GuaritaTasks::Excluir_Disp(int linha, const QString &senha, bool *primeira)
{
    if (primeira)
        *primeira = false;
    if (!senhaExclusaoValida(senha))
        return Exclusao::SenhaInvalida;
    if (m_ocupado) {
        gravar(QStringLiteral("mens32"), QStringLiteral("Processamento em execução, Aguarde!"), false, false);
        return Exclusao::Ocupado;
    }
    // Row 0 is the title row and cannot be deleted.
    if (linha < 1 || linha >= m_lista.size())
        return Exclusao::TipoSemCodigo;
    const QStringList &l = m_lista.at(linha);
    if (l.value(1) == QLatin1String("EXCLUIDO")) {
        gravar(QStringLiteral("mens32"), QStringLiteral("Registro foi excluído apenas do Guarita!"), false, false);
        return Exclusao::JaExcluido;
    }
    const QString tipo = Retorna_Codigo_Dispositivo(l.value(1).toUpper());
    // Type 6 is identified by the code in column 2, the others by the Wiegand number in column 3.
    const QString codigo = tipo == QLatin1String("6") ? l.value(2) : l.value(3);
    if (!Apagar_Dispositivo(codigo, tipo, 4301))
        return Exclusao::TipoSemCodigo;
    // Set only once the command is queued, so a refused deletion leaves no row waiting to be
    // marked.
    m_rowExclusao = linha;
    // Reported once during the life of the object, whichever row is deleted first.
    if (primeira && !m_avisou) {
        *primeira = true;
        m_avisou = true;
    }
    return Exclusao::Ok;
}

// Writes the list as shown, titles included, and returns the file's path. An empty string means
// that the file could not be opened or was not written completely.
QString GuaritaTasks::Gerar_CSV()
{
    const QString caminho = installPath(QStringLiteral("Temp/output.csv"));
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile::remove(caminho);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding of accented text.
    QByteArray saida("\xEF\xBB\xBF");
    for (int i = 0; i < m_lista.size(); ++i) {
        QStringList celulas = m_lista.at(i);
        // The Wiegand column gets an apostrophe and is padded to eight digits, so 12345 becomes
        // '00012345. A value that is not a number becomes '00000000. The change is made on a copy
        // and does not reach m_lista.
        if (i > 0 && celulas.size() > 3)
            celulas[3] = QStringLiteral("'%1").arg(celulas.at(3).toInt(), 8, 10, QLatin1Char('0'));
        saida += celulas.join(QLatin1Char(';')).toUtf8() + "\r\n";
    }
    if (f.write(saida) != saida.size())
        return QString();
    return caminho;
}

} // namespace velmor::guarita

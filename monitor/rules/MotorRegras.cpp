#include "MotorRegras.h"

#include "Conversions.h"
#include "Db.h"
#include "GravaLog.h"
#include "Json.h"
#include "Validacao.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

namespace velmor::regras {

namespace {

const QString OK = QStringLiteral("OK");
const QString ATIVO = QStringLiteral("ATIVO");
const QString S = QStringLiteral("S");
const QString N = QStringLiteral("N");

// A visitor's passage names the card's code as its credential, in an integer column: a
// code that is no such number is written as 0, so the passage itself is not lost.
QString credencialDaVisita(const QString &codigo)
{
    bool ok = false;
    const qlonglong n = codigo.toLongLong(&ok);
    return ok && n >= 0 && n <= 2147483647 ? QString::number(n) : QStringLiteral("0");
}

QString pega(const QString &mensagem, const char *chave)
{
    return Pega_Execucao(kProgramaRegras, mensagem, QLatin1String(chave));
}

} // namespace

MotorRegras::MotorRegras(const QSqlDatabase &db, TdmValidacoes &validacoes)
    : m_dados(db), m_val(validacoes)
{
}

MotorRegras::~MotorRegras() = default;

QList<Saida> MotorRegras::tomarSaidas()
{
    QList<Saida> s;
    s.swap(m_saidas);
    return s;
}

void MotorRegras::log(const QString &local, const QString &mensagem, const QString &exibe, const QString &doisMinutos)
{
    if (!auxGAL)
        return;
    Grava_Log(kProgramaRegras, cm_S_Alerta_verm, local, cm_G_Modo_Arq_A_F, cm_S_GravaLog, exibe, doisMinutos, mensagem,
              cm_N_envia_email, AppLog::habMensagens());
}

void MotorRegras::logSql(const QString &local, const QString &sql, const QString &doisMinutos)
{
    log(local, QStringLiteral("Erro Sql ") + sql, cm_S_Exibe_Mens, doisMinutos);
}

void MotorRegras::listaLogs(const QString &texto)
{
    if (m_listaLogs)
        m_listaLogs(texto);
}

void MotorRegras::enviar(const QString &texto, int codigo)
{
    m_saidas.append(Saida{texto, codigo});
}

bool MotorRegras::temBravas()
{
    return m_temBravas ? m_temBravas() : m_dados.temBravas();
}

// ==== On-line request "0001" ==============================================================

void MotorRegras::Validando_Evento_OnLine(const QString &mensagem)
{
    const EventoLido ev = lerEvento(mensagem);
    if (!aceitar(ev, mensagem))
        return;
    Evento0001 e;
    e.evento = ev["evento"];
    e.id_pessoa = ev["id_pessoa"];
    e.id_equip = ev["id_equip"];
    e.serial = ev["serial"];
    e.data = ev["data"];
    e.hora = ev["hora"];
    e.rele = ev["rele"];
    e.id_evento = ev["id_evento"];
    e.pre_critica = ev["pre_critica"];
    e.rele_eqp_troca = ev["rele_eqp_troca"];
    e.id_dispositivo = ev["id_dispositivo"];
    e.id_equip_origem = ev["id_equip_origem"];
    // The reader chooses column names: a booking on an origin needs the origin's reader.
    if (!e.id_equip_origem.isEmpty() && !leitorValido(e.rele_eqp_troca)) {
        log(QStringLiteral("RgLe01"), QStringLiteral("Leitor inválido Json0001 --> ") + resumoMensagem(mensagem));
        recusar(kEventoInvalido, ev);
        return;
    }
    const QString dataHora = e.data + QLatin1Char(' ') + e.hora;

    if (e.pre_critica == u"PD") {
        Enviar_Criticas_Excessoes(QStringLiteral("PD"), e.id_equip, e.id_pessoa, e.serial, e.rele,
                                  QStringLiteral("ON"), dataHora);
        return;
    }
    // The credential's vehicle is read with the person's row on the person path, on its own
    // on the visitor path; a code typed on the keypad has none.
    bool comVeiculo = false;
    bool porTeclado = false;
    if (e.pre_critica == u"TC") {
        const QString visitante = Ler_VISITANTE_Teclado_RG(e.serial);
        if (visitante.isEmpty()) {
            Enviar_Criticas_Excessoes(QStringLiteral("DD"), e.id_equip, e.id_pessoa, e.serial, e.rele,
                                      QStringLiteral("ON"), dataHora);
            return;
        }
        e.id_pessoa = visitante;
        e.pre_critica = OK;
        porTeclado = true;
    } else {
        if (e.id_pessoa.isEmpty()) {
            Enviar_Criticas_Excessoes(QStringLiteral("DD"), e.id_equip, e.id_pessoa, e.serial, e.rele,
                                      QStringLiteral("ON"), dataHora);
            return;
        }
        comVeiculo = true;
    }
    bool numero = false;
    const qlonglong id = e.id_pessoa.toLongLong(&numero);
    if (!numero) {
        log(QStringLiteral("RgId01"), QStringLiteral("ID Pessoa inválido Json0001 --> ") + resumoMensagem(mensagem));
        return;
    }
    if (id < 50000 && e.id_pessoa != u"0")
        pessoaOnLine(e, comVeiculo);
    else
        visitanteOnLine(e, comVeiculo ? Lendo_Dispositivo_Pessoa_Veiculo(e.serial) : Veiculo(), porTeclado);
}

void MotorRegras::pessoaOnLine(const Evento0001 &e, bool comVeiculo)
{
    // One statement reads the person's row, the credential's vehicle and the schedule windows.
    RegrasDados::Complemento comp;
    const Leitura l = m_dados.linhaPessoaOnLine(e.id_pessoa, e.id_equip, e.id_dispositivo, e.rele, e.serial,
                                                diaDaSemana(e.data), e.hora, comp);
    if (l.falhou()) {
        // What the vehicle's read and the row's read logged when each failed on its own.
        if (comVeiculo && !l.sql.isEmpty())
            logSql(QStringLiteral("fREWr5"), l.sql);
        logSql(QStringLiteral("FIYhq5"), l.sql);
        return;
    }
    if (!l.unica()) {
        excecaoPessoaSemLinha(e);
        return;
    }
    const Linha &r = l.linha;
    const Veiculo vei = comVeiculo && !comp.veiculo.vazia() ? veiculoDaLinha(comp.veiculo) : Veiculo();
    listaLogs(QStringLiteral("Validando On Line Tipo pessoa P ") + r["NM_PESSOA"]);
    m_janelasLidas = comp.janelas;
    const QString critica = Validando_Evento_On_line_Pessoa(e, r);
    m_janelasLidas.reset();
    cauda(e, r, critica, vei, QStringLiteral("P"), QStringLiteral("0"));
}

// Why no decision row came back, as the exception the guard sees. An active person whose
// credential names one row but whose unit, group, route, credential (type) or equipment is
// inactive gets "DC" too, so the event is still recorded and shown.
void MotorRegras::excecaoPessoaSemLinha(const Evento0001 &e)
{
    const QString dataHora = e.data + QLatin1Char(' ') + e.hora;
    auto excecao = [&](const char *codigo) {
        Enviar_Criticas_Excessoes(QLatin1String(codigo), e.id_equip, e.id_pessoa, e.serial, e.rele,
                                  QStringLiteral("ON"), dataHora);
    };
    const Leitura pes = m_dados.pessoaPorId(e.id_pessoa);
    if (pes.falhou())
        logSql(QStringLiteral("leiPES"), pes.sql);
    if (pes.linhas <= 0) {
        log(QStringLiteral("NPCPED"), QStringLiteral("Atenção! nenhuma pessoa cadastrada para esse dispositivo ")
                                          + e.serial + QStringLiteral(".") + pes.sql);
        excecao("DS");
        return;
    }
    if (pes.todas.first()["CD_STATUS_PES"] == u"INATIVO") {
        log(QStringLiteral("PIna7V"),
            QStringLiteral("Atenção! nenhuma pessoa cadastrada para esse dispositivo ") + e.serial + QStringLiteral("."));
        excecao("PC");
        return;
    }
    const Leitura dsp = m_dados.dispositivoPorId(e.id_dispositivo);
    if (dsp.falhou())
        logSql(QStringLiteral("leiDSP"), dsp.sql);
    log(dsp.unica() ? QStringLiteral("ErrLnk") : QStringLiteral("ErrGen"),
        QStringLiteral("Atenção! Dispositivo ") + e.serial + QStringLiteral(" desconhecido de acesso pessoa."));
    excecao("DC");
}

// ---- The person checks, in the order the decision takes them ----

QString MotorRegras::regraCancelamento(const Evento0001 &e)
{
    return e.evento == u"CL" ? QStringLiteral("CL") : QString();
}

QString MotorRegras::regraPanicoEvento(const Evento0001 &e, const Linha &r)
{
    if (e.evento != u"PI")
        return {};
    Gerar_Registro_Panico_Monitor(r["ID_CODIGO_PV"], e.id_equip, e.rele, e.data, e.hora);
    return QStringLiteral("PI");
}

QString MotorRegras::regraPosicaoPanico(const Linha &r)
{
    return r["IC_PANICO_EQP"] == S && r["IC_ACEITA_PANICO_DPT"] == S ? QStringLiteral("PI") : QString();
}

QString MotorRegras::regraRota(const Linha &r)
{
    return r["ID_CODIGO_EQR"].isEmpty() ? QStringLiteral("FR") : QString();
}

QString MotorRegras::regraSituacao(const Linha &r)
{
    return r["CD_STATUS"] != ATIVO ? QStringLiteral("PN") : QString();
}

QString MotorRegras::regraHorario(const Evento0001 &e, const Linha &r)
{
    const bool dentro = m_janelasLidas
        ? dentroDoHorario(e.data, r["IC_HORARIO_LIVRE_EQP"], e.hora,
                          [this](int, const QTime &) { return *m_janelasLidas; })
        : Valida_Horario(r["ID_CODIGO_GRH"], e.data, r["IC_HORARIO_LIVRE_EQP"], e.id_equip, e.hora);
    return dentro ? QString() : QStringLiteral("FH");
}

QString MotorRegras::regraVagas(const Evento0001 &e, const Linha &r, bool &repetida)
{
    Vaga v;
    v.vagas = r["QT_VAGAS_UNI"].toInt();
    v.ocupadas = r["QT_VAGAS_OCUPADA_UNI"].toInt();
    v.controlaES = r.flag("IC_CONTROLA_ES_EQP");
    v.idDispositivo = e.id_dispositivo;
    v.idUnidade = r["ID_CODIGO_UNI"];
    v.idPessoa = e.id_pessoa;
    v.ultimoSentido = r["IC_ULT_SENTIDO_VAGA_DSP"];
    v.sentido = r["TP_ACESSO_ES_EQP"];
    v.ultimoEquipamento = QString::number(r["ID_CODIGO_EQP_DSP"].toInt());
    v.equipamento = QString::number(e.id_equip.toInt());
    const QString resposta = Validar_Controle_Vagas(v, e.pre_critica == OK);
    if (resposta == u"NOK")
        return QStringLiteral("LV");
    if (resposta == u"PV")
        return QStringLiteral("PV");
    if (resposta == u"REP")
        repetida = true;
    return {};
}

QString MotorRegras::regraAntiPassback(const Evento0001 &e, const Linha &r)
{
    const bool aplica = (r.flag("IC_CATRACA_EQT") == N || !e.id_equip_origem.isEmpty())
                        && r.flag("IC_CONTROLA_ES_EQP") == S && r.flag("IC_ACESSO_LIVRE_EQP") == N;
    if (!aplica)
        return {};
    const QString nivel = r["CD_NIVEL_ACES_EQP"];
    QString ultimo;
    if (nivel == u"1")
        ultimo = r["IC_NIVEL_ACES1_PES"];
    else if (nivel == u"2")
        ultimo = r["IC_NIVEL_ACES2_PES"];
    else if (nivel == u"3")
        ultimo = r["IC_NIVEL_ACES3_PES"];
    else
        return {};
    return ultimo == r["TP_ACESSO_ES_EQP"] ? QStringLiteral("PB") : QString();
}

QString MotorRegras::Validando_Evento_On_line_Pessoa(const Evento0001 &e, const Linha &r)
{
    QString resultado = OK;
    bool repetida = false;
    QString fim = regraCancelamento(e);
    if (fim.isEmpty())
        fim = regraPanicoEvento(e, r);
    if (fim.isEmpty())
        fim = regraPosicaoPanico(r);
    if (fim.isEmpty())
        fim = regraRota(r);
    if (fim.isEmpty())
        fim = regraSituacao(r);
    if (fim.isEmpty())
        fim = regraHorario(e, r);
    if (fim.isEmpty()) {
        if (r.flag("IC_CONTROLE_VAGA_EQP") == S)
            fim = regraVagas(e, r, repetida);
        else
            fim = regraAntiPassback(e, r);
    }
    // Last direction at the equipment's level; turnstiles store it when they report the turn.
    bool guardaSentido = false;
    if (!fim.isEmpty()) {
        resultado = fim;
    } else if (!repetida) {
        // The driver's own critique replaces a grant.
        if (e.pre_critica != OK)
            resultado = e.pre_critica;
        guardaSentido = r.flag("IC_CONTROLA_ES_EQP") == S && resultado == OK && r.flag("IC_CATRACA_EQT") == N
                        && r.flag("IC_CONTROLE_VAGA_EQP") == N;
    }
    const bool origem = !e.id_equip_origem.isEmpty();
    const bool gravada = gravar(e.id_pessoa, e.id_dispositivo, origem ? e.id_equip_origem : e.id_equip,
                                QStringLiteral("P"), resultado, origem ? e.rele_eqp_troca : e.rele,
                                r["TP_ACESSO_ES_EQP"], QStringLiteral("ON"), e.id_evento,
                                e.data + QLatin1Char(' ') + e.hora, r.flag("IC_CONTROLE_VAGA_EQP"));
    // A passage that was not written was not granted: the person did not move.
    if (guardaSentido && gravada)
        m_val.Validacao_Atualiza_Pessoa(e.id_pessoa, r["CD_NIVEL_ACES_EQP"], r["TP_ACESSO_ES_EQP"]);
    return resultado;
}

void MotorRegras::cauda(const Evento0001 &e, const Linha &r, const QString &critica, const Veiculo &vei,
                        const QString &tipo, const QString &foto)
{
    const QString final = criticaFinal(e.pre_critica != OK ? e.pre_critica : critica);
    const Rec_Critica c = carregarCritica(final);
    const QString dir = r["TP_ACESSO_ES_EQP"];
    Exibir_Evento_Monitor({final, c.auxCritica, c.auxCorCritica, r["ID_CODIGO_EQP"], r["ID_CODIGO_EQT_EQP"], e.rele,
                           r["CD_STATUS"], r["NM_PESSOA"], ESA2Str(dir), dir, r["DS_EQUIPAMENTO_EQP"],
                           r["DS_POSICAO_EQP"], e.hora, r["ID_CODIGO_UNI"], r["CD_UNIDADE1_UNI"], r["CD_UNIDADE2_UNI"],
                           r["CD_UNIDADE3_UNI"], tipo, MV2Str(tipo), vei.placa, vei.fabricante, vei.modelo, vei.cor,
                           vei.vaga, r["ID_CODIGO_PV"], foto, e.serial, e.id_equip_origem, QStringLiteral("ON"),
                           r["IC_CATRACA_INVERT_EQP"],
                           tipo == u"P" ? r["IC_RELE_SECUNDARIO_EQP"] : N});
}

Veiculo MotorRegras::Lendo_Dispositivo_Pessoa_Veiculo(const QString &codigo)
{
    const Leitura l = m_dados.veiculoDoDispositivo(codigo);
    if (l.falhou()) {
        logSql(QStringLiteral("fREWr5"), l.sql);
        return {};
    }
    // The vehicle counts only when exactly one active credential has the code and exactly one
    // active vehicle is linked to it; credential and vehicle are read in one statement.
    if (!l.unica() || l.linha["QT_DSP"] != u"1" || l.linha["QT_VEI"] != u"1")
        return {};
    return veiculoDaLinha(l.linha);
}

Veiculo MotorRegras::veiculoDaLinha(const Linha &r)
{
    Veiculo v;
    v.id = r["ID_CODIGO_VEI"];
    v.placa = r["CD_PLACA_VEI"];
    v.fabricante = r["DS_FABRICANTE_FBV"];
    v.modelo = r["DS_MODELO_MDV"];
    v.cor = r["DS_COR_COR"];
    v.vaga = r["DS_VAGA_VEI"];
    return v;
}

// ==== Visitors ============================================================================

QString MotorRegras::Ler_VISITANTE_Teclado_RG(const QString &teclado)
{
    const QString documento = teclado.mid(2, 8);
    const Leitura l = m_dados.ler(QStringLiteral("SELECT ID_CODIGO_VIS FROM VISITANTE WHERE CD_DOCUMENTO_VIS = ? "
                                                 "AND CD_STATUS_VIS = 'ATIVO'"),
                                  {Db::text(documento)});
    if (l.falhou()) {
        logSql(QStringLiteral("FjUWZ5"), l.sql);
        return {};
    }
    return l.unica() ? l.linha["ID_CODIGO_VIS"] : QString();
}

void MotorRegras::visitanteOnLine(const Evento0001 &e, const Veiculo &vei, bool porTeclado)
{
    const QString dataHora = e.data + QLatin1Char(' ') + e.hora;
    if (e.pre_critica == u"DD") {
        Enviar_Criticas_Excessoes(QStringLiteral("DD"), e.id_equip, e.id_pessoa, e.serial, e.rele,
                                  QStringLiteral("ON"), dataHora);
        return;
    }
    const Leitura l = m_dados.linhaVisitante(e.id_pessoa, e.id_equip, e.rele, RegrasDados::Estrada::OnLine0001);
    if (l.falhou()) {
        logSql(QStringLiteral("FjUWZ5"), l.sql);
        return;
    }
    if (!l.unica()) {
        Enviar_Criticas_Excessoes(QStringLiteral("DD"), e.id_equip, e.id_pessoa, e.serial, e.rele,
                                  QStringLiteral("ON"), dataHora);
        return;
    }
    const Linha &r = l.linha;
    ChecagemVisitante c;
    c.onLine = QStringLiteral("ON");
    c.idEvento = e.id_evento;
    c.carimbo = dataHora;
    c.data = e.data;
    c.hora = e.hora;
    c.rele = e.rele;
    c.codigoCartao = e.serial;
    const QString critica = Validando_Visitante_On_line(r, c);
    cauda(e, r, critica, porTeclado ? Veiculo() : vei, QStringLiteral("V"), r["ID_CODIGO_FOTO_VIS"]);
}

void MotorRegras::Validar_Visitante(const QString &mensagem)
{
    const EventoLido ev = lerEvento(mensagem);
    if (!aceitar(ev, mensagem))
        return;
    const QString cod_disp = ev["cod_disp"], id_visita = ev["id_visita"], id_equip = ev["id_equip"], rele = ev["rele"],
                  ic_eqp_on_line = ev["ic_eqp_on_line"], dataevento = ev["dataevento"],
                  horaevento = ev["horaevento"];
    const Leitura l = m_dados.linhaVisitante(id_visita, id_equip, rele, RegrasDados::Estrada::Cartao0017);
    listaLogs(l.unica() ? l.linha["NM_VISITANTE_VIS"] : QString());
    if (l.falhou()) {
        logSql(QStringLiteral("VIS&W5"), l.sql);
        return;
    }
    if (!l.unica()) {
        Enviar_Criticas_Excessoes(QStringLiteral("SV"), id_equip, id_visita, cod_disp, rele, QStringLiteral("ON"),
                                  dataevento + QLatin1Char(' ') + horaevento);
        return;
    }
    const Linha &r = l.linha;
    const QDateTime agora = QDateTime::currentDateTime();
    ChecagemVisitante c;
    c.onLine = ic_eqp_on_line;
    c.carimbo = agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    c.data = dataevento;
    c.hora = horaevento;
    c.rele = rele;
    c.codigoCartao = cod_disp;
    const QString critica = criticaFinal(Validando_Visitante_On_line(r, c));
    const Rec_Critica cr = carregarCritica(critica);
    const QString dir = r["TP_ACESSO_ES_EQP"];
    Exibir_Evento_Monitor({critica, cr.auxCritica, cr.auxCorCritica, r["ID_CODIGO_EQP"], r["ID_CODIGO_EQT_EQP"], rele,
                           r["CD_STATUS_VIS"], r["NM_VISITANTE_VIS"], ESA2Str(dir), dir, r["DS_EQUIPAMENTO_EQP"],
                           r["DS_POSICAO_EQP"], agora.toString(QStringLiteral("HH:mm:ss")), r["ID_CODIGO_UNI"],
                           r["CD_UNIDADE1_UNI"], r["CD_UNIDADE2_UNI"], r["CD_UNIDADE3_UNI"], QStringLiteral("V"),
                           MV2Str(QStringLiteral("V")), r["CD_PLACA_VEIC_VIS"], r["DS_FABRICANTE_FBV"],
                           r["DS_MODELO_MDV"], r["DS_COR_COR"], QStringLiteral("0"), r["ID_CODIGO_VIS"],
                           r["ID_CODIGO_FOTO_VIS"], cod_disp, QString(),
                           ic_eqp_on_line == S ? QStringLiteral("ON") : QStringLiteral("OFF"),
                           r["IC_CATRACA_INVERT_EQP"], r["IC_RELE_SECUNDARIO_EQP"]});
}

QString MotorRegras::Validando_Visitante_On_line(const Linha &r, const ChecagemVisitante &c)
{
    const QString id = r["ID_CODIGO_PV"];
    const QString dir = r["TP_ACESSO_ES_EQP"];
    const QString nivel = r["CD_NIVEL_ACES_EQP"];
    const bool porta = r.flag("IC_CATRACA_EQT") == N;
    const QString controla = r.flag("IC_CONTROLA_ES_EQP");
    const QString baixaTipo = r["IC_BAIXA_VIS_SAIDA_VTP"];
    QString resultado = OK;
    auto ultimoNoNivel = [&]() -> QString {
        if (nivel == u"1")
            return r["IC_NIVEL_ACES1_VIS"];
        if (nivel == u"2")
            return r["IC_NIVEL_ACES2_VIS"];
        if (nivel == u"3")
            return r["IC_NIVEL_ACES3_VIS"];
        return QStringLiteral("#");
    };

    [&] {
        if (r["CD_STATUS"] != ATIVO) {
            resultado = QStringLiteral("PN");
            return;
        }
        // An expired visit is refused unless a later check refuses it for another reason.
        if (r["EXPIRADO"] == S)
            resultado = QStringLiteral("VE");
        if (!Valida_Horario(r["ID_CODIGO_GRH_VIS"], c.data, r["IC_HORARIO_LIVRE_EQP"], r["ID_CODIGO_EQP"], c.hora)) {
            resultado = QStringLiteral("FH");
            return;
        }
        if (r["ID_CODIGO_EQR"].isEmpty()) {
            resultado = QStringLiteral("FR");
            return;
        }
        if (r["IC_SAIDA_BAIXA_EQP"] == u"X" && baixaTipo == S) {
            resultado = QStringLiteral("AP");
            return;
        }
        if (r.flag("IC_ACESSO_LIVRE_EQP") == N && controla == S) {
            if (porta) {
                if (ultimoNoNivel() == dir)
                    resultado = QStringLiteral("PB");
            } else if (nivel == u"1") {
                // At a turnstile reader 1 is the entry and reader 2 the exit.
                const QString n1 = r["IC_NIVEL_ACES1_VIS"];
                if ((c.rele == u"1" && n1 == u"E") || (c.rele == u"2" && n1 == u"S"))
                    resultado = QStringLiteral("PB");
            }
        }
    }();

    // The relay command opens the door and the direction says the visitor moved: both only
    // with the passage recorded.
    const bool gravada = gravar(id, credencialDaVisita(c.codigoCartao), r["ID_CODIGO_EQP"], QStringLiteral("V"),
                                resultado, c.rele, dir, QStringLiteral("ON"), c.idEvento, c.carimbo, N);
    if (porta) {
        if (gravada && resultado == OK && controla == S)
            m_val.Validacao_Atualiza_Visitante(id, nivel, dir);
        if (r["IC_SAIDA_BAIXA_EQP"] == S && baixaTipo == S)
            m_val.Validacao_Atualiza_Baixa_Visitante(id);
    }
    if (gravada && resultado == OK && ((porta && c.onLine == S) || c.onLine == N))
        enviar(Json_0024(QStringLiteral("A"), r["ID_CODIGO_EQP"], c.rele, r["ID_CODIGO_EQT_EQP"], r["ID_CODIGO_CTL_EQT"],
                         r["IC_CATRACA_INVERT_EQP"]));
    return resultado;
}

void MotorRegras::baixaVisitanteAposDecisao(const Linha &r, const QString &idVisitante, const QString &idEquip)
{
    ParametrosRegras p;
    QString sql;
    if (!m_dados.lerParametros(p, &sql))
        logSql(QStringLiteral("RgPar1"), sql);
    if (r["IC_SAIDA_BAIXA_EQP"] == S) {
        if (m_val.Validacao_Atualiza_Baixa_Visitante(idVisitante) && !temBravas())
            enviar(Json_0037(QStringLiteral("0"), idVisitante, QStringLiteral("TOTAL"), QStringLiteral("0")));
    } else if (p.ctrlVisitante == S && r["IC_RETIRAR_APOS_ACESSO_EQP"] == S && !temBravas()) {
        const QString bve = m_val.Validacao_Cria_BAIXA_VISITANTE_EQUIP(kProgramaRegras + QStringLiteral(" rwet45"),
                                                                       idVisitante, idEquip);
        if (!bve.isEmpty())
            enviar(Json_0037(QStringLiteral("0"), idVisitante, idEquip, bve));
    }
}

// ==== Events without rules and events already decided ======================================

void MotorRegras::Enviar_Criticas_Excessoes(const QString &critica, const QString &idEquip, const QString &idPessoa,
                                            const QString &serial, const QString &rele, const QString &validade,
                                            const QString &dataHora)
{
    // Equipment without a type: the lookup itself logs that the type was not found.
    const QString tipo = m_val.Validacao_Pegar_ID_CODIGO_EQT(idEquip);
    if (tipo.isEmpty())
        return;
    Avisar_Evento_SEM_Regras(Json_0018(QStringLiteral("A"), idPessoa, QStringLiteral("P"), serial, idEquip, tipo, rele,
                                       critica, validade.toUpper(), dataHora));
}

void MotorRegras::Avisar_Evento_SEM_Regras(const QString &mensagem)
{
    const EventoLido ev = lerEvento(mensagem);
    if (!aceitar(ev, mensagem))
        return;
    // A driver that could not look its reader up for want of the database reports the event
    // with "BD": refused as the engine refuses its own in an outage, and not recorded.
    if (ev["critica"] == kSemBanco) {
        log(QStringLiteral("RgBD02"), QStringLiteral("Evento recusado sem banco de dados no driver: ")
                                          + resumoMensagem(mensagem),
            cm_N_Exibe_Mens);
        recusar(kSemBanco, ev);
        return;
    }
    const QString id_pessoa = ev["id_pessoa"], id_disp = ev["id_disp"], id_equip = ev["id_equip"],
                  id_equip_tp = ev["id_equip_tp"], rele = ev["rele"], critica = ev["critica"],
                  tp_pessoa = ev["tp_pessoa"], valida_on_off = ev["valida_on_off"], datahoraevt = ev["datahoraevt"];
    const Leitura eq = m_dados.textosEquipamento(id_equip, rele);
    if (eq.falhou()) {
        logSql(QStringLiteral("FIFrW2"), eq.sql);
        return;
    }
    const Linha textos = eq.linhas >= 1 ? eq.todas.first() : Linha();
    QString nome = QStringLiteral("Evento Anônimo - ") + id_disp;
    if (tp_pessoa == u"P" && id_pessoa != u"0" && !id_pessoa.isEmpty()) {
        const Leitura np = m_dados.nomePessoa(id_pessoa);
        if (np.falhou()) {
            logSql(QStringLiteral("FIgTre"), np.sql);
            return;
        }
        nome = np.linhas >= 1 ? np.todas.first()["NM_PESSOA_PES"] : QString();
    }
    const Rec_Critica c = carregarCritica(critica);
    const QString dir = textos["TP_ACESSO_ES_EQP"];
    Exibir_Evento_Monitor({critica, c.auxCritica, c.auxCorCritica, id_equip, id_equip_tp, rele,
                           QStringLiteral("INATIVO"), nome, QString(), dir, textos["DS_EQUIPAMENTO_EQP"],
                           textos["DS_POSICAO_EQP"], datahoraevt.mid(11, 8), QString(), QString(), QString(), QString(),
                           tp_pessoa, MV2Str(tp_pessoa), QString(), QString(), QString(), QString(), QStringLiteral("0"),
                           id_pessoa, QStringLiteral("0"), id_disp, QString(), valida_on_off, N, N});
    gravar(id_pessoa, id_disp, id_equip, tp_pessoa, critica, rele, dir, QStringLiteral("ON"), QString(), datahoraevt, N);
}

void MotorRegras::Validando_Evento_OffLine_Automatico(const QString &mensagem)
{
    const EventoLido ev = lerEvento(mensagem);
    if (!aceitar(ev, mensagem))
        return;
    const QString exibe_monitor = ev["exibe_monitor"], evento = ev["evento"], id_pessoa = ev["id_pessoa"],
                  id_equip = ev["id_equip"], id_dispositivo = ev["id_dispositivo"], serial = ev["serial"],
                  data = ev["data"], hora = ev["hora"], rele = ev["rele"], id_evento = ev["id_evento"],
                  tp_pessoa = ev["tp_pessoa"], atua_pessoa_es = ev["atua_pessoa_es"];
    const QString dataHora = data + QLatin1Char(' ') + hora;
    const Veiculo vei = Lendo_Dispositivo_Pessoa_Veiculo(serial);

    if (id_pessoa == u"N/C") {
        enviar(Json_0035(QStringLiteral("A"), serial));
        Enviar_Criticas_Excessoes(evento, id_equip, QStringLiteral("0"), serial, rele, QStringLiteral("OFF"), dataHora);
        return;
    }
    if (id_pessoa.isEmpty())
        log(QStringLiteral("FeXQW5"), QStringLiteral("Evento com erro Equipamento = ") + id_equip
                                          + QStringLiteral(" id_dispositivo = ") + id_dispositivo
                                          + QStringLiteral(" Json0022 --> ") + resumoMensagem(mensagem));
    if (tp_pessoa != u"P" && tp_pessoa != u"V") {
        log(QStringLiteral("Gahd1s"),
            QStringLiteral("Tipo de Pessoa = ") + tp_pessoa + QStringLiteral(" Desconhecido ID Pessoa = ") + id_pessoa
                + QStringLiteral("! Se for catraca verificar o link de possíveis faciais, biometrias etc... Json22 = ")
                + resumoMensagem(mensagem),
            cm_N_Exibe_Mens, cm_S_2min_Mens);
        return;
    }
    const bool visitante = tp_pessoa == u"V";
    Linha r;
    if (visitante) {
        const Leitura l = m_dados.linhaVisitante(id_pessoa, id_equip, rele, RegrasDados::Estrada::JaDecidido0022);
        listaLogs(l.unica() ? l.linha["NM_PESSOA"] : QString());
        if (l.falhou()) {
            logSql(QStringLiteral("FIjyu5"), l.sql);
            return;
        }
        if (!l.unica()) {
            log(QStringLiteral("FYAsw5"), QStringLiteral("Não foi localizada nenhuma Pessoa para esse Evento!"));
            // The event is still recorded and shown, as an unidentified visitor.
            Enviar_Criticas_Excessoes(QStringLiteral("DD"), id_equip, id_pessoa, serial, rele, QStringLiteral("OFF"),
                                      dataHora);
            return;
        }
        r = l.linha;
    } else {
        const Leitura l = m_dados.linhaPessoa(id_pessoa, id_equip, id_dispositivo, rele, false);
        listaLogs(l.unica() ? l.linha["NM_PESSOA"] : QString());
        if (l.falhou()) {
            if (id_equip.isEmpty())
                log(QStringLiteral("Hyttes"),
                    QStringLiteral("Equipamento com ID nulo, possível recebimento de evento de um equipamento com IP "
                                   "desconhecido!"),
                    cm_S_Exibe_Mens, cm_S_2min_Mens);
            log(QStringLiteral("FIYhGT"), QStringLiteral("Ocorreu um erro: <----> Erro Sql ") + l.sql, cm_S_Exibe_Mens,
                cm_S_2min_Mens);
            return;
        }
        if (!l.unica()) {
            auto excecao = [&](const char *codigo) {
                Enviar_Criticas_Excessoes(QLatin1String(codigo), id_equip, id_pessoa, serial, rele,
                                          QStringLiteral("OFF"), dataHora);
            };
            const Leitura pes = m_dados.pessoaPorId(id_pessoa);
            if (pes.falhou())
                logSql(QStringLiteral("L_offS"), pes.sql);
            if (pes.linhas <= 0) {
                log(QStringLiteral("NOFFsD"), QStringLiteral("Atenção! No equipamento ") + id_equip
                                                  + QStringLiteral(" nenhuma pessoa cadastrada com esse dispositivo ")
                                                  + serial + QStringLiteral(", verifique se a pessoa ID ") + id_pessoa
                                                  + QStringLiteral(" existe no cadastro. - ") + pes.sql);
                excecao("DS");
                return;
            }
            if (pes.todas.first()["CD_STATUS_PES"] == u"INATIVO") {
                log(QStringLiteral("Offa7V"), QStringLiteral("Atenção! nenhuma pessoa cadastrada para esse dispositivo ")
                                                  + serial + QStringLiteral("."));
                excecao("PC");
                return;
            }
            const Leitura dsp = m_dados.dispositivoPorId(id_dispositivo);
            if (dsp.falhou())
                logSql(QStringLiteral("lSiOff"), dsp.sql);
            if (dsp.unica())
                log(QStringLiteral("DOfnCd"),
                    QStringLiteral("Atenção! Dispositivo ") + serial + QStringLiteral(" não cadastrado."));
            else
                log(QStringLiteral("EOfGen"),
                    QStringLiteral("Atenção! Dispositivo ") + serial
                        + QStringLiteral(" desconhecido de acesso pessoa, verifique se existe uma rota para o "
                                         "equipamento. Json22 = ")
                        + resumoMensagem(mensagem),
                    cm_S_Exibe_Mens, cm_S_2min_Mens);
            excecao("DC");
            return;
        }
        r = l.linha;
        if (r["IC_CATRACA_EQT"] == S && (evento == OK || evento == u"GR") && atua_pessoa_es == S)
            m_val.Validacao_Atualiza_Pessoa(r["ID_CODIGO"], r["CD_NIVEL_ACES_EQP"], r["TP_ACESSO_ES_EQP"]);
    }
    const QString dir = r["TP_ACESSO_ES_EQP"];
    const QString foto = visitante ? r["ID_CODIGO_FOTO_VIS"] : QStringLiteral("0");
    if (evento == u"PI")
        Gerar_Registro_Panico_Monitor(r["ID_CODIGO"], r["ID_CODIGO_EQP"], rele, data, hora);
    // The passage is written before it is shown, so a grant whose row could not be written
    // goes out as "EG", as a "0001"'s does, never as a grant with no row.
    gravar(id_pessoa, visitante ? credencialDaVisita(serial) : id_dispositivo, id_equip, tp_pessoa, evento, rele, dir,
           exibe_monitor == S ? QStringLiteral("ON") : QStringLiteral("OFF"), id_evento, dataHora, N);
    if (exibe_monitor == S) {
        const QString final = criticaFinal(evento);
        const Rec_Critica c = carregarCritica(final);
        Exibir_Evento_Monitor({final, c.auxCritica, c.auxCorCritica, r["ID_CODIGO_EQP"], r["ID_CODIGO_EQT_EQP"], rele,
                               r["CD_STATUS"], r["NM_PESSOA"], ESA2Str(dir), dir, r["DS_EQUIPAMENTO_EQP"],
                               r["DS_POSICAO_EQP"], hora, r["ID_CODIGO_UNI"], r["CD_UNIDADE1_UNI"],
                               r["CD_UNIDADE2_UNI"], r["CD_UNIDADE3_UNI"], tp_pessoa, MV2Str(tp_pessoa), vei.placa,
                               vei.fabricante, vei.modelo, vei.cor, vei.vaga, r["ID_CODIGO"], foto,
                               visitante ? serial : id_dispositivo, QString(), QStringLiteral("OFF"),
                               r["IC_CATRACA_INVERT_EQP"], N});
    }
    if (visitante)
        baixaVisitanteAposDecisao(r, id_pessoa, id_equip);
}

// ==== Parking and panic ====================================================================

QString MotorRegras::Validar_Controle_Vagas(const Vaga &v, bool aplicar)
{
    const QString NOK = QStringLiteral("NOK");
    if (v.sentido != u"E" && v.sentido != u"S") {
        log(QStringLiteral("jSKKDJ"),
            QStringLiteral("Este equipamento não pode ter controle de vagas, pois não é nem de Entrada nem Saida!"));
        return NOK;
    }
    ParametrosRegras p;
    QString sqlPar;
    if (!m_dados.lerParametros(p, &sqlPar))
        logSql(QStringLiteral("RgPar2"), sqlPar);

    QSqlDatabase db = m_dados.db();
    // The unit's count and the credential's parking state are read and written under a row
    // lock, so two decisions (or the parking reset) never lose each other's change.
    const bool transacao = Db::begin(db);
    auto desfaz = [&] {
        if (transacao)
            Db::rollback(db);
    };
    auto falha = [&](SqlQuery &q, const char *local) {
        q.logFailure(kProgramaRegras, QLatin1String(local), S, S);
        desfaz();
        return NOK;
    };
    SqlQuery qu(db);
    if (!qu.exec(QStringLiteral("SELECT QT_VAGAS_UNI, QT_VAGAS_OCUPADA_UNI FROM UNIDADES WHERE ID_CODIGO_UNI = ? "
                                "FOR UPDATE"),
                 {Db::text(v.idUnidade)}))
        return falha(qu, "OpsfR4");
    int vagas = v.vagas, ocupadas = v.ocupadas;
    if (qu.next()) {
        vagas = qu.value(0).toInt();
        ocupadas = qu.value(1).toInt();
    }
    SqlQuery qd(db);
    if (!qd.exec(QStringLiteral("SELECT ID_CODIGO_EQP_DSP, IC_ULT_SENTIDO_VAGA_DSP, "
                                "TIMESTAMPDIFF(MINUTE, TS_CTRL_VAGA_DSP, NOW()) FROM DISPOSITIVOS "
                                "WHERE ID_CODIGO_DSP = ? FOR UPDATE"),
                 {Db::text(v.idDispositivo)}))
        return falha(qd, "Ietdy&");
    QString ultimoEquip = v.ultimoEquipamento, ultimoSentido = v.ultimoSentido;
    QVariant minutos;
    if (qd.next()) {
        ultimoEquip = QString::number(qd.value(0).toInt());
        ultimoSentido = qd.text(1);
        minutos = qd.value(2);
    }

    // Repeat window, on the database's clock; a credential never counted has none.
    const bool olhaJanela = ultimoEquip == v.equipamento || p.vagasMaoUnica == S;
    if (olhaJanela && p.repiqueMinutos != 0 && !minutos.isNull()) {
        const qlonglong m = minutos.toLongLong();
        listaLogs(QStringLiteral("Minutos Repique : ") + QString::number(m));
        if (m < p.repiqueMinutos) {
            desfaz();
            return QStringLiteral("REP");
        }
    }
    if (v.controlaES == S && v.sentido == ultimoSentido && v.sentido == u"E") {
        desfaz();
        return QStringLiteral("PV");
    }
    int novo = 0;
    if (v.sentido == u"S") {
        novo = qMax(ocupadas - 1, 0);
    } else {
        novo = ocupadas + 1;
        if ((vagas > 0 && novo > vagas) || (vagas <= 0 && novo > p.vagaPadrao)) {
            desfaz();
            return NOK;
        }
    }
    if (!aplicar) {
        desfaz();
        return OK;
    }
    const bool marcaAgora = v.sentido == u"E" || p.vagasMaoUnica == S;
    SqlQuery up(db);
    if (!up.exec(QStringLiteral("UPDATE DISPOSITIVOS SET ID_CODIGO_EQP_DSP = ?, TS_CTRL_VAGA_DSP = %1 "
                                "WHERE ID_CODIGO_DSP = ?")
                     .arg(marcaAgora ? QStringLiteral("NOW()") : QStringLiteral("'2024-01-01 00:00:00'")),
                 {Db::text(v.equipamento), Db::text(v.idDispositivo)}))
        return falha(up, "Ietdy&");
    SqlQuery uu(db);
    if (!uu.exec(QStringLiteral("UPDATE UNIDADES SET QT_VAGAS_OCUPADA_UNI = ? WHERE ID_CODIGO_UNI = ? "
                                "AND CD_STATUS_UNI = 'ATIVO'"),
                 {novo, Db::text(v.idUnidade)}))
        uu.logFailure(kProgramaRegras, QStringLiteral("OpsfR4"), S, S);
    if (transacao && !Db::commit(db)) {
        log(QStringLiteral("Ietdy&"), QStringLiteral("Erro Sql COMMIT"));
        Db::rollback(db);
        return NOK;
    }
    return OK;
}

void MotorRegras::Gerar_Registro_Panico_Monitor(const QString &idPessoa, const QString &idEquip, const QString &rele,
                                                const QString &data, const QString &hora)
{
    SqlQuery q(m_dados.db());
    if (!q.exec(QStringLiteral("INSERT INTO CONTROLE_PANICO (ID_CODIGO_PES_CTP, ID_CODIGO_EQP_CTP, TS_EVENTO_CTP, "
                               "NR_RELE_CTP, CD_STATUS_CTP) VALUES (?, ?, STR_TO_DATE(?, '%d/%m/%Y %H:%i:%s'), ?, "
                               "'ATIVO')"),
                {Db::text(idPessoa), Db::text(idEquip), Db::text(data + QLatin1Char(' ') + hora), Db::text(rele)}))
        q.logFailure(kProgramaRegras, QStringLiteral("KiUYt%"), S, S);
}

void MotorRegras::Exibir_Panico_Json36(const QString &mensagem)
{
    const QString id_pessoa = pega(mensagem, "id_pessoa");
    const QString id_disp = pega(mensagem, "id_disp");
    const QString id_equip = pega(mensagem, "id_equip");
    const QString id_tp_disp = pega(mensagem, "id_tp_disp");
    const QString rele = pega(mensagem, "rele");
    const QDateTime agora = QDateTime::currentDateTime();
    Gerar_Registro_Panico_Monitor(id_pessoa, id_equip, rele, agora.toString(QStringLiteral("dd/MM/yyyy")),
                                  agora.toString(QStringLiteral("HH:mm:ss")));
    // The decision names the equipment's type (the message carries the credential's).
    QString tipoEquip = m_val.Validacao_Pegar_ID_CODIGO_EQT(id_equip);
    if (tipoEquip.isEmpty())
        tipoEquip = id_tp_disp;
    Avisar_Evento_SEM_Regras(Json_0018(QStringLiteral("A"), id_pessoa, QStringLiteral("P"), id_disp, id_equip, tipoEquip,
                                       rele, QStringLiteral("PI"), QStringLiteral("ON"),
                                       agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
}

// ==== Schedule =============================================================================

int MotorRegras::diaDaSemana(const QString &data)
{
    const QDate dia = QDate::fromString(data, QStringLiteral("dd/MM/yyyy"));
    return dia.isValid() ? dia.dayOfWeek() % 7 + 1 : 0; // Sunday = 1
}

bool MotorRegras::Valida_Horario(const QString &grupo, const QString &data, const QString &horarioLivre,
                                 const QString &idEquip, const QString &hora)
{
    return dentroDoHorario(data, horarioLivre, hora, [&](int diaSemana, const QTime &instante) {
        const Leitura l = m_dados.janelasHorario(grupo, idEquip, diaSemana);
        RegrasDados::JanelasDoDia j;
        j.linhas = l.linhas;
        j.sql = l.sql;
        for (const Linha &w : l.todas) {
            const QTime inicio = QTime::fromString(w["HR_INICIO_HOR"], QStringLiteral("HH:mm:ss"));
            const QTime fim = QTime::fromString(w["HR_FIM_HOR"], QStringLiteral("HH:mm:ss"));
            if (inicio.isValid() && fim.isValid() && inicio <= instante && instante <= fim) {
                j.contem = true;
                break;
            }
        }
        return j;
    });
}

bool MotorRegras::dentroDoHorario(const QString &data, const QString &horarioLivre, const QString &hora,
                                  const std::function<RegrasDados::JanelasDoDia(int, const QTime &)> &janelas)
{
    if (horarioLivre == S)
        return true;
    const int diaSemana = diaDaSemana(data);
    const QTime instante = QTime::fromString(hora, QStringLiteral("HH:mm:ss"));
    if (diaSemana == 0 || !instante.isValid())
        return false;
    const RegrasDados::JanelasDoDia l = janelas(diaSemana, instante);
    if (l.linhas < 0) {
        logSql(QStringLiteral("GJKUE!"), l.sql, cm_S_2min_Mens);
        return false;
    }
    if (l.linhas == 0) {
        log(QStringLiteral("jUER$#"), QStringLiteral("Verificar se existe horário definido para este equipamento!"),
            cm_S_Exibe_Mens, cm_S_2min_Mens);
        return false;
    }
    return l.contem;
}

// ==== Broadcast ============================================================================

void MotorRegras::Exibir_Evento_Monitor(const QStringList &v)
{
    Q_ASSERT(v.size() == 31);
    if (v.size() != 31)
        return;
    const QString texto = Json_0002(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                                    v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23], v[24],
                                    v[25], v[26], v[27], v[28], v[29], v[30]);
    listaLogs(QStringLiteral("Enviando Evento de ") + v[7] + QStringLiteral(" local ") + v[11]);
    enviar(texto, 201);
}

// ==== Events that cannot be decided =========================================================

bool MotorRegras::concedeAcesso(const QString &critica)
{
    static const QStringList concedem{QStringLiteral("OK"), QStringLiteral("GR"), QStringLiteral("AR"),
                                      QStringLiteral("TC"), QStringLiteral("PI"), QStringLiteral("LM")};
    return concedem.contains(critica);
}

Rec_Critica MotorRegras::carregarCritica(const QString &codigo)
{
    // The engine's own critiques are shown with their text also where the database is away
    // or holds no row for them (an older installation).
    static const QHash<QString, Rec_Critica> proprias{
        {kEventoInvalido, {QStringLiteral("EVENTO INVALIDO"), QStringLiteral("2"), QStringLiteral("D")}},
        {kSemBanco, {QStringLiteral("BANCO DE DADOS INDISPONIVEL"), QStringLiteral("2"), QStringLiteral("D")}},
        {kNaoGravado, {QStringLiteral("ERRO AO GRAVAR PASSAGEM"), QStringLiteral("2"), QStringLiteral("D")}},
        {QStringLiteral("PI"), {QStringLiteral("PANICO"), QStringLiteral("3"), QStringLiteral("P")}}};
    const auto propria = proprias.constFind(codigo);
    if (Db::caida(m_dados.db()))
        return propria != proprias.constEnd() ? propria.value() : Rec_Critica();
    const Rec_Critica c = m_val.Validacao_Carregar_Critica(codigo);
    if (propria != proprias.constEnd() && c.auxTpPassagem.isEmpty())
        return propria.value();
    return c;
}

bool MotorRegras::aceitar(const EventoLido &e, const QString &mensagem)
{
    m_passagemFalhou = false;
    if (!e.valido()) {
        log(QStringLiteral("RgCp01"), QStringLiteral("Evento recusado, campos inválidos (%1): %2")
                                          .arg(e.invalidos.join(QLatin1Char(',')), resumoMensagem(mensagem)),
            cm_N_Exibe_Mens, cm_S_2min_Mens);
        recusar(kEventoInvalido, e);
        return false;
    }
    if (Db::caida(m_dados.db())) {
        recusarSemBanco(mensagem);
        return false;
    }
    return true;
}

bool MotorRegras::gravar(const QString &pes, const QString &dsp, const QString &eqp, const QString &tipo,
                         const QString &critica, const QString &leitor, const QString &sentido, const QString &tpEvento,
                         const QString &idEvento, const QString &tsEvento, const QString &ctrlVaga)
{
    if (m_val.Validacao_Gravar_Passagem(pes, dsp, eqp, tipo, critica, leitor, sentido, tpEvento, idEvento, tsEvento,
                                        ctrlVaga))
        return true;
    m_passagemFalhou = true;
    log(QStringLiteral("RgGr01"),
        QStringLiteral("Passagem não gravada, crítica %1, pessoa %2, equipamento %3, leitor %4, evento %5: %6")
            .arg(critica, pes, eqp, leitor, tsEvento, m_val.ultimoErro()),
        cm_N_Exibe_Mens);
    return false;
}

QString MotorRegras::criticaFinal(const QString &critica)
{
    if (!m_passagemFalhou || !concedeAcesso(critica))
        return critica;
    log(QStringLiteral("RgGr02"), QStringLiteral("Acesso não liberado: a passagem de crítica %1 não foi gravada").arg(critica));
    return kNaoGravado;
}

void MotorRegras::recusar(const QString &critica, const EventoLido &e)
{
    if (e.codigo.isEmpty())
        return;
    const Rec_Critica c = carregarCritica(critica);
    const QString tipoPessoaDe0001 = [&] {
        const QString id = e["id_pessoa"];
        return !id.isEmpty() && id != u"0" && id.toLongLong() < 50000 ? QStringLiteral("P") : QStringLiteral("V");
    }();
    QString equipamento = e["id_equip"], tipoEquip, hora, tipo, pessoa, serial, origem, validade;
    if (e.codigo == u"0001") {
        hora = e["hora"];
        tipo = tipoPessoaDe0001;
        pessoa = e["id_pessoa"];
        serial = e["serial"];
        origem = e["id_equip_origem"];
        validade = QStringLiteral("ON");
    } else if (e.codigo == u"0017") {
        hora = e["horaevento"];
        tipo = QStringLiteral("V");
        pessoa = e["id_visita"];
        serial = e["cod_disp"];
        validade = e["ic_eqp_on_line"] == S ? QStringLiteral("ON") : QStringLiteral("OFF");
    } else if (e.codigo == u"0018") {
        tipoEquip = e["id_equip_tp"];
        hora = e["datahoraevt"].mid(11, 8);
        tipo = e["tp_pessoa"];
        pessoa = e["id_pessoa"];
        serial = e["id_disp"];
        validade = e["valida_on_off"].toUpper();
    } else {
        hora = e["hora"];
        tipo = e["tp_pessoa"];
        pessoa = e["id_pessoa"];
        serial = tipo == u"V" ? e["serial"] : e["id_dispositivo"];
        validade = QStringLiteral("OFF");
    }
    Exibir_Evento_Monitor({critica, c.auxCritica, c.auxCorCritica, equipamento, tipoEquip, e["rele"], QString(),
                           QString(), QString(), QString(), QString(), QString(), hora, QString(), QString(),
                           QString(), QString(), tipo, MV2Str(tipo), QString(), QString(), QString(), QString(),
                           QStringLiteral("0"), pessoa, QStringLiteral("0"), serial, origem, validade, N, N});
}

void MotorRegras::recusarSemBanco(const QString &mensagem)
{
    QString texto = mensagem;
    // A terminal's panic is shown as a panic: it asks for people, not for the database.
    if (Pega_Execucao(kProgramaRegras, mensagem, QStringLiteral("json")) == u"0036") {
        const QDateTime agora = QDateTime::currentDateTime();
        texto = Json_0018(QStringLiteral("A"), pega(mensagem, "id_pessoa"), QStringLiteral("P"), pega(mensagem, "id_disp"),
                          pega(mensagem, "id_equip"), pega(mensagem, "id_tp_disp"), pega(mensagem, "rele"),
                          QStringLiteral("PI"), QStringLiteral("ON"),
                          agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    }
    const EventoLido e = lerEvento(texto);
    if (e.codigo.isEmpty())
        return;
    log(QStringLiteral("RgBD01"), QStringLiteral("Evento recusado sem banco de dados: ") + resumoMensagem(mensagem),
        cm_N_Exibe_Mens);
    if (!e.valido()) {
        recusar(kEventoInvalido, e);
        return;
    }
    recusar(e.codigo == u"0018" && e["critica"] == u"PI" ? QStringLiteral("PI") : kSemBanco, e);
}

} // namespace velmor::regras

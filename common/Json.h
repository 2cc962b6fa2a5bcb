#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// Bus messages: one builder per numbered code, and the readers every receiver uses.
//
// A message is one flat JSON object whose first key is "json" (the code) and whose second
// key is, as a rule, "client". Builders write it with a JSON writer in the key order of the
// code, so a value holding a double quote, a backslash or an accented letter still gives a
// valid message that reads back to the same value (UTF-8 text). A value the code writes bare
// (a number, a quoted text, an array) goes in as that JSON value when the caller's text is
// JSON, as a JSON string otherwise, and as "" when empty, so a message is never left
// unreadable. Receivers read every value as text.

namespace velmor {

inline const QString cm_Json_Erro = QStringLiteral("#ERRO#");

// ---- Readers -------------------------------------------------------------------------

// The value of key auxCampo in the first JSON object of auxJson, as text: a string without
// its quotes, a number, true/false/null as written, an object or array as its JSON text.
// Text after the first object (a line end, a second object) is ignored. A dotted name
// ("AccessControllerEvent.majorEventType") reaches into nested objects (and "list.0" into
// arrays) when the object has no key of that whole name. "#ERRO#" when the text does not
// start with a JSON object, when the key is missing, or on any other failure.
// auxPrograma only names the caller.
QString Pega_Execucao(const QString &auxPrograma, const QString &auxJson, const QString &auxCampo);

// A message read once, for a reader that takes several of its keys: valor() answers as
// Pega_Execucao would for the same text.
class CamposJson {
public:
    explicit CamposJson(const QString &auxJson);
    ~CamposJson();
    QString valor(const QString &auxCampo) const;

private:
    struct Raiz;
    std::unique_ptr<Raiz> m_raiz;   // null when the text does not start with an object
};

// True when the whole text, apart from white space around it, is exactly one JSON object or
// one JSON array.
bool Validacao_IsValidJSON(const QString &jsonString);

// The received text with every CR LF pair removed; but when two objects arrive joined
// without a separator, the received text up to and including the end of the first one, and
// the log gets "Json Erro " + the received text (program "dmValidacoes->" + auxProg).
QString Validacao_Valida_Duplo_Evento(const QString &auxProg, const QString &auxCmd);

// ---- Command-line form ---------------------------------------------------------------
// Where a message travels as a program argument every double quote is written as '#'.
// A '#' inside a value is first written as the JSON escape \u0023, so it cannot turn into
// a quote on the other side; DeLinhaComando (every '#' back to a double quote) then gives
// JSON that reads back to the original values.
QString ParaLinhaComando(const QString &mensagem);
QString DeLinhaComando(const QString &argumento);

// ---- Scanning ------------------------------------------------------------------------
// Follows one JSON object byte by byte: braces are counted outside strings only.
struct JsonObjectScanner {
    int depth = 0;
    bool inString = false;
    bool escape = false;
    // Feed the bytes of an object from its opening '{'; true on the byte that closes it.
    bool feed(char c)
    {
        if (inString) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                inString = false;
            return false;
        }
        if (c == '"')
            inString = true;
        else if (c == '{')
            ++depth;
        else if (c == '}')
            return --depth == 0;
        return false;
    }
    void reset() { *this = JsonObjectScanner(); }
};

// Index of the '}' that closes the object opening at bytes[from], or -1 when it is not closed.
qsizetype fimDoObjetoJson(const QByteArray &bytes, qsizetype from);

// ---- Builders: access events and decisions -------------------------------------------

// Access event to decide on line. id_equip, id_dispositivo and rele are bare (numbers).
QString Json_0001(const QString &auxTipoEvt, const QString &auxidpessoa, const QString &auxid_equip,
                  const QString &auxid_dispositivo, const QString &auxSerial,
                  const QString &auxDataEvento, const QString &auxHoraEvento, const QString &auxRele,
                  const QString &auxpre_critica, const QString &auxrele_eqp_troca,
                  const QString &auxid_equip_origem);

// Access decision; ds_posicao_eqp_str repeats ds_posicao_eqp (34 keys in all).
QString Json_0002(const QString &auxcd_critica, const QString &auxds_critica,
                  const QString &auxcd_critica_cor, const QString &auxid_codigo_eqp,
                  const QString &auxid_codigo_eqt_eqp, const QString &auxevento_rele,
                  const QString &auxcd_status_pes, const QString &auxnm_pessoa_pes,
                  const QString &auxtp_acesso_es_eqp_str, const QString &auxtp_acesso_es_eqp,
                  const QString &auxds_equipamento_eqp, const QString &auxds_posicao_eqp,
                  const QString &auxvento_hora, const QString &auxid_codigo_uni,
                  const QString &auxcd_unidade1_pes, const QString &auxcd_unidade2_pes,
                  const QString &auxcd_unidade3_pes, const QString &auxevento_cd_tp_pessoa,
                  const QString &auxevento_tp_pessoa, const QString &auxcd_placa_vei,
                  const QString &auxds_fabricante_fbv, const QString &auxds_modelo_mdv,
                  const QString &auxds_cor_cor, const QString &auxqt_vagas_uni,
                  const QString &auxid_codigo_pes, const QString &auxid_codigo_foto_vis,
                  const QString &auxevento_serial, const QString &auxid_eqp_troca,
                  const QString &auxvalida_ON_OFF, const QString &auxic_cat_invert,
                  const QString &auxic_rele_secundario_eqp);

QString Json_0017(const QString &client, const QString &cod_disp, const QString &id_visita,
                  const QString &id_equip, const QString &rele, const QString &ic_eqp_on_line,
                  const QString &dataevento, const QString &horaevento);

// Event without rules. The relay comes before the critique among the parameters and after
// it among the keys; valida_on_off is written in capitals.
QString Json_0018(const QString &auxclient, const QString &auxid_pessoa, const QString &auxtp_pessoa,
                  const QString &auxid_disp, const QString &auxid_equip, const QString &auxid_equip_tp,
                  const QString &auxRele, const QString &auxcritica, const QString &auxvalida_on_off,
                  const QString &auxdatahoraevt);

// Event the terminal already decided; client is always "A".
QString Json_0022(const QString &auxexibe_monitor, const QString &evento, const QString &id_pessoa,
                  const QString &id_equip, const QString &id_dispositivo, const QString &serial,
                  const QString &data, const QString &hora, const QString &rele,
                  const QString &tp_pessoa, const QString &id_evento, const QString &cat_1leitor,
                  const QString &atua_pessoa_es, const QString &atua_visita_es);

QString Json_0024(const QString &client, const QString &id_equipo, const QString &rele,
                  const QString &cd_tp_equipo, const QString &id_codigo_ctl_eqt,
                  const QString &ic_catr_inv);
QString Json_0025(const QString &client, const QString &controle);
QString Json_0029(const QString &client, const QString &dados);
QString Json_0035(const QString &client, const QString &dispositivo);
// Panic alarm; id_tp_disp carries auxdispositivo, and id_disp comes before rele among the keys.
QString Json_0036(const QString &auxClient, const QString &auxid_pessoa, const QString &auxid_equip,
                  const QString &auxdispositivo, const QString &auxrele, const QString &auxid_disp);
QString Json_0040(const QString &client, const QString &ipfacial);
QString Json_0043(const QString &client, const QString &usuario, const QString &id_codigo_eqt,
                  const QString &id_codigo_eqp, const QString &id_codigo_ctl_eqt,
                  const QString &rele);
QString Json_0046(const QString &client, const QString &id_equipo, const QString &ip_equipo,
                  const QString &porta_equipo, const QString &rele, const QString &cd_tp_equipo);
QString Json_0049(const QString &client, const QString &tipotag, const QString &dataevento,
                  const QString &horaevento, const QString &id_ip, const QString &id_codigo_dsp);

// ---- Builders: distribution and loads -------------------------------------------------
QString Json_0003(const QString &client, const QString &progsol);
QString Json_0003A(const QString &client);
QString Json_0003B(const QString &client);
QString Json_0004(const QString &client);
// Load order for a loader program; the program that starts the loader passes it through
// ParaLinhaComando.
QString Json_0023(const QString &client, const QString &tp_atualiza, const QString &caption,
                  const QString &id_equipo, const QString &seq_carga, const QString &ip_notin);
QString Json_0028(const QString &client, const QString &dados);
QString Json_0034(const QString &client, const QString &dados);

// ---- Builders: Guarita module configuration --------------------------------------------
QString Json_0005(const QString &client, const QString &dados);
QString Json_0006(const QString &client, const QString &dados);
QString Json_0007(const QString &client, const QString &dados);
QString Json_0008(const QString &client, const QString &dados);
// dados is bare: the caller passes a quoted text, such as "\"<SOLICITAR LABEL>\"".
QString Json_0009(const QString &client, const QString &dados, const QString &parte);
// dados is bare: a JSON array of the label parts; nothing follows it.
QString Json_0010(const QString &client, const QString &dados);
// timeout is bare (a number).
QString Json_0011(const QString &client, const QString &timeout, const QString &dados);
// dados is bare: one part of the label list, as the JSON value the caller passes.
QString Json_0012(const QString &client, const QString &dados, const QString &parte);
QString Json_0013(const QString &client, const QString &dados);
QString Json_0014(const QString &client, const QString &dados);
QString Json_0015(const QString &client, const QString &dados);
// dados is bare: the caller passes a quoted text, such as "\"<ATUALIZAR LABEL>\"".
QString Json_0016(const QString &client, const QString &dados, const QString &parte);
QString Json_0026(const QString &client, const QString &dados);
QString Json_0048(const QString &client, const QString &dados);
QString Json_0050(const QString &client, const QString &dados, const QString &timeout,
                  const QString &jsonretorno);
// One batch of the device list a Guarita module holds: each device its 15 texts, in the key
// order tipo, sr, wd, id, un, bl, gr, cd, rp, ct, ua, bt, pl, fb, cr.
QString Json_0027(const QString &client, const QString &fim, const QString &rowcount,
                  const QList<QStringList> &dispositivos);
// The 15 keys of one device of a "0027" batch, in order, and the 16 headings of the device
// list (the record number, then one per key) that the driver and the collection screen show.
const QStringList &Json_0027_Chaves();
const QStringList &Json_0027_Titulos();
QString Json_0097(const QString &client, const QString &dados, const QString &clientBusy);
QString Json_0098(const QString &client, const QString &dados, const QString &erro,
                  const QString &jsonretorno);
QString Json_0099(const QString &client, const QString &dados, const QString &timeout,
                  const QString &jsonretorno);

// ---- Builders: photo stations ------------------------------------------------------------
// Command line of a photo station: returned already in the command-line form. Folder values
// are passed as they are (the writer escapes their backslashes).
QString Json_0019(const QString &client, const QString &connectionstr, const QString &dir_app,
                  const QString &ip_server, const QString &porta_server, const QString &foto_pes,
                  const QString &foto_vis, const QString &foto_car, const QString &foto_enc,
                  const QString &compactada, const QString &dirtemp, const QString &mon_principal);
QString Json_0020(const QString &client, const QString &id_pessoa, const QString &tp_foto,
                  const QString &data_hora, const QString &pos_left, const QString &pos_top,
                  const QString &mon_principal);
QString Json_0021(const QString &client, const QString &id_pessoa, const QString &tp_foto,
                  const QString &data_hora);

// ---- Builders: visitor synchroniser -------------------------------------------------------
QString Json_0037(const QString &auxClient, const QString &auxid_visitante,
                  const QString &auxtipo_atua, const QString &auxid_bve);
// erros: the items of the array of errors as JSON text ("\"e1\",\"e2\"", or empty for none).
QString Json_0038(const QString &client, const QString &id_pessoa, const QString &status,
                  const QString &erros);
// The same, with the errors as plain texts.
QString Json_0038(const QString &client, const QString &id_pessoa, const QString &status,
                  const QStringList &erros);
QString Json_0039(const QString &client);
QString Json_0041(const QString &client, const QString &status);

// ---- Builders: hand-overs inside a program and the heartbeat --------------------------------
QString Json_0030(const QString &client, const QString &dados);
QString Json_0031(const QString &client, const QString &eqpto, const QString &color);
QString Json_0032(const QString &client, const QString &dados);
QString Json_0033(const QString &client, const QString &dados);
QString Json_0042(const QString &client, const QString &tag);
QString Json_0045(const QString &client, const QString &retornohbeat);
QString Json_0047(const QString &client, const QString &ip, const QString &color);

} // namespace velmor

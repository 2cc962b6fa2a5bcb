#include "Json.h"
#include "GravaLog.h"
#include "JsonEntrada.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <utility>

namespace velmor {

using nlohmann::ordered_json;

namespace {

std::string utf8(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// A value the code writes bare: the caller's JSON value when its text is JSON, the text as a
// JSON string otherwise, and "" when empty (an empty bare value would break the message).
ordered_json bare(const QString &value)
{
    if (value.trimmed().isEmpty())
        return ordered_json("");
    const std::string texto = utf8(value);
    ordered_json parsed = lerJsonExterno(texto.data(), texto.data() + texto.size());
    if (parsed.is_discarded())
        return ordered_json(utf8(value));
    return parsed;
}

QString dump(const ordered_json &j)
{
    const std::string text = j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// One key and its value: a text (a JSON string) or an already made JSON value.
struct Campo {
    const char *key;
    ordered_json value;
    Campo(const char *k, const QString &v) : key(k), value(utf8(v)) {}
    Campo(const char *k, const char *v) : key(k), value(std::string(v)) {}
    Campo(const char *k, ordered_json v) : key(k), value(std::move(v)) {}
};

QString message(std::initializer_list<Campo> campos)
{
    ordered_json j = ordered_json::object();
    for (const Campo &c : campos)
        j[c.key] = c.value;
    return dump(j);
}

// Most codes carry the envelope and a few texts.
QString simple(const char *code, const QString &client, std::initializer_list<Campo> campos)
{
    ordered_json j = ordered_json::object();
    j["json"] = code;
    j["client"] = utf8(client);
    for (const Campo &c : campos)
        j[c.key] = c.value;
    return dump(j);
}

const ordered_json *member(const ordered_json &node, const std::string &name)
{
    if (node.is_object()) {
        auto it = node.find(name);
        return it == node.end() ? nullptr : &*it;
    }
    if (node.is_array() && !name.empty()
        && name.find_first_not_of("0123456789") == std::string::npos && name.size() < 10) {
        const size_t index = std::stoul(name);
        return index < node.size() ? &node[index] : nullptr;
    }
    return nullptr;
}

QString asText(const ordered_json &v)
{
    if (v.is_string()) {
        const std::string &s = v.get_ref<const std::string &>();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    return dump(v);
}

qsizetype firstNonSpace(const QByteArray &b, qsizetype from = 0)
{
    while (from < b.size()) {
        const char c = b.at(from);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return from;
        ++from;
    }
    return -1;
}

} // namespace

qsizetype fimDoObjetoJson(const QByteArray &bytes, qsizetype from)
{
    if (from < 0 || from >= bytes.size() || bytes.at(from) != '{')
        return -1;
    JsonObjectScanner scan;
    for (qsizetype i = from; i < bytes.size(); ++i) {
        if (scan.feed(bytes.at(i)))
            return i;
    }
    return -1;
}

struct CamposJson::Raiz {
    ordered_json json;
};

CamposJson::CamposJson(const QString &auxJson)
{
    try {
        const QByteArray bytes = auxJson.toUtf8();
        const qsizetype start = firstNonSpace(bytes);
        const qsizetype end = fimDoObjetoJson(bytes, start);
        if (end < 0)
            return;
        auto raiz = std::make_unique<Raiz>();
        raiz->json = lerJsonExterno(bytes.constData() + start, bytes.constData() + end + 1);
        if (raiz->json.is_object())
            m_raiz = std::move(raiz);
    } catch (...) {
        m_raiz.reset();
    }
}

CamposJson::~CamposJson() = default;

QString CamposJson::valor(const QString &auxCampo) const
{
    if (!m_raiz)
        return cm_Json_Erro;
    try {
        const ordered_json &root = m_raiz->json;
        if (const ordered_json *v = member(root, utf8(auxCampo)))
            return asText(*v);
        if (!auxCampo.contains(QLatin1Char('.')))
            return cm_Json_Erro;
        const ordered_json *node = &root;
        for (const QString &part : auxCampo.split(QLatin1Char('.'))) {
            node = member(*node, utf8(part));
            if (!node)
                return cm_Json_Erro;
        }
        return asText(*node);
    } catch (...) {
        return cm_Json_Erro;
    }
}

QString Pega_Execucao(const QString &auxPrograma, const QString &auxJson, const QString &auxCampo)
{
    Q_UNUSED(auxPrograma);
    return CamposJson(auxJson).valor(auxCampo);
}

bool Validacao_IsValidJSON(const QString &jsonString)
{
    const QByteArray bytes = jsonString.toUtf8();
    const qsizetype start = firstNonSpace(bytes);
    if (start < 0 || (bytes.at(start) != '{' && bytes.at(start) != '['))
        return false;
    return ordered_json::accept(bytes.constData(), bytes.constData() + bytes.size());
}

QString Validacao_Valida_Duplo_Evento(const QString &auxProg, const QString &auxCmd)
{
    // Look for two top-level objects joined without a separator; a "}{" inside a text value
    // is part of that value and cuts nothing.
    const QByteArray bytes = auxCmd.toUtf8();
    qsizetype pos = firstNonSpace(bytes);
    while (pos >= 0 && bytes.at(pos) == '{') {
        const qsizetype end = fimDoObjetoJson(bytes, pos);
        if (end < 0)
            break;
        if (end + 1 < bytes.size() && bytes.at(end + 1) == '{') {
            Grava_Log(QStringLiteral("dmValidacoes->") + auxProg, cm_N_Alerta_verm, QStringLiteral("BgRdew"),
                      cm_G_Modo_Arq_A_F, cm_S_GravaLog, cm_N_Exibe_Mens, cm_N_2min_Mens,
                      QStringLiteral("Json Erro ") + auxCmd, cm_N_envia_email, AppLog::habMensagens());
            return QString::fromUtf8(bytes.left(end + 1));
        }
        pos = firstNonSpace(bytes, end + 1);
    }
    QString result = auxCmd;
    result.remove(QStringLiteral("\r\n"));
    return result;
}

QString ParaLinhaComando(const QString &mensagem)
{
    QString text = mensagem;
    text.replace(QLatin1Char('#'), QStringLiteral("\\u0023"));
    text.replace(QLatin1Char('"'), QLatin1Char('#'));
    return text;
}

QString DeLinhaComando(const QString &argumento)
{
    QString text = argumento;
    text.replace(QLatin1Char('#'), QLatin1Char('"'));
    return text;
}

// ---- Access events and decisions ----------------------------------------------------------

QString Json_0001(const QString &auxTipoEvt, const QString &auxidpessoa, const QString &auxid_equip,
                  const QString &auxid_dispositivo, const QString &auxSerial,
                  const QString &auxDataEvento, const QString &auxHoraEvento, const QString &auxRele,
                  const QString &auxpre_critica, const QString &auxrele_eqp_troca,
                  const QString &auxid_equip_origem)
{
    return message({{"json", "0001"},
                    {"controlador", "GUARITA"},
                    {"client", "A"},
                    {"evento", auxTipoEvt},
                    {"id_pessoa", auxidpessoa},
                    {"id_equip", bare(auxid_equip)},
                    {"id_dispositivo", bare(auxid_dispositivo)},
                    {"serial", auxSerial},
                    {"data", auxDataEvento},
                    {"hora", auxHoraEvento},
                    {"rele", bare(auxRele)},
                    {"id_evento", "null"},
                    {"pre_critica", auxpre_critica},
                    {"rele_eqp_troca", auxrele_eqp_troca},
                    {"id_equip_origem", auxid_equip_origem}});
}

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
                  const QString &auxic_rele_secundario_eqp)
{
    return simple("0002", QStringLiteral("A"),
                  {{"cd_critica", auxcd_critica},
                   {"ds_critica", auxds_critica},
                   {"cd_critica_cor", auxcd_critica_cor},
                   {"id_codigo_eqp", auxid_codigo_eqp},
                   {"id_codigo_eqt_eqp", auxid_codigo_eqt_eqp},
                   {"evento_rele", auxevento_rele},
                   {"cd_status_pes", auxcd_status_pes},
                   {"nm_pessoa_pes", auxnm_pessoa_pes},
                   {"tp_acesso_es_eqp_str", auxtp_acesso_es_eqp_str},
                   {"tp_acesso_es_eqp", auxtp_acesso_es_eqp},
                   {"ds_equipamento_eqp", auxds_equipamento_eqp},
                   {"ds_posicao_eqp", auxds_posicao_eqp},
                   {"ds_posicao_eqp_str", auxds_posicao_eqp},
                   {"evento_hora", auxvento_hora},
                   {"id_codigo_uni", auxid_codigo_uni},
                   {"cd_unidade1_pes", auxcd_unidade1_pes},
                   {"cd_unidade2_pes", auxcd_unidade2_pes},
                   {"cd_unidade3_pes", auxcd_unidade3_pes},
                   {"evento_cd_tp_pessoa", auxevento_cd_tp_pessoa},
                   {"evento_tp_pessoa", auxevento_tp_pessoa},
                   {"cd_placa_vei", auxcd_placa_vei},
                   {"ds_fabricante_fbv", auxds_fabricante_fbv},
                   {"ds_modelo_mdv", auxds_modelo_mdv},
                   {"ds_cor_cor", auxds_cor_cor},
                   {"qt_vagas_uni", auxqt_vagas_uni},
                   {"id_codigo_pes", auxid_codigo_pes},
                   {"id_codigo_foto_vis", auxid_codigo_foto_vis},
                   {"evento_serial", auxevento_serial},
                   {"id_eqp_troca", auxid_eqp_troca},
                   {"valida_on_off", auxvalida_ON_OFF},
                   {"ic_cat_invert", auxic_cat_invert},
                   {"ic_rele_secundario_eqp", auxic_rele_secundario_eqp}});
}

QString Json_0017(const QString &client, const QString &cod_disp, const QString &id_visita,
                  const QString &id_equip, const QString &rele, const QString &ic_eqp_on_line,
                  const QString &dataevento, const QString &horaevento)
{
    return simple("0017", client,
                  {{"cod_disp", cod_disp},
                   {"id_visita", id_visita},
                   {"id_equip", id_equip},
                   {"rele", rele},
                   {"ic_eqp_on_line", ic_eqp_on_line},
                   {"dataevento", dataevento},
                   {"horaevento", horaevento}});
}

QString Json_0018(const QString &auxclient, const QString &auxid_pessoa, const QString &auxtp_pessoa,
                  const QString &auxid_disp, const QString &auxid_equip, const QString &auxid_equip_tp,
                  const QString &auxRele, const QString &auxcritica, const QString &auxvalida_on_off,
                  const QString &auxdatahoraevt)
{
    return simple("0018", auxclient,
                  {{"id_pessoa", auxid_pessoa},
                   {"tp_pessoa", auxtp_pessoa},
                   {"id_disp", auxid_disp},
                   {"id_equip", auxid_equip},
                   {"id_equip_tp", auxid_equip_tp},
                   {"critica", auxcritica},
                   {"rele", auxRele},
                   {"valida_on_off", auxvalida_on_off.toUpper()},
                   {"datahoraevt", auxdatahoraevt}});
}

QString Json_0022(const QString &auxexibe_monitor, const QString &evento, const QString &id_pessoa,
                  const QString &id_equip, const QString &id_dispositivo, const QString &serial,
                  const QString &data, const QString &hora, const QString &rele,
                  const QString &tp_pessoa, const QString &id_evento, const QString &cat_1leitor,
                  const QString &atua_pessoa_es, const QString &atua_visita_es)
{
    return simple("0022", QStringLiteral("A"),
                  {{"exibe_monitor", auxexibe_monitor},
                   {"evento", evento},
                   {"id_pessoa", id_pessoa},
                   {"id_equip", id_equip},
                   {"id_dispositivo", id_dispositivo},
                   {"serial", serial},
                   {"data", data},
                   {"hora", hora},
                   {"rele", rele},
                   {"tp_pessoa", tp_pessoa},
                   {"id_evento", id_evento},
                   {"cat_1leitor", cat_1leitor},
                   {"atua_pessoa_es", atua_pessoa_es},
                   {"atua_visita_es", atua_visita_es}});
}

QString Json_0024(const QString &client, const QString &id_equipo, const QString &rele,
                  const QString &cd_tp_equipo, const QString &id_codigo_ctl_eqt,
                  const QString &ic_catr_inv)
{
    return simple("0024", client,
                  {{"id_equipo", id_equipo},
                   {"rele", rele},
                   {"cd_tp_equipo", cd_tp_equipo},
                   {"id_codigo_ctl_eqt", id_codigo_ctl_eqt},
                   {"ic_catr_inv", ic_catr_inv}});
}

QString Json_0025(const QString &client, const QString &controle)
{
    return simple("0025", client, {{"dispositivo", controle}});
}

QString Json_0029(const QString &client, const QString &dados)
{
    return simple("0029", client, {{"dados", dados}});
}

QString Json_0035(const QString &client, const QString &dispositivo)
{
    return simple("0035", client, {{"dispositivo", dispositivo}});
}

QString Json_0036(const QString &auxClient, const QString &auxid_pessoa, const QString &auxid_equip,
                  const QString &auxdispositivo, const QString &auxrele, const QString &auxid_disp)
{
    return simple("0036", auxClient,
                  {{"id_pessoa", auxid_pessoa},
                   {"id_equip", auxid_equip},
                   {"id_tp_disp", auxdispositivo},
                   {"id_disp", auxid_disp},
                   {"rele", auxrele}});
}

QString Json_0040(const QString &client, const QString &ipfacial)
{
    return simple("0040", client, {{"ipfacial", ipfacial}});
}

QString Json_0043(const QString &client, const QString &usuario, const QString &id_codigo_eqt,
                  const QString &id_codigo_eqp, const QString &id_codigo_ctl_eqt,
                  const QString &rele)
{
    return simple("0043", client,
                  {{"usuario", usuario},
                   {"id_codigo_eqt", id_codigo_eqt},
                   {"id_codigo_eqp", id_codigo_eqp},
                   {"id_codigo_ctl_eqt", id_codigo_ctl_eqt},
                   {"rele", rele}});
}

QString Json_0046(const QString &client, const QString &id_equipo, const QString &ip_equipo,
                  const QString &porta_equipo, const QString &rele, const QString &cd_tp_equipo)
{
    return simple("0046", client,
                  {{"id_equipo", id_equipo},
                   {"ip_equipo", ip_equipo},
                   {"porta_equipo", porta_equipo},
                   {"rele", rele},
                   {"cd_tp_equipo", cd_tp_equipo}});
}

QString Json_0049(const QString &client, const QString &tipotag, const QString &dataevento,
                  const QString &horaevento, const QString &id_ip, const QString &id_codigo_dsp)
{
    return simple("0049", client,
                  {{"tipotag", tipotag},
                   {"dataevento", dataevento},
                   {"horaevento", horaevento},
                   {"id_ip", id_ip},
                   {"id_codigo_dsp", id_codigo_dsp}});
}

// ---- Distribution and loads ------------------------------------------------------------------

QString Json_0003(const QString &client, const QString &progsol)
{
    return simple("0003", client, {{"progsol", progsol}});
}

QString Json_0003A(const QString &client) { return simple("0003A", client, {}); }
QString Json_0003B(const QString &client) { return simple("0003B", client, {}); }
QString Json_0004(const QString &client) { return simple("0004", client, {}); }

QString Json_0023(const QString &client, const QString &tp_atualiza, const QString &caption,
                  const QString &id_equipo, const QString &seq_carga, const QString &ip_notin)
{
    return simple("0023", client,
                  {{"tp_atualiza", tp_atualiza},
                   {"caption", caption},
                   {"id_equipo", id_equipo},
                   {"seq_carga", seq_carga},
                   {"ip_notin", ip_notin}});
}

QString Json_0028(const QString &client, const QString &dados)
{
    return simple("0028", client, {{"dados", dados}});
}

QString Json_0034(const QString &client, const QString &dados)
{
    return simple("0034", client, {{"dados", dados}});
}

// ---- Guarita module configuration -----------------------------------------------------------

QString Json_0005(const QString &client, const QString &dados) { return simple("0005", client, {{"dados", dados}}); }
QString Json_0006(const QString &client, const QString &dados) { return simple("0006", client, {{"dados", dados}}); }
QString Json_0007(const QString &client, const QString &dados) { return simple("0007", client, {{"dados", dados}}); }
QString Json_0008(const QString &client, const QString &dados) { return simple("0008", client, {{"dados", dados}}); }

QString Json_0009(const QString &client, const QString &dados, const QString &parte)
{
    return simple("0009", client, {{"dados", bare(dados)}, {"parte", parte}});
}

QString Json_0010(const QString &client, const QString &dados)
{
    return simple("0010", client, {{"dados", bare(dados)}});
}

QString Json_0011(const QString &client, const QString &timeout, const QString &dados)
{
    return simple("0011", client, {{"timeout", bare(timeout)}, {"dados", dados}});
}

QString Json_0012(const QString &client, const QString &dados, const QString &parte)
{
    return simple("0012", client, {{"dados", bare(dados)}, {"parte", parte}});
}

QString Json_0013(const QString &client, const QString &dados) { return simple("0013", client, {{"dados", dados}}); }
QString Json_0014(const QString &client, const QString &dados) { return simple("0014", client, {{"dados", dados}}); }
QString Json_0015(const QString &client, const QString &dados) { return simple("0015", client, {{"dados", dados}}); }

QString Json_0016(const QString &client, const QString &dados, const QString &parte)
{
    return simple("0016", client, {{"dados", bare(dados)}, {"parte", parte}});
}

QString Json_0026(const QString &client, const QString &dados) { return simple("0026", client, {{"dados", dados}}); }
QString Json_0048(const QString &client, const QString &dados) { return simple("0048", client, {{"dados", dados}}); }

QString Json_0050(const QString &client, const QString &dados, const QString &timeout,
                  const QString &jsonretorno)
{
    return simple("0050", client, {{"dados", dados}, {"timeout", timeout}, {"jsonretorno", jsonretorno}});
}

const QStringList &Json_0027_Chaves()
{
    static const QStringList c = {QStringLiteral("tipo"), QStringLiteral("sr"), QStringLiteral("wd"),
                                  QStringLiteral("id"),   QStringLiteral("un"), QStringLiteral("bl"),
                                  QStringLiteral("gr"),   QStringLiteral("cd"), QStringLiteral("rp"),
                                  QStringLiteral("ct"),   QStringLiteral("ua"), QStringLiteral("bt"),
                                  QStringLiteral("pl"),   QStringLiteral("fb"), QStringLiteral("cr")};
    return c;
}

const QStringList &Json_0027_Titulos()
{
    static const QStringList t = {
        QStringLiteral("0-Reg."),         QStringLiteral("1-Tipo"),        QStringLiteral("2-Serial"),
        QStringLiteral("3-Wiegand"),      QStringLiteral("4-Identificação"), QStringLiteral("5-Unidade"),
        QStringLiteral("6-Bloco"),        QStringLiteral("7-Nome Pessoa"), QStringLiteral("8-Status"),
        QStringLiteral("9-Receptores"),   QStringLiteral("10-Contador"),   QStringLiteral("11-Ult. Acion."),
        QStringLiteral("12-Bateria"),     QStringLiteral("13-Placa"),      QStringLiteral("14-Fabricante"),
        QStringLiteral("15-Cor")};
    return t;
}

QString Json_0027(const QString &client, const QString &fim, const QString &rowcount,
                  const QList<QStringList> &dispositivos)
{
    std::vector<std::string> chaves;
    for (const QString &c : Json_0027_Chaves())
        chaves.push_back(c.toStdString());
    ordered_json lista = ordered_json::array();
    for (const QStringList &d : dispositivos) {
        ordered_json o = ordered_json::object();
        for (int i = 0; i < int(chaves.size()); ++i)
            o[chaves[size_t(i)]] = utf8(i < d.size() ? d.at(i) : QString());
        lista.push_back(std::move(o));
    }
    return simple("0027", client, {{"fim", fim}, {"rowcount", rowcount}, {"dispositivos", std::move(lista)}});
}

QString Json_0097(const QString &client, const QString &dados, const QString &clientBusy)
{
    return simple("0097", client, {{"dados", dados}, {"clientBusy", clientBusy}});
}

QString Json_0098(const QString &client, const QString &dados, const QString &erro,
                  const QString &jsonretorno)
{
    return simple("0098", client, {{"dados", dados}, {"erro", erro}, {"jsonretorno", jsonretorno}});
}

QString Json_0099(const QString &client, const QString &dados, const QString &timeout,
                  const QString &jsonretorno)
{
    return simple("0099", client, {{"dados", dados}, {"timeout", timeout}, {"jsonretorno", jsonretorno}});
}

// ---- Photo stations ------------------------------------------------------------------------

QString Json_0019(const QString &client, const QString &connectionstr, const QString &dir_app,
                  const QString &ip_server, const QString &porta_server, const QString &foto_pes,
                  const QString &foto_vis, const QString &foto_car, const QString &foto_enc,
                  const QString &compactada, const QString &dirtemp, const QString &mon_principal)
{
    return ParaLinhaComando(simple("0019", client,
                                   {{"connectionstr", connectionstr},
                                    {"dir_app", dir_app},
                                    {"ip_server", ip_server},
                                    {"porta_server", porta_server},
                                    {"foto_pes", foto_pes},
                                    {"foto_vis", foto_vis},
                                    {"foto_car", foto_car},
                                    {"foto_enc", foto_enc},
                                    {"compactada", compactada},
                                    {"dirtemp", dirtemp},
                                    {"mon_principal", mon_principal}}));
}

QString Json_0020(const QString &client, const QString &id_pessoa, const QString &tp_foto,
                  const QString &data_hora, const QString &pos_left, const QString &pos_top,
                  const QString &mon_principal)
{
    return simple("0020", client,
                  {{"id_pessoa", id_pessoa},
                   {"tp_foto", tp_foto},
                   {"data_hora", data_hora},
                   {"pos_left", pos_left},
                   {"pos_top", pos_top},
                   {"mon_principal", mon_principal}});
}

QString Json_0021(const QString &client, const QString &id_pessoa, const QString &tp_foto,
                  const QString &data_hora)
{
    return simple("0021", client, {{"id_pessoa", id_pessoa}, {"tp_foto", tp_foto}, {"data_hora", data_hora}});
}

// ---- Visitor synchroniser ------------------------------------------------------------------

QString Json_0037(const QString &auxClient, const QString &auxid_visitante,
                  const QString &auxtipo_atua, const QString &auxid_bve)
{
    return simple("0037", auxClient,
                  {{"id_pessoa", auxid_visitante}, {"tipo_atua", auxtipo_atua}, {"id_bve", auxid_bve}});
}

QString Json_0038(const QString &client, const QString &id_pessoa, const QString &status,
                  const QString &erros)
{
    // The items go between brackets; items that are not JSON are kept as one text.
    ordered_json lista = ordered_json::array();
    if (!erros.trimmed().isEmpty()) {
        const std::string itens = "[" + utf8(erros) + "]";
        lista = lerJsonExterno(itens.data(), itens.data() + itens.size());
        if (lista.is_discarded())
            lista = ordered_json::array({utf8(erros)});
    }
    return simple("0038", client, {{"id_pessoa", id_pessoa}, {"status", status}, {"erros", lista}});
}

QString Json_0038(const QString &client, const QString &id_pessoa, const QString &status,
                  const QStringList &erros)
{
    ordered_json lista = ordered_json::array();
    for (const QString &e : erros)
        lista.push_back(utf8(e));
    return simple("0038", client, {{"id_pessoa", id_pessoa}, {"status", status}, {"erros", lista}});
}

QString Json_0039(const QString &client) { return simple("0039", client, {{"status", "OCUPADO"}}); }

QString Json_0041(const QString &client, const QString &status)
{
    return simple("0041", client, {{"status", status}});
}

// ---- Hand-overs and heartbeat --------------------------------------------------------------

QString Json_0030(const QString &client, const QString &dados) { return simple("0030", client, {{"dados", dados}}); }

QString Json_0031(const QString &client, const QString &eqpto, const QString &color)
{
    return simple("0031", client, {{"eqpto", eqpto}, {"color", color}});
}

QString Json_0032(const QString &client, const QString &dados) { return simple("0032", client, {{"dados", dados}}); }
QString Json_0033(const QString &client, const QString &dados) { return simple("0033", client, {{"dados", dados}}); }
QString Json_0042(const QString &client, const QString &tag) { return simple("0042", client, {{"tag", tag}}); }

QString Json_0045(const QString &client, const QString &retornohbeat)
{
    return simple("0045", client, {{"retornohbeat", retornohbeat}});
}

QString Json_0047(const QString &client, const QString &ip, const QString &color)
{
    return simple("0047", client, {{"ip", ip}, {"color", color}});
}

} // namespace velmor

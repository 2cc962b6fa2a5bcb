#include "IntelbrasCarga.h"

#include "LoaderFrame.h"

namespace velmor::intelbras {

using namespace velmor::carga;

static const QString kSetup = QStringLiteral("SETUP_ITB");

PerfilCarga IntelbrasCarga::perfil()
{
    PerfilCarga p;
    p.programa = QStringLiteral("IntelbrasLoader");
    p.captionDesenho = QStringLiteral("ITB-Carga");
    p.prefixo = QStringLiteral("ITB-");
    p.tituloPessoa = QStringLiteral("ITB-Carga Pessoa em Andamento");
    p.modoSetup = kSetup;
    p.familia = 7;
    p.tipoEquipamento = 18;
    p.colunaPorta = QStringLiteral("CD_PORTA_HTTP_INTELBRAS_PAR");
    p.timeoutS = 5;
    p.ping = false;
    p.ipNotin = false;
    p.nomeIndice = QStringLiteral("IntelIndex");
    p.codigo400 = QString();   // a refused request is shown, not logged
    p.passoFace = AddFace;
    p.tipoDigital = 0;
    p.expandida = QSize(466, 418);
    p.codigoTimeout = QStringLiteral("&hTRED");
    p.juntarArgumentos = true;
    p.configNaPastaDoPrograma = true;
    p.pessoasPorTerminal = true;
    return p;
}

IntelbrasCarga::IntelbrasCarga(CargaFrame &frame, QObject *parent) : QObject(parent), m_f(frame)
{
    m_f.setCadeia(this);
    m_cli.setCodificacao(IntelbrasCgiClient::Codificacao::Windows1252);
    connect(&m_cli, &IntelbrasCgiClient::requestDone, &m_f, &CargaFrame::requestDone);
}

void IntelbrasCarga::abortar()
{
    m_faceEmVoo = false;
    m_cli.abortar();
}

void IntelbrasCarga::enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo, bool armar)
{
    if (armar)
        m_f.armarTimeout();
    m_f.mostrarRequisicao(QString::fromLatin1(metodo), m_cli.url(path), corpo, passo);
    if (!m_cli.enviar(passo, metodo, path, corpo))
        m_f.showStatus(QStringLiteral("Erro ao enviar a requisição: ") + m_cli.url(path));
}

QString IntelbrasCarga::plano() const
{
    // Schedule 0 is "always": the number of every person of a terminal with free time.
    if (m_f.terminal().livre())
        return QStringLiteral("0");
    return QString::number(pessoa().grupo);
}

void IntelbrasCarga::iniciarCadeia()
{
    m_faceEmVoo = false;
    const TerminalCarga &t = m_f.terminal();
    m_cli.configurar(t.ip, QString(), t.usuarioWeb, t.senhaWeb);
    enviar(GetSession, "GET", IntelbrasPath::SerialNo, QByteArray(), false);
}

void IntelbrasCarga::passo(const RespostaHttp &r)
{
    m_faceEmVoo = false;
    const QString &modo = m_f.modo();
    if (modo == kSetup)
        passoSetup(r.passo);
    else if (modo == CargaFrame::kHorario)
        passoHorario(r.passo);
    else if (modo == CargaFrame::kPessoa)
        passoPessoa(r.passo);
    else if (modo == CargaFrame::kTotal)
        passoTotal(r.passo);
}

void IntelbrasCarga::passoSetup(int p)
{
    const TerminalCarga &t = m_f.terminal();
    switch (p) {
    case GetSession:
        m_f.limparMemo();
        m_f.rotulo(QStringLiteral("ITB_GETSESSION"), true);
        enviar(DataHora, "GET", IntelbrasPath::clock(QDateTime::currentDateTime()));
        return;
    case DataHora:
        m_f.rotulo(QStringLiteral("ITB_DATAHORA"));
        enviar(CancAlmPorta, "PUT", IntelbrasPath::eventPictures(t.ipServidor, t.portaEvento));
        return;
    case CancAlmPorta:
        m_f.rotulo(QStringLiteral("ITB_CANCALMPORTA"));
        enviar(ModoOper, "GET", IntelbrasPath::SensorOff);
        return;
    case ModoOper:
        m_f.rotulo(QStringLiteral("ITB_MODOOPER"));
        enviar(DisablePic, "GET", IntelbrasPath::DeviceMode);
        return;
    case DisablePic:
        m_f.rotulo(QStringLiteral("ITB_DISABLEPIC"));
        enviar(HostEvent, "GET", IntelbrasPath::UploadPicOff);
        return;
    case HostEvent:
        m_f.rotulo(QStringLiteral("ITB_HOSTEVENT"));
        m_f.proximoSetup();
        return;
    }
}

PlanoIntelbras IntelbrasCarga::Carregar_Plano_Horario(const QList<LinhaHorario> &fila, qsizetype &pos,
                                                      const QString &horarioLivre)
{
    const qint64 grupo = fila.at(pos).grupo;
    QList<JanelaHorario> janelas;
    for (; pos < fila.size() && fila.at(pos).grupo == grupo; ++pos) {
        const LinhaHorario &h = fila.at(pos);
        JanelaHorario j;
        j.inicio = h.inicio;
        j.fim = h.fim;
        std::copy(std::begin(h.dias), std::end(h.dias), std::begin(j.dias));
        janelas.append(j);
    }
    if (horarioLivre != QLatin1String("N"))
        return planoLivre();
    return planoDoGrupo(grupo, janelas);
}

void IntelbrasCarga::passoHorario(int p)
{
    m_f.showStatus(QStringLiteral("Atualizando Horarios!"));
    if (p == AddHorario) {
        m_f.proximoHorario();
        return;
    }
    if (p != GetSession)
        return;
    m_f.limparMemo();
    m_f.showStatus(QStringLiteral("HORARIO %1 ---->>> ITB_GETSESSION").arg(m_auxIndPlano));
    if (m_auxIndPlano < kPlanosFixos) {
        const int n = m_auxIndPlano++;
        enviar(GetSession, "GET", Limpar_Plano_Horario(n));
        return;
    }
    QList<LinhaHorario> &fila = m_f.horarios();
    qsizetype &pos = m_f.posHorario();
    if (pos < fila.size()) {
        enviar(AddHorario, "GET", Carregar_Plano_Horario(fila, pos, m_f.terminal().horarioLivre).path());
        return;
    }
    // A terminal with free time and no group of its own still gets its whole-day schedule.
    enviar(AddHorario, "GET", planoLivre().path());
}

void IntelbrasCarga::enviarUsuario(int passo, const QString &plano)
{
    const auto [de, ate] = m_f.validade(pessoa());
    enviar(passo, "POST", IntelbrasPath::InsertUser, IntelbrasCorpo::usuario(id(), pessoa().nome, plano, de, ate));
}

void IntelbrasCarga::passoPessoa(int p)
{
    switch (p) {
    case GetSession:
        m_f.limparMemo();
        m_f.rotulo(QStringLiteral("ITB_GETSERIAL"));
        enviar(DelUser, "GET", IntelbrasPath::removeUser(id()));
        return;
    case DelUser:
        m_f.rotulo(QStringLiteral("ITB_DELUSER"));
        m_f.showStatus(QStringLiteral("Atualizando -->> ") + pessoa().nome);
        m_f.escreverE();
        // An entitled person is created again whatever the row asked for.
        if (m_f.entitulada(pessoa().pessoa)) {
            m_f.showStatus(QStringLiteral("Atualizando : ") + pessoa().nome);
            enviarUsuario(AddUser, plano());
        } else {
            m_f.desarmarTimeout();
            m_f.proximaPessoa();
        }
        return;
    case AddUser: {
        m_f.rotulo(QStringLiteral("ITB_ADDPLAN"));
        const QString cartao = m_f.Verificar_Cartao(pessoa().pessoa, pessoa().virtualAutom);
        if (!cartao.isEmpty())
            enviar(AddCard, "POST", IntelbrasPath::InsertCard, IntelbrasCorpo::cartao(id(), cartao));
        else
            enviar(DelFace, "PUT", IntelbrasPath::removeFace(id()));
        return;
    }
    case AddCard:
        m_f.rotulo(QStringLiteral("ITB_ADDCARD"));
        enviar(DelFace, "PUT", IntelbrasPath::removeFace(id()));
        return;
    case DelFace:
        m_f.rotulo(QStringLiteral("ITB_DELFACE"));
        m_f.escreverI();
        if (!enviarFoto()) {
            m_f.desarmarTimeout();
            m_f.proximaPessoa();
        }
        return;
    case AddFace:
        m_f.rotulo(QStringLiteral("ITB_ADDFACE"));
        Gravar_Foto_Recusada(m_f.database(), m_f.perfil().programa, pessoa().pessoa, QVariant());
        m_f.escreverI();
        m_f.proximaPessoa();
        return;
    }
}

void IntelbrasCarga::passoTotal(int p)
{
    if (m_esvaziando) {
        // Nobody is entitled: the terminal holds nobody now, so the request is done.
        if (p == DelAllUser) {
            m_f.desarmarTimeout();
            m_f.fecharRecarga();
            m_f.showStatus(QStringLiteral("Nada para Atualizar"));
            m_f.encerrar(m_f.tempos().esperaMs);
        }
        return;
    }
    if (p == GetSession && m_f.primVez()) {
        m_f.rotulo(QStringLiteral("ITB_GETSESSION"));
        enviar(DelAllUser, "GET", IntelbrasPath::RemoveAll);
        return;
    }
    switch (p) {
    case GetSession:
    case DelAllUser:
        m_f.setPrimVez(false);   // the terminal is empty now
        m_f.rotulo(QStringLiteral("ITB_DELALLUSER"));
        m_f.showStatus(QStringLiteral("Atualizando -->> ") + pessoa().nome);
        m_f.limparDistribuicao();
        if (m_f.entitulada(pessoa().pessoa)) {
            enviarUsuario(AddUser, QString());
        } else {
            m_f.showStatus(QStringLiteral("Usuario sem dispositivos!"));
            m_f.desarmarTimeout();
            m_f.proximoTotal();
        }
        return;
    case AddUser:
        m_f.rotulo(QStringLiteral("ITB_ADDUSER"));
        m_f.showStatus(pessoa().nome);
        enviarUsuario(AddPlan, plano());
        return;
    case AddPlan: {
        m_f.rotulo(QStringLiteral("ITB_ADDPLAN"));
        const QString cartao = m_f.Verificar_Cartao(pessoa().pessoa, pessoa().virtualAutom);
        if (!cartao.isEmpty()) {
            enviar(AddCard, "POST", IntelbrasPath::InsertCard, IntelbrasCorpo::cartao(id(), cartao));
            return;
        }
        [[fallthrough]];
    }
    case AddCard:
        if (p == AddCard)
            m_f.rotulo(QStringLiteral("ITB_ADDCARD"));
        if (!enviarFoto()) {
            m_f.desarmarTimeout();
            m_f.proximoTotal();
        }
        return;
    case AddFace:
        m_f.rotulo(QStringLiteral("ITB_ADDFACE"));
        Gravar_Foto_Recusada(m_f.database(), m_f.perfil().programa, pessoa().pessoa, QVariant());
        m_f.proximoTotal();
        return;
    }
}

bool IntelbrasCarga::enviarFoto()
{
    const qint64 pes = pessoa().pessoa;
    if (pes <= 0 || !m_f.Verifica_Facial_Ativa(pes))
        return false;
    bool existe = false;
    const QByteArray foto = m_f.lerFoto(pes, &existe);
    if (!existe || foto.isEmpty())
        return false;
    m_f.showStatus(QStringLiteral("Enviando Face ID Pessoa -->>") + id());
    enviar(AddFace, "PUT", IntelbrasPath::AddFace, IntelbrasCorpo::face(id(), QString::fromLatin1(foto.toBase64())));
    m_faceEmVoo = true;
    return true;
}

void IntelbrasCarga::nadaEntitulado()
{
    m_esvaziando = true;
    const TerminalCarga &t = m_f.terminal();
    m_cli.configurar(t.ip, QString(), t.usuarioWeb, t.senhaWeb);
    m_f.showStatus(QStringLiteral("TOTAL ---->>> ITB_DELALLUSER"));
    enviar(DelAllUser, "GET", IntelbrasPath::RemoveAll);
}

bool IntelbrasCarga::semTerminais()
{
    // Nothing reaches a terminal; the loader ends through the command time-out.
    m_f.setModo(CargaFrame::kLimpa);
    m_f.showStatus(QStringLiteral("LIMPA ---->>> "));
    m_f.armarTimeout();
    return true;
}

bool IntelbrasCarga::aposFalha(const RespostaHttp &r)
{
    m_faceEmVoo = m_faceEmVoo && r.status == 400;
    if (!r.erroTransporte)
        m_f.showStatus(QStringLiteral("Post falhou!!!"));
    // A terminal that refuses the request (not its credentials) costs its own item only.
    const bool recusa = r.erroTransporte || (r.status >= 400 && r.status != 401 && r.status != 407);
    const QString &modo = m_f.modo();
    if (!recusa || modo == CargaFrame::kTotal || (modo == CargaFrame::kPessoa && r.status == 400))
        return false;   // the frame's way: a 400 moves on (a face refused is marked), the rest end the load
    if (r.erroTransporte)
        m_f.showStatus(QStringLiteral("Post falhou com o erro #%1").arg(r.codigoErro));
    else if (r.json() && !r.corpo.isEmpty())
        m_f.memo(QStringLiteral("Erro IntelIndex : %1 ").arg(r.passo) + QString::fromUtf8(r.corpo.left(400)));
    m_f.falhou();
    if (modo == kSetup)
        m_f.proximoSetup();
    else if (modo == CargaFrame::kHorario)
        m_f.proximoHorario();
    else if (modo == CargaFrame::kPessoa)
        m_f.proximaPessoa();
    else
        return false;
    return true;
}

bool IntelbrasCarga::aposTimeout()
{
    const QString &modo = m_f.modo();
    if (modo == CargaFrame::kLimpa) {
        m_f.encerrar(m_f.tempos().encerrarErroMs);
        return true;
    }
    if (modo == kSetup) {
        m_f.falhou();
        m_f.proximoSetup();
        return true;
    }
    if (modo == CargaFrame::kHorario) {
        m_f.falhou();
        m_f.proximoHorario();
        return true;
    }
    if (modo == CargaFrame::kPessoa) {
        // The load ends here; its remaining rows wait for the next one.
        m_f.falhou();
        m_f.encerrar(m_f.tempos().encerrarErroMs);
        return true;
    }
    return false;
}

} // namespace velmor::intelbras

#include "HikvisionCarga.h"

#include "Validacao.h"

namespace velmor::hikvision {

using namespace velmor::carga;

static const QString kSetup = QStringLiteral("SETUP_HIK");

PerfilCarga HikvisionCarga::perfil()
{
    PerfilCarga p;
    p.programa = QStringLiteral("Carga_HIKVISION");
    p.captionDesenho = QStringLiteral("HIK-Carga");
    p.prefixo = QStringLiteral("HIK-");
    p.tituloPessoa = QStringLiteral("HIK-Carga Pessoa em Andamento");
    p.modoSetup = kSetup;
    p.familia = 4;
    p.tipoEquipamento = 14;
    p.colunaPorta = QStringLiteral("CD_PORTA_HTTP_HIKVISION_PAR");
    p.timeoutS = 5;
    p.ping = true;
    p.ipNotin = false;
    p.nomeIndice = QStringLiteral("HikIndex");
    p.codigo400 = QStringLiteral("Trget2");
    p.passoFace = AddFace;
    p.tipoDigital = 14;
    p.expandida = QSize(466, 418);
    return p;
}

HikvisionCarga::HikvisionCarga(CargaFrame &frame, QObject *parent) : QObject(parent), m_f(frame)
{
    m_f.setCadeia(this);
    connect(&m_cli, &IsapiClient::requestDone, &m_f, &CargaFrame::requestDone);
}

void HikvisionCarga::abortar()
{
    m_faceEmVoo = false;
    m_cli.abortar();
}

void HikvisionCarga::enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo,
                            const QString &tipo, bool armar)
{
    if (armar)
        m_f.armarTimeout();
    m_f.mostrarRequisicao(QString::fromLatin1(metodo), m_cli.url(path), corpo, passo, tipo);
    if (!m_cli.enviar(passo, metodo, path, corpo, tipo))
        m_f.showStatus(QStringLiteral("Erro ao enviar a requisição: ") + m_cli.url(path));
}

QString HikvisionCarga::plano() const
{
    if (pessoa().horarioLivre == QLatin1String("S") || m_f.terminal().livre())
        return QStringLiteral("1");
    return QString::number(pessoa().grupo);
}

void HikvisionCarga::iniciarCadeia()
{
    m_faceEmVoo = false;
    const TerminalCarga &t = m_f.terminal();
    m_cli.configurar(t.ip, t.usuarioWeb, t.senhaWeb);
    enviar(GetSession, "GET", IsapiPath::DeviceInfo, QByteArray(), QStringLiteral("json"), false);
}

void HikvisionCarga::passo(const RespostaHttp &r)
{
    const int p = r.passo;
    const QString &modo = m_f.modo();
    m_faceEmVoo = false;
    const TerminalCarga &t = m_f.terminal();

    if (modo == kSetup) {
        switch (p) {
        case GetSession:
            m_f.limparMemo();
            m_f.rotulo(QStringLiteral("HIK_GETSESSION"), true);
            enviar(DataHora, "PUT", IsapiPath::Time, IsapiCorpo::tempo(QDateTime::currentDateTime(), fusoHorarioMinutos()),
                   QStringLiteral("xml"));
            return;
        case DataHora:
            m_f.rotulo(QStringLiteral("HIK_DATAHORA"));
            enviar(HostEvent, "PUT", IsapiPath::HttpHosts, IsapiCorpo::hosts(t.ipServidor, t.portaEvento), QStringLiteral("xml"));
            return;
        case HostEvent:
            m_f.rotulo(QStringLiteral("HIK_HOSTEVENT"));
            enviar(AcsCfg, "PUT", IsapiPath::AcsCfg, IsapiCorpo::acsCfg());
            return;
        case AcsCfg:
            m_f.proximoSetup();
            return;
        }
        return;
    }

    if (modo == CargaFrame::kHorario) {
        switch (p) {
        case GetSession:
            m_f.limparMemo();
            m_f.rotulo(QStringLiteral("HIK_GETSESSION"), true);
            enviarPlanoSemana();
            return;
        case AddHorario:
            m_f.rotulo(QStringLiteral("HIK_ADDHORARIO"), true);
            enviar(PlanTemplate, "PUT", IsapiPath::planTemplate(m_planoAtual), IsapiCorpo::modeloPlano(m_nomeModelo, m_planoAtual));
            return;
        case PlanTemplate:
            m_f.proximoHorario();
            return;
        }
        return;
    }

    if (modo == CargaFrame::kLimpa) {
        if (p == AcsCfg) {
            m_f.fecharRecarga();
            m_f.showStatus(QStringLiteral("Nada para Atualizar"));
            m_f.encerrar(m_f.tempos().esperaMs);
        }
        return;
    }

    const bool total = modo == CargaFrame::kTotal;
    switch (p) {
    case GetSession:
        if (total) {
            if (m_f.primVez()) {
                m_f.rotulo(QStringLiteral("HIK_GETSESSION"));
                enviar(DelAllUser, "PUT", IsapiPath::UserDelete, IsapiCorpo::apagarTodos());
            } else {
                continuarTotal();
            }
            return;
        }
        m_f.limparMemo();
        m_f.rotulo(QStringLiteral("HIK_GETSESSION"));
        enviar(DelUser, "PUT", IsapiPath::UserDelete, IsapiCorpo::apagarUsuario(QString::number(pessoa().pessoa)));
        return;
    case DelAllUser:
        m_f.setPrimVez(false);   // the terminal is empty now
        continuarTotal();
        return;
    case DelUser:
        m_f.rotulo(QStringLiteral("HIK_DELUSER"));
        m_f.escreverE();
        if (pessoa().inclusao == QLatin1String("S") && m_f.entitulada(pessoa().pessoa)) {
            m_f.showStatus(QStringLiteral("Atualizando -->> ") + pessoa().nome);
            m_f.armarTimeout();   // the pause counts against the step
            m_f.pausaPessoa([this] { enviarUsuario(AddUser); });
        } else {
            m_f.proximaPessoa();
        }
        return;
    case AddUser:
        m_f.rotulo(QStringLiteral("HIK_ADDUSER"));
        enviarUsuario(AddPlan);
        return;
    case AddPlan:
        m_f.rotulo(QStringLiteral("HIK_ADDPLAN"));
        depoisDoPlano();
        return;
    case AddCard:
        m_f.rotulo(QStringLiteral("HIK_ADDCARD"));
        m_posDigital = 0;
        proximaDigitalOuFace();
        return;
    case AddDigital:
        m_f.rotulo(QStringLiteral("HIK_ADDDIGITAL"));
        ++m_posDigital;
        proximaDigitalOuFace();
        return;
    case DelFace:
        m_f.rotulo(QStringLiteral("HIK_DELFACE"));
        // With a face to send, the row is closed only once the terminal took it.
        if (!enviarFoto()) {
            m_f.escreverI();
            m_f.desarmarTimeout();
            m_f.proximaPessoa();
        }
        return;
    case AddFace:
        m_f.rotulo(QStringLiteral("HIK_ADDFACE"));
        m_f.gravarFotoRecusada(pessoa().pessoa, QStringLiteral("N"));
        if (total) {
            m_f.proximoTotal();
        } else {
            m_f.escreverI();
            m_f.proximaPessoa();
        }
        return;
    }
}

void HikvisionCarga::continuarTotal()
{
    m_f.rotulo(QStringLiteral("HIK_DELALLUSER"));
    m_f.showStatus(QStringLiteral("Atualizando -->> ") + pessoa().nome);
    m_f.limparDistribuicao();
    if (m_f.entitulada(pessoa().pessoa))
        enviarUsuario(AddUser);
    else
        m_f.proximoTotal();
}

void HikvisionCarga::enviarUsuario(int passo)
{
    const auto [de, ate] = m_f.validade(pessoa());
    const QString fmt = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    const QString id = QString::number(pessoa().pessoa);
    if (passo == AddUser)
        enviar(AddUser, "POST", IsapiPath::UserRecord, IsapiCorpo::usuario(id, pessoa().nome, de.toString(fmt), ate.toString(fmt)));
    else
        enviar(AddPlan, "PUT", IsapiPath::UserSetUp,
               IsapiCorpo::usuarioComDireitos(id, pessoa().nome, de.toString(fmt), ate.toString(fmt), plano()));
}

void HikvisionCarga::depoisDoPlano()
{
    const qint64 id = pessoa().pessoa;
    m_cartao = m_f.Verificar_Cartao(id, pessoa().virtualAutom);
    m_digitais = m_f.Pegar_Templates(id);
    m_posDigital = 0;
    if (!m_cartao.isEmpty()) {
        enviar(AddCard, "PUT", IsapiPath::CardSetUp, IsapiCorpo::cartao(QString::number(id), m_cartao));
        return;
    }
    proximaDigitalOuFace();
}

void HikvisionCarga::proximaDigitalOuFace()
{
    const QString id = QString::number(pessoa().pessoa);
    if (m_posDigital < m_digitais.size()) {
        const carga::Digital &d = m_digitais.at(m_posDigital);
        enviar(AddDigital, "POST", IsapiPath::FingerSetUp,
               IsapiCorpo::digital(id, d.dedo, CargaFrame::Tipo_Biometria(d.panico), d.modelo));
        return;
    }
    if (m_f.modo() == CargaFrame::kPessoa) {
        enviar(DelFace, "PUT", IsapiPath::FaceDelete, IsapiCorpo::apagarFace(id));
        return;
    }
    // A full load deleted every user first: no face to delete.
    if (!enviarFoto()) {
        m_f.desarmarTimeout();
        m_f.proximoTotal();
    }
}

bool HikvisionCarga::enviarFoto()
{
    const qint64 id = pessoa().pessoa;
    if (id <= 0 || !m_f.Verifica_Facial_Ativa(id))
        return false;
    bool existe = false;
    const QByteArray foto = m_f.lerFoto(id, &existe);
    if (!existe)
        return false;
    m_f.armarTimeout();
    m_f.mostrarRequisicao(QStringLiteral("POST"), m_cli.url(IsapiPath::FaceRecord),
                          QByteArrayLiteral("(foto de ") + QByteArray::number(foto.size()) + " bytes)", AddFace,
                          QStringLiteral("multipart"));
    m_faceEmVoo = true;
    if (!m_cli.enviarFace(AddFace, QString::number(id), pessoa().nome, foto)) {
        m_faceEmVoo = false;
        m_f.showStatus(QStringLiteral("Erro ao enviar a requisição: ") + m_cli.url(IsapiPath::FaceRecord));
        m_f.gravarFotoRecusada(id, QStringLiteral("S"));
        return false;
    }
    return true;
}

QList<IsapiCorpo::EntradaSemana> HikvisionCarga::planoSemana(const QList<LinhaHorario> &linhas)
{
    static const char *dias[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // Rows keep Monday first; the plan runs from Sunday.
    static const int indice[] = {6, 0, 1, 2, 3, 4, 5};
    QList<IsapiCorpo::EntradaSemana> out;
    for (int n = 1; n <= kMaxHorariosPlano; ++n) {
        for (int d = 0; d < 7; ++d) {
            IsapiCorpo::EntradaSemana e;
            e.week = QString::fromLatin1(dias[d]);
            e.id = n;
            if (n <= linhas.size() && linhas.at(n - 1).dias[indice[d]]) {
                e.enable = true;
                e.inicio = linhas.at(n - 1).inicio;
                e.fim = linhas.at(n - 1).fim;
            }
            out.append(e);
        }
    }
    return out;
}

void HikvisionCarga::enviarPlanoSemana()
{
    QList<LinhaHorario> &fila = m_f.horarios();
    qsizetype &pos = m_f.posHorario();
    if (pos >= fila.size()) {
        m_f.proximoHorario();
        return;
    }
    // One plan per schedule group, built from that group's rows only.
    const qint64 grupo = fila.at(pos).grupo;
    QList<LinhaHorario> doGrupo;
    while (pos < fila.size() && fila.at(pos).grupo == grupo)
        doGrupo.append(fila.at(pos++));
    if (doGrupo.size() > kMaxHorariosPlano) {
        m_f.logar(QStringLiteral("HkPl8#"),
                  QStringLiteral("Grupo de horário %1 com %2 horários no equipamento %3: só os %4 primeiros cabem no plano")
                      .arg(grupo)
                      .arg(doGrupo.size())
                      .arg(m_f.terminal().descricao)
                      .arg(kMaxHorariosPlano),
                  true, true);
        doGrupo = doGrupo.mid(0, kMaxHorariosPlano);
    }
    m_planoAtual = int(grupo);
    m_nomeModelo = doGrupo.last().dsHorario;
    enviar(AddHorario, "PUT", IsapiPath::weekPlan(m_planoAtual), IsapiCorpo::semana(planoSemana(doGrupo)));
}

void HikvisionCarga::nadaEntitulado()
{
    m_f.setModo(CargaFrame::kLimpa);
    const TerminalCarga &t = m_f.terminal();
    m_cli.configurar(t.ip, t.usuarioWeb, t.senhaWeb);
    m_f.showStatus(QStringLiteral("LIMPA ---->>> HIK_HOSTEVENT"));
    enviar(AcsCfg, "PUT", IsapiPath::UserDelete, IsapiCorpo::apagarTodos());
}

} // namespace velmor::hikvision

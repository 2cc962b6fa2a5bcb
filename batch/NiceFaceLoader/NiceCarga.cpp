#include "NiceCarga.h"

#include "Db.h"
#include "Funcoes.h"
#include "InstallSettings.h"
#include "Validacao.h"

namespace velmor::nice {

using namespace velmor::carga;

static const QString kSetup = QStringLiteral("SETUP_NICE");

PerfilCarga NiceCarga::perfil()
{
    PerfilCarga p;
    p.programa = QStringLiteral("Carga_Nice");
    p.captionDesenho = QStringLiteral("Nice-Carga");
    p.prefixo = QStringLiteral("Nice-");
    p.tituloPessoa = QStringLiteral("Nice-Carga Pessoa em Andamento");
    p.modoSetup = kSetup;
    p.familia = 10;
    p.tipoEquipamento = 25;
    p.colunaPorta = QStringLiteral("CD_PORTA_HTTP_FACE_NICE_PAR");
    p.timeoutS = 10;
    p.ping = false;
    p.ipNotin = true;
    p.nadaEmModoDesconhecido = true;
    p.entitulaAoAvancar = true;
    p.nomeIndice = QStringLiteral("NiceIndex");
    p.codigo400 = QStringLiteral("Trtyt2");
    p.passoFace = AddFace;
    p.tipoDigital = 0;
    p.expandida = QSize(466, 450);
    return p;
}

NiceCarga::NiceCarga(CargaFrame &frame, QObject *parent) : QObject(parent), m_f(frame)
{
    m_f.setCadeia(this);
    connect(&m_cli, &LapiClient::requestDone, &m_f, &CargaFrame::requestDone);
    connect(&m_lista, &LapiClient::requestDone, this, &NiceCarga::listaRespondida);
}

void NiceCarga::abortar()
{
    m_faceEmVoo = false;
    m_cli.abortar();
    m_lista.abortar();
}

QString NiceCarga::nomeTerminal(const QString &nome)
{
    return RemoverAcentos(nome).left(20);
}

void NiceCarga::enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo, bool armar)
{
    if (armar)
        m_f.armarTimeout();
    m_f.mostrarRequisicao(QString::fromLatin1(metodo), m_cli.url(path), corpo, passo);
    m_faceEmVoo = passo == AddFace;
    if (!m_cli.enviar(passo, metodo, path, corpo))
        m_f.showStatus(QStringLiteral("Erro ao enviar a requisição: ") + m_cli.url(path));
}

void NiceCarga::iniciarCadeia()
{
    m_faceEmVoo = false;
    const TerminalCarga &t = m_f.terminal();
    m_cli.configurar(t.ip, t.porta, t.usuarioWeb, t.senhaWeb);
    m_lista.configurar(t.ip, t.porta, t.usuarioWeb, t.senhaWeb);
    enviar(GetSession, "POST", LapiPath::Subscription, LapiCorpo::assinatura(t.ipServidor, t.portaEvento.toInt()), false);
}

void NiceCarga::passo(const RespostaHttp &r)
{
    const int p = r.passo;
    const QString &modo = m_f.modo();
    const TerminalCarga &t = m_f.terminal();
    m_faceEmVoo = false;
    const LapiEnvelope env = lerEnvelope(r.corpo);
    m_f.showStatus(QStringLiteral("IP Location : ") + t.ip);
    m_f.memo(QStringLiteral("ResponseString : ") + env.responseString);
    m_f.memo(QStringLiteral("StatusString : ") + env.statusString);
    m_f.memo(QStringLiteral("ResultCode : ") + env.resultCode);
    QString recusa = QStringLiteral("N");
    if (p == AddFace && !env.pessoaAceita()) {
        m_f.showStatus(QStringLiteral("Pessoa %1 %2não foi cadastrada IP ").arg(pessoa().pessoa).arg(pessoa().nome) + t.ip
                       + QStringLiteral("!") + env.statusString);
        recusa = QStringLiteral("S");
    }
    if (p == SetClock && env.responseString != QLatin1String("Succeed") && env.statusString != QLatin1String("Succeed"))
        m_f.showStatus(QStringLiteral("Data e hora não foi atualizada no equipamento IP ") + t.ip);

    if (modo == kSetup) {
        if (p == GetSession) {
            rotulo(QStringLiteral("SETUP_NICE---->>> NICE_GETSESSION"));
            enviar(DataHora, "GET", LapiPath::DeviceInfo);
        } else if (p == DataHora) {
            rotulo(QStringLiteral("SETUP_NICE ---->>> NICE_DATAHORA"));
            const QDateTime agora = m_f.validacoes().Validacao_TimeStamp_Servidor();
            enviar(SetClock, "PUT", LapiPath::Clock,
                   LapiCorpo::relogio(agora.isValid() ? agora : QDateTime::currentDateTime(), fusoHorarioMinutos()));
        } else if (p == SetClock) {
            m_f.proximoSetup();
        }
        return;
    }

    if (modo == CargaFrame::kHorario) {
        if (p == GetSession) {
            m_f.limparMemo();
            rotulo(QStringLiteral("HORARIO---->>> NICE_GETSESSION"));
            enviarModelo();
        } else if (p == AtuPlano) {
            rotulo(QStringLiteral("HORARIO---->>> NICE_ATUAPLANO"));
            enviar(DelPlano, "DELETE", LapiPath::timeTemplate(m_numeroModelo));
        } else if (p == DelPlano) {
            rotulo(QStringLiteral("HORARIO---->>> NICE_DELPLANO"));
            enviar(CriarPlano, "POST", LapiPath::timeTemplate(m_numeroModelo), m_corpoModelo);
        } else if (p == CriarPlano) {
            m_f.proximoHorario();
        }
        return;
    }

    if (modo == CargaFrame::kPessoa) {
        if (p == GetSession) {
            m_f.limparMemo();
            rotulo(QStringLiteral("PESSOA ---->>> NICE_GETSESSION"));
            enviar(DelUser, "DELETE", LapiPath::person(pessoa().pessoa));
        } else if (p == DelUser) {
            rotulo(QStringLiteral("PESSOA ---->>> NICE_DELUSER"));
            m_f.showStatus(QStringLiteral("Atualizando -->> ") + pessoa().nome);
            m_f.escreverE();
            if (pessoa().inclusao == QLatin1String("S") && m_f.entitulada(pessoa().pessoa)) {
                m_f.armarTimeout();
                m_f.pausaPessoa([this] { enviarPessoa(); });
            } else {
                m_f.proximaPessoa();
            }
        } else if (p == AddFace) {
            rotulo(QStringLiteral("PESSOA ---->>> NICE_ADDFACE"));
            m_f.gravarFotoRecusada(pessoa().pessoa, recusa);
            m_f.escreverI();
            m_f.proximaPessoa();
        }
        return;
    }

    // TOTAL, and LIMPA (a full load with nobody entitled: only the emptying).
    if (p == GetSession) {
        if (m_f.primVez()) {
            rotulo(QStringLiteral("TOTAL ---->>> NICE_GETSESSION"));
            enviar(GetInfo, "GET", LapiPath::DeviceInfo);
        } else {
            continuarTotal();
        }
    } else if (p == GetInfo) {
        rotulo(QStringLiteral("TOTAL ---->>> NICE_GETINFO"));
        esvaziar(env.deviceModel);
    } else if (p == DelAllUser) {
        if (r.passo == DelAllUser && env.responseUrl == LapiPath::EmptyLibrary && !env.sucesso()) {
            m_f.logar(QStringLiteral("NcEsv1"),
                      QStringLiteral("Equipamento ") + t.descricao + QStringLiteral(" não esvaziou a biblioteca: ")
                          + env.statusString,
                      true, true);
            m_f.marcarIncompleto();
        }
        m_f.setPrimVez(false);
        if (m_semPessoas) {
            m_f.fecharRecarga();
            m_f.showStatus(QStringLiteral("Nada para Atualizar"));
            m_f.encerrar(m_f.tempos().esperaMs);
            return;
        }
        continuarTotal();
    } else if (p == AddFace) {
        rotulo(QStringLiteral("TOTAL ---->>> NICE_ADDFACE"));
        m_f.gravarFotoRecusada(pessoa().pessoa, recusa);
        m_f.proximoTotal();
    }
}

void NiceCarga::continuarTotal()
{
    rotulo(QStringLiteral("TOTAL ---->>> NICE_DELALLUSER"));
    m_f.showStatus(QStringLiteral("Atualizando -->> ") + pessoa().nome);
    m_f.limparDistribuicao();
    if (m_f.entitulada(pessoa().pessoa))
        enviarPessoa();
    else
        m_f.proximoTotal();
}

void NiceCarga::enviarPessoa()
{
    const LinhaPessoa &l = pessoa();
    const TerminalCarga &t = m_f.terminal();
    const auto [de, ate] = m_f.validade(l);
    LapiCorpo::Pessoa p;
    p.id = l.pessoa;
    p.nome = nomeTerminal(l.nome);
    m_f.showStatus(QStringLiteral("Nome ") + p.nome);
    p.inicio = LapiCorpo::segundosLocaisComoUtc(de);
    p.fim = LapiCorpo::segundosLocaisComoUtc(QDateTime(ate.date(), QTime(23, 59, 59)));
    p.horarioLivre = t.livre();
    p.grupo = l.grupo;
    p.identificacao99 = installSetting(Instalacao::IdentificacaoNice);

    // The latest active face and card credentials.
    SqlQuery q(m_f.database());
    if (q.exec(QStringLiteral("SELECT ID_CODIGO_DPT_DSP, CD_DISPOSITIVO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? "
                              "AND ID_CODIGO_DPT_DSP IN (2, 9) AND CD_STATUS_DSP = 'ATIVO' "
                              "ORDER BY TS_CADASTRO_DSP DESC, ID_CODIGO_DSP DESC"),
               {l.pessoa})) {
        bool face = false, cartao = false;
        while (q.next()) {
            const int tipo = q.value(0).toInt();
            const QString digitos = SoNumero(q.text(1));
            if (tipo == 2 && !face) {
                face = true;
                if (!digitos.isEmpty()) {
                    bool existe = false;
                    const QByteArray foto = m_f.lerFoto(l.pessoa, &existe);
                    if (existe)
                        p.fotoBase64 = foto.toBase64();
                }
            } else if (tipo == 9 && !cartao) {
                cartao = true;
                p.cartao = digitos;
            }
        }
    } else {
        q.logFailure(m_f.perfil().programa, QStringLiteral("Nhwer4"));
    }
    enviar(AddFace, "POST", LapiPath::People, LapiCorpo::pessoa(p));
}

QByteArray NiceCarga::modeloDoGrupo(const QList<LinhaHorario> &linhas)
{
    QList<QList<LapiCorpo::Secao>> dias(7);
    for (const LinhaHorario &h : linhas)
        for (int d = 0; d < 7; ++d) {
            LapiCorpo::Secao s;
            if (h.dias[d]) {
                s.inicio = h.inicio;
                s.fim = h.fim;
            }
            dias[d].append(s);
        }
    return LapiCorpo::modeloHorario(dias);
}

void NiceCarga::enviarModelo()
{
    QList<LinhaHorario> &fila = m_f.horarios();
    qsizetype &pos = m_f.posHorario();
    if (pos >= fila.size()) {
        m_f.proximoHorario();
        return;
    }
    const qint64 grupo = fila.at(pos).grupo;
    QList<LinhaHorario> doGrupo;
    while (pos < fila.size() && fila.at(pos).grupo == grupo)
        doGrupo.append(fila.at(pos++));
    m_numeroModelo = QString::number(grupo);
    m_corpoModelo = modeloDoGrupo(doGrupo);
    enviar(AtuPlano, "PUT", LapiPath::timeTemplate(m_numeroModelo), m_corpoModelo);
}

void NiceCarga::esvaziar(const QString &modelo)
{
    if (!kModelosUmPorUm.contains(modelo)) {
        enviar(DelAllUser, "POST", LapiPath::EmptyLibrary, LapiCorpo::esvaziarBiblioteca());
        return;
    }
    lstCD_PESSOA_PES.clear();
    emit listaIniciada();
    m_offset = 0;
    m_f.armarTimeout();
    m_f.mostrarRequisicao(QStringLiteral("POST"), m_lista.url(LapiPath::PeopleInfo), LapiCorpo::listar(0), Listar);
    m_lista.enviar(Listar, "POST", LapiPath::PeopleInfo, LapiCorpo::listar(0));
}

void NiceCarga::listaRespondida(const RespostaHttp &r)
{
    m_f.desarmarTimeout();
    if (r.passo == Listar) {
        const LapiPagina pag = r.ok() ? lerPagina(r.corpo) : LapiPagina();
        if (!r.ok()) {
            // Nothing more can be listed: the terminal keeps whoever was not found.
            m_f.showStatus(QStringLiteral("ERROR!"));
            m_f.marcarIncompleto();
        }
        emit respostaListagem(QString::fromUtf8(r.corpo));
        for (const LapiPagina::Item &i : pag.pessoas) {
            lstCD_PESSOA_PES.append(i.id);
            emit pessoaEncontrada(QStringLiteral("%1 %2 %3").arg(i.id).arg(i.codigo, i.nome));
        }
        m_offset += 6;
        m_f.showStatus(QStringLiteral("Carregando lista de Faces exclusão : %1").arg(m_offset));
        if (r.ok() && pag.num == 6) {
            m_f.armarTimeout();
            m_lista.enviar(Listar, "POST", LapiPath::PeopleInfo, LapiCorpo::listar(m_offset));
            return;
        }
        emit m_f.progresso(0, int(lstCD_PESSOA_PES.size()));
        m_f.showStatus(QStringLiteral("Excluindo faces..."));
        m_posExclusao = 0;
        excluirProximo();
        return;
    }
    if (!r.ok()) {
        m_f.showStatus(QStringLiteral("ERROR!"));
        m_f.marcarIncompleto();
    }
    ++m_posExclusao;
    excluirProximo();
}

void NiceCarga::excluirProximo()
{
    if (m_posExclusao >= lstCD_PESSOA_PES.size()) {
        depoisDeEsvaziar();
        return;
    }
    emit m_f.progresso(int(m_posExclusao + 1), int(lstCD_PESSOA_PES.size()));
    m_f.armarTimeout();
    m_lista.enviar(Excluir, "DELETE", LapiPath::person(lstCD_PESSOA_PES.at(m_posExclusao)));
}

void NiceCarga::depoisDeEsvaziar()
{
    if (!lstCD_PESSOA_PES.isEmpty())
        emit m_f.progresso(0, m_f.totalPessoas());
    enviar(DelAllUser, "GET", LapiPath::DeviceInfo);
}

void NiceCarga::nadaEntitulado()
{
    // Nobody may keep access: the terminal is emptied before the request is closed.
    m_semPessoas = true;
    m_f.setModo(CargaFrame::kLimpa);
    iniciarCadeia();
}

} // namespace velmor::nice

#include "ControlIdLink.h"

#include "ControlIdCodec.h"

#include <utility>

namespace velmor::controlid {

ControlIdLink::ControlIdLink(QObject *parent) : ControlIdLink(Intervalos{}, parent) {}

ControlIdLink::ControlIdLink(const Intervalos &iv, QObject *parent) : QObject(parent), m_iv(iv)
{
    m_prazoLogout.setSingleShot(true);
    m_prazoLogout.setInterval(3000);
    connect(&m_prazoLogout, &QTimer::timeout, this, [this] {
        m_logoutsPendentes = 0;
        logoutTerminou();
    });
}

ControlIdLink::~ControlIdLink() = default;

void ControlIdLink::definir(const QList<Terminal> &terminais)
{
    m_terminais.clear();
    for (int i = 0; i < terminais.size(); ++i) {
        const int k = i + 1;
        auto e = std::make_shared<Estado>();
        e->dados = terminais[i];
        e->cliente = std::make_unique<ControlIdSession>();
        e->cliente->definirEquipamento(e->dados.ip, e->dados.porta);
        e->cliente->setPausaEnvioMs(0);
        e->cliente->setTimeoutCliente(m_timeoutClienteMs);
        e->tOut.setSingleShot(true);
        e->res.setSingleShot(true);
        e->res.setInterval(m_iv.reconexaoMs);
        std::weak_ptr<Estado> fraco = e;
        // A rebuilt list makes new records: a signal of an old client finds nothing.
        auto vivo = [this, fraco, k]() -> bool {
            auto s = fraco.lock();
            return s && k <= quantidade() && m_terminais[k - 1] == s;
        };
        connect(e->cliente.get(), &ControlIdSession::requestDone, this, [this, vivo, k](const ControlIdResposta &r) {
            if (vivo())
                resposta(k, r);
        });
        connect(&e->tOut, &QTimer::timeout, this, [this, vivo, k] {
            if (vivo())
                timeOut(k);
        });
        connect(&e->res, &QTimer::timeout, this, [this, vivo, k] {
            if (!vivo())
                return;
            emit status(QStringLiteral("Tentando Reconexão IP ") + terminal(k).ip);
            Inicia_Sessao(k);
        });
        m_terminais.append(e);
    }
}

QString ControlIdLink::sessao(int k) const
{
    return valido(k) ? m_terminais[k - 1]->cliente->cidSession : QString();
}

bool ControlIdLink::verde(int k) const
{
    return valido(k) && m_terminais[k - 1]->verde;
}

bool ControlIdLink::ocupado(int k) const
{
    return valido(k) && (m_terminais[k - 1]->emVoo || !m_terminais[k - 1]->fila.isEmpty());
}

void ControlIdLink::pintar(int k, bool verde)
{
    m_terminais[k - 1]->verde = verde;
    emit corMudou(k, verde);
}

void ControlIdLink::enfileirar(int k, const Pedido &p)
{
    if (!valido(k))
        return;
    m_terminais[k - 1]->fila.append(p);
    if (!m_terminais[k - 1]->emVoo)
        enviarProximo(k);
}

void ControlIdLink::enviarProximo(int k)
{
    Estado &e = *m_terminais[k - 1];
    if (e.emVoo || e.fila.isEmpty())
        return;
    const Pedido p = e.fila.takeFirst();
    e.emVoo = true;
    e.passo = p.passo;
    e.semPasso = p.passo < 0;
    e.cliente->httpPost(p.passo, p.endpoint, p.corpo, p.comSessao);
    // A request without a step waits for nothing, but never holds the list up for long.
    e.tOut.start(qMax(1, e.semPasso ? 2 : p.segundos) * 1000);
}

void ControlIdLink::concluir(int k)
{
    Estado &e = *m_terminais[k - 1];
    const bool logout = e.semPasso;
    e.tOut.stop();
    e.emVoo = false;
    e.passo = -1;
    e.semPasso = false;
    enviarProximo(k);
    if (logout && m_logoutsPendentes > 0 && --m_logoutsPendentes == 0)
        logoutTerminou();
}

void ControlIdLink::logoutTerminou()
{
    m_prazoLogout.stop();
    if (auto f = std::exchange(m_depoisLogout, {}))
        f();
}

void ControlIdLink::Inicia_Sessao(int k)
{
    if (!valido(k))
        return;
    emit status(QStringLiteral("Iniciando sessão... ") + terminal(k).ip);
    enfileirar(k, Pedido{0, QStringLiteral("login.fcgi"), corpoLogin ? corpoLogin() : QByteArray(), 2, false});
}

void ControlIdLink::validarSessoes()
{
    for (int k = 1; k <= quantidade(); ++k)
        if (!ocupado(k))
            enfileirar(k, Pedido{215, QStringLiteral("session_is_valid.fcgi"), QByteArray(), 3, true});
}

void ControlIdLink::Fecha_Sessoes(std::function<void()> depois)
{
    m_depoisLogout = std::move(depois);
    m_logoutsPendentes = 0;
    for (int k = 1; k <= quantidade(); ++k) {
        emit status(QStringLiteral("Ecerrando Sessão IP ") + terminal(k).ip);
        if (!sessao(k).isEmpty()) {
            ++m_logoutsPendentes;
            enfileirar(k, Pedido{-1, QStringLiteral("logout.fcgi"), QByteArray(), 0, true});
        }
    }
    if (m_logoutsPendentes == 0)
        logoutTerminou();
    else
        m_prazoLogout.start();
}

void ControlIdLink::sessaoInvalida(int k)
{
    if (!valido(k))
        return;
    emit status(QStringLiteral("Sessão IP ") + terminal(k).ip + QStringLiteral(" Desconectada!"));
    m_terminais[k - 1]->cliente->cidSession.clear();
    m_terminais[k - 1]->res.stop();
    Inicia_Sessao(k);
}

void ControlIdLink::timeOut(int k)
{
    Estado &e = *m_terminais[k - 1];
    if (e.cliente->ocupado())
        e.cliente->abortar();
    if (e.semPasso) {
        concluir(k);
        return;
    }
    emit status(QStringLiteral("Time Out IP ") + e.dados.ip + QStringLiteral(" !"));
    e.res.start();
    pintar(k, false);
    concluir(k);
}

void ControlIdLink::resposta(int k, const ControlIdResposta &r)
{
    Estado &e = *m_terminais[k - 1];
    if (e.passo < 0) {
        // No step: nothing waits for the answer.
        concluir(k);
        return;
    }
    // No answer at all: the time-out decides.
    if (r.erroTransporte)
        return;
    if (r.status != 200) {
        QString linha = QStringLiteral("Post falhou: %1 %2").arg(r.status).arg(r.razao);
        emit status(linha);
        if (r.json()) {
            const Json j = objeto(r.corpo);
            if (!j.is_null())
                emit status(QString::fromStdString(j.dump()));
        }
        concluir(k);
        return;
    }
    const int passo = e.passo;
    // An action (execute_actions: steps 1, 47, 48) is answered with status 200 and no body.
    const bool acao = passo == 1 || passo == 47 || passo == 48;
    if (r.corpo.trimmed().isEmpty() ? !acao : !r.json())
        return;
    if (passo == 0) {
        e.cliente->cidSession = ControlIdSession::sessaoDaResposta(r);
        pintar(k, true);
        emit status(QStringLiteral("Sessão: %1 -> %2").arg(k).arg(mascararSessao(e.cliente->cidSession)));
        concluir(k);
        return;
    }
    if (passo == 215) {
        concluir(k);
        if (r.corpo.trimmed() == "{}")
            return;
        const QString v = texto(objeto(r.corpo), "session_is_valid").toUpper();
        if (v == QLatin1String("TRUE"))
            emit status(QStringLiteral("Sessão IP ") + terminal(k).ip + QStringLiteral(" Válida!"));
        else
            sessaoInvalida(k);
        return;
    }
    if (tratarResposta && tratarResposta(k, r))
        concluir(k);
}

} // namespace velmor::controlid

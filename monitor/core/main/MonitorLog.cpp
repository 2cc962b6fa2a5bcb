#include "MonitorLog.h"

#include "GravaLog.h"

#include <QDateTime>
#include <QListWidget>

namespace velmor::monitor {

void logMonitor(const QString &programa, const QString &site, const QString &mensagem, bool popup,
                bool red, bool toFile)
{
    if (!auxGAL.load())
        return;
    Grava_Log(programa, red ? cm_S_Alerta_verm : cm_N_Alerta_verm, site, cm_G_Modo_Arq_A_F,
              toFile ? cm_S_GravaLog : cm_N_GravaLog, popup ? cm_S_Exibe_Mens : cm_N_Exibe_Mens,
              cm_N_2min_Mens, mensagem, cm_N_envia_email, AppLog::habMensagens());
}


ListaLog::ListaLog(QListWidget *list, QObject *parent) : QObject(parent), m_list(list)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kPintarMs);
    connect(&m_timer, &QTimer::timeout, this, &ListaLog::descarregar);
}

void ListaLog::adicionar(const QString &linha)
{
    Linha l;
    l.texto = linha;
    acrescentar(std::move(l));
}

void ListaLog::adicionarMensagem(const QByteArray &mensagem)
{
    Linha l;
    l.mensagem = mensagem;
    l.eMensagem = true;
    acrescentar(std::move(l));
}

void ListaLog::acrescentar(Linha linha)
{
    linha.ms = QDateTime::currentMSecsSinceEpoch();
    if (m_pendentes.isEmpty() && !m_esvaziar)
        m_contagem = m_list->count();
    // The list is emptied when it already holds kLinhas lines; the lines waiting before
    // that would never be seen.
    if (m_contagem >= kLinhas) {
        m_pendentes.clear();
        m_contagem = 0;
        m_esvaziar = true;
    }
    m_pendentes.append(std::move(linha));
    ++m_contagem;
    if (!m_timer.isActive())
        m_timer.start();
}

void ListaLog::limpar()
{
    m_timer.stop();
    m_pendentes.clear();
    m_esvaziar = false;
    m_list->clear();
}

void ListaLog::descarregar()
{
    m_timer.stop();
    if (m_esvaziar)
        m_list->clear();
    m_esvaziar = false;
    QStringList linhas;
    linhas.reserve(m_pendentes.size());
    qint64 segundo = -1;
    QString prefixo;
    for (const Linha &l : std::as_const(m_pendentes)) {
        if (l.ms / 1000 != segundo) {
            segundo = l.ms / 1000;
            prefixo = QDateTime::fromMSecsSinceEpoch(l.ms).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                      + QStringLiteral(" - ");
        }
        if (!l.eMensagem) {
            linhas << prefixo + l.texto;
            continue;
        }
        QString texto = QString::fromUtf8(l.mensagem.left(kMostrado));
        if (l.mensagem.size() > kMostrado)
            texto += QStringLiteral("... (%1 bytes)").arg(l.mensagem.size());
        for (QChar &c : texto)
            if (c.unicode() < 32)
                c = QLatin1Char(' ');
        linhas << prefixo + texto;
    }
    m_pendentes.clear();
    if (!linhas.isEmpty())
        m_list->addItems(linhas);
}

} // namespace velmor::monitor

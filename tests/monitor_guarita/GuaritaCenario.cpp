#include "GuaritaCenario.h"

#include "Conversions.h"
#include "Json.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace velmor::test {

void esperarMs(int ms)
{
    QDeadlineTimer prazo(ms);
    while (!prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool GuaritaCenario::criar(const TestDatabase &db, const sim::GuaritaSim &sim, quint16 portaBus, quint16 portaRegras,
                           QString *erro)
{
    const QString okCod = Disp_Hex2Dec(kSerialOk);
    const QString inCod = Disp_Hex2Dec(kSerialInativo);
    auto leitor = [](int n) {
        const QString k = QString::number(n);
        return QStringList{QStringLiteral("DS_POSICAO%1_EQP").arg(k), QStringLiteral("TP_ACESSO%1_ES_EQP").arg(k),
                           QStringLiteral("IC_CONTROLA%1_ES_EQP").arg(k), QStringLiteral("IC_CONTROLA%1_ES_VIS_EQP").arg(k),
                           QStringLiteral("IC_ACESSO_LIVRE%1_EQP").arg(k), QStringLiteral("IC_PANICO%1_EQP").arg(k),
                           QStringLiteral("IC_CONTROLE_VAGA%1_EQP").arg(k), QStringLiteral("IC_SAIDA_BAIXA%1_EQP").arg(k),
                           QStringLiteral("IC_ACIONA_RELE%1_EQP").arg(k)};
    };
    QStringList cols, vals;
    for (int n = 1; n <= 4; ++n) {
        cols << leitor(n);
        vals << QStringLiteral("'PORTAO %1'").arg(n) << QStringLiteral("'E'") << QStringLiteral("'N'")
             << QStringLiteral("'N'") << QStringLiteral("'N'") << QStringLiteral("'N'") << QStringLiteral("'N'")
             << QStringLiteral("'N'") << (n == 4 ? QStringLiteral("'N'") : QStringLiteral("'S'"));
    }
    QStringList sqls = {
        // Rows below leave out columns the scenario does not need; they take their type's default.
        QStringLiteral("SET SESSION sql_mode = ''"),
        QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1, CD_PORTA_REGRAS_PAR = %2, "
                       "CD_IP_SERVIDOR_PAR = '127.0.0.1', IC_IP_FIXO_PAR = 'S', IC_CTRL_VISITANTE_PAR = 'N', "
                       "IC_GUARITA_REMOTO_PAR = 'S'")
            .arg(portaBus)
            .arg(portaRegras),
    };
    sqls += sqlMoradiaComum();
    sqls += QStringList{
        QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, "
                       "CD_STATUS_GHE) VALUES (901, 901, %1, 'ATIVO')")
            .arg(kReceptor),
        QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GEH, ID_CODIGO_GHE_GEH, "
                       "ID_CODIGO_HOR_GEH, CD_STATUS_GEH) VALUES (901, 901, 901, 'ATIVO')"),
        // The module itself: equipment type 1 on the simulator's two ports.
        QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, "
                       "CD_NIVEL_ACES_EQP, CD_STATUS_EQP, CD_IP_EQP, CD_PORTA_EQP, CD_PORTA_SEC_1_EQP) VALUES "
                       "(910, 1, 'MODULO GUARITA', 'True', '1', 'ATIVO', '%1', %2, %3)")
            .arg(sim.endereco().toString())
            .arg(sim.porta1())
            .arg(sim.porta2()),
        QStringLiteral("INSERT INTO RECEPTORES (ID_CODIGO_RCP, TP_RECEPTOR_RCP, CD_RECEPTOR_RCP) VALUES "
                       "(901, 'CONTROLE', 1)"),
        QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, "
                       "CD_NIVEL_ACES_EQP, CD_STATUS_EQP, IC_HORARIO_LIVRE_EQP, CD_IP_EQP, CD_RECEPTOR_EQP, %1) VALUES "
                       "(%2, 2, 'PORTAO SOCIAL', 'True', '1', 'ATIVO', 'N', '%3', 901, %4)")
            .arg(cols.join(QLatin1Char(',')))
            .arg(kReceptor)
            .arg(kCan)
            .arg(vals.join(QLatin1Char(','))),
        QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT = 2"),
        QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES (2, 1)"),
        QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQR, ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) "
                       "VALUES (901, %1, 901, 'ATIVO')")
            .arg(kReceptor),
        QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                       "NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) VALUES "
                       "(10, 901, 901, 901, 'JOAO MORADOR', 'ATIVO', 'A', 'A', 'A'), "
                       "(11, 901, 901, 901, 'MARIA INATIVA', 'INATIVO', 'A', 'A', 'A')"),
        QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                       "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES "
                       "(20, 10, 1, 0, '%1', 'ATIVO', 'S'), (21, 11, 1, 0, '%2', 'ATIVO', 'S')")
            .arg(okCod, inCod),
        QStringLiteral("SET SESSION sql_mode = DEFAULT"),
    };
    for (const QString &s : sqls)
        if (!db.exec(s, erro)) {
            if (erro)
                *erro = s + QStringLiteral(" -> ") + *erro;
            return false;
        }
    return true;
}

bool OuvinteBus::conectar(quint16 porta, int timeoutMs)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { ler(); });
    QDeadlineTimer prazo(timeoutMs);
    while (!prazo.hasExpired()) {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), porta);
        QDeadlineTimer tentativa(1000);
        while (!tentativa.hasExpired() && m_socket.state() != QAbstractSocket::ConnectedState
               && m_socket.state() != QAbstractSocket::UnconnectedState)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            return true;
        m_socket.abort();
        esperarMs(200);
    }
    return false;
}

void OuvinteBus::enviar(const QString &mensagem)
{
    m_socket.write(mensagem.toUtf8() + "\r\n");
    m_socket.flush();
}

void OuvinteBus::ler()
{
    m_buffer.append(m_socket.readAll());
    qsizetype fim;
    while ((fim = m_buffer.indexOf("\r\n")) >= 0) {
        const QString linha = QString::fromUtf8(m_buffer.left(fim));
        m_buffer.remove(0, fim + 2);
        if (!linha.isEmpty())
            m_linhas.append({linha, relogio ? relogio->nsecsElapsed() : 0});
    }
}

QList<OuvinteBus::Linha> OuvinteBus::doCodigo(const QString &codigo) const
{
    QList<Linha> l;
    for (const Linha &x : m_linhas)
        if (Pega_Execucao(QString(), x.texto, QStringLiteral("json")) == codigo)
            l << x;
    return l;
}

OuvinteBus::Linha OuvinteBus::esperar(const QString &codigo, int n, int timeoutMs)
{
    QDeadlineTimer prazo(timeoutMs);
    while (!prazo.hasExpired()) {
        const QList<Linha> l = doCodigo(codigo);
        if (l.size() > n)
            return l.at(n);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return {};
}

} // namespace velmor::test

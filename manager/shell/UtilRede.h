#pragma once
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmor {

// The six menu buttons that act on the station itself: fixed address or automatic addressing
// (through NetworkManager's nmcli, one argument list per step, in order, each checked), the
// desktop shortcuts of the two programs, and the remote-support tools. Nothing here waits on
// the window thread: commands and the ping run as processes whose ends are signalled.
class UtilRede : public QObject {
    Q_OBJECT
public:
    struct Comando {
        QString programa;
        QStringList argumentos;
    };

    explicit UtilRede(QObject *parent = nullptr);

    // The interface name (installation setting "InterfaceRede", "Ethernet" by default).
    static QString interfaceRede();
    // The station's first IPv4 address, empty when there is none.
    static QString GetLocalIP();

    // The steps of each action, for the runner and for tests.
    static QList<Comando> comandosIpFixo(const QString &interfaceName, const QString &ip, const QString &gateway);
    static QList<Comando> comandosDhcp(const QString &interfaceName);

    // "Ativar IP FIXO": ip and gateway prefix come from PARAMETROS.
    void ativarIpFixo(const QString &ip, const QString &gatewayPrefixo);
    // "Ativar DHCP".
    void ativarDhcp();

    // One echo through the system ping (500 ms for the reply, at most 1000 ms in all);
    // done(true) when a reply came. The address must be a dotted IPv4 address.
    void PingIP(const QString &address, std::function<void(bool)> done);

    // A desktop entry for target, started in the folder part of pastaInicio, saved under
    // nomeLink (an existing one is replaced) in the desktop folder.
    bool Atalho(const QString &alvo, const QString &pastaInicio, const QString &nomeLink, QString *erro = nullptr);
    void atalhoVelmor();
    void atalhoMonitor();
    QString pastaDesktop() const;
    void setPastaDesktop(const QString &folder) { m_desktop = folder; }

    void anydesk();
    void teamviewer();

    bool ocupado() const { return !m_fila.isEmpty() || m_processo; }
    void setTempoPingMs(int ms) { m_tempoPing = ms; }

signals:
    // An action ended: ok, and the message shown (empty when none).
    void concluido(bool ok, const QString &mensagem);

private:
    void executar(QList<Comando> comandos, const QString &mensagemSucesso);
    void proximo();
    void terminar(bool ok, const QString &mensagem);
    void suporteRemoto(const QString &nome, const QString &arquivo, const QStringList &executaveis);

    QList<Comando> m_fila;
    QString m_mensagemSucesso;
    QPointer<QProcess> m_processo;
    QString m_desktop;
    int m_tempoPing = 1000;
};

} // namespace velmor

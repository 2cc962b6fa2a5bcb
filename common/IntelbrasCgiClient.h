#pragma once
#include "TerminalHttp.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// The Intelbras face terminals' CGI interface: the requests that set a terminal up, write its
// access schedules, load its users with their cards and faces, remove them and open its
// door. The paths carry their parameters literally ('[', ']' and the pre-encoded "%20" of the
// schedules) and go to the terminal byte for byte; bodies are built with the JSON writer and
// sent in the encoding the caller names (the terminals of the loaders read Windows-1252).

namespace velmor {

namespace IntelbrasPath {
inline const QString SerialNo = QStringLiteral("/cgi-bin/magicBox.cgi?action=getSerialNo");
inline const QString SensorOff = QStringLiteral("/cgi-bin/configManager.cgi?action=setConfig&AccessControl[0].SensorEnable=false");
inline const QString DeviceMode = QStringLiteral("/cgi-bin/configManager.cgi?action=setConfig&Intelbras_ModeCfg.DeviceMode=1");
inline const QString UploadPicOff = QStringLiteral("/cgi-bin/configManager.cgi?action=setConfig&HTTPUploadPic.Enable=false");
inline const QString RemoveAll = QStringLiteral("/cgi-bin/AccessUser.cgi?action=removeAll");
inline const QString InsertUser = QStringLiteral("/cgi-bin/AccessUser.cgi?action=insertMulti");
inline const QString InsertCard = QStringLiteral("/cgi-bin/AccessCard.cgi?action=insertMulti");
inline const QString AddFace = QStringLiteral("/cgi-bin/FaceInfoManager.cgi?action=add");
inline const QString OpenDoor = QStringLiteral("/cgi-bin/accessControl.cgi?action=openDoor&channel=1");
// The terminal's clock: the station's local time.
QString clock(const QDateTime &local);
// Event pictures to the monitor's Intelbras event server.
QString eventPictures(const QString &ipServidor, const QString &porta);
QString removeUser(const QString &userId);
QString removeFace(const QString &userId);
} // namespace IntelbrasPath

// The present local time as the clock request writes it: "yyyy-mm-dd%20hh:nn:ss".
QString FormatarDataHoraCorrente(const QDateTime &agora = QDateTime::currentDateTime());

namespace IntelbrasCorpo {
// "yyyy-MM-ddTHH:mm:ss" (the visitor chain writes a blank in place of the 'T').
QString dataHora(const QDateTime &t, bool comT = true);
// The user record; plano is the schedule number ("" for none: empty arrays).
QByteArray usuario(const QString &userId, const QString &nome, const QString &plano, const QDateTime &de,
                   const QDateTime &ate, bool dataComT = true);
QByteArray cartao(const QString &userId, const QString &cardNo);
QByteArray face(const QString &userId, const QString &fotoBase64);
} // namespace IntelbrasCorpo

// One of the terminal's access schedules: 7 days (0 Monday .. 6 Sunday) of 4 segments, each
// "hh:mm:ss-hh:mm:ss" ("00:00:00-00:00:00" for no window).
struct PlanoIntelbras {
    static constexpr int kDias = 7;
    static constexpr int kSegmentos = 4;
    static inline const QString kVazio = QStringLiteral("00:00:00-00:00:00");

    qint64 numero = 0;
    bool habilitado = false;
    QString segmento[kDias][kSegmentos];

    explicit PlanoIntelbras(qint64 n = 0, bool hab = false, const QString &primeiro = kVazio);
    // The path of the request that writes it.
    QString path() const;
};

// A time window of a schedule group: its days (0 Monday .. 6 Sunday) and its times hh:mm:ss.
struct JanelaHorario {
    QString inicio, fim;
    bool dias[7] = {};
};

// Schedule 0 "always" for n = 0, the cleared schedule n otherwise.
QString Limpar_Plano_Horario(int n);
// Schedule 2, the whole day, of a terminal with free time.
PlanoIntelbras planoLivre();
// The group's own schedule: its k-th window (k 0..3) in segment k of each of its days; later
// windows are left out.
PlanoIntelbras planoDoGrupo(qint64 grupo, const QList<JanelaHorario> &janelas);

// Text to Windows-1252: Latin-1 and the 27 characters of 0x80..0x9F; anything else '?'.
QByteArray paraWindows1252(const QString &texto);

class IntelbrasCgiClient : public QObject {
    Q_OBJECT
public:
    enum class Codificacao { Windows1252, Utf8 };

    explicit IntelbrasCgiClient(QObject *parent = nullptr);

    // The terminal: "http://" + ip + path when porta is empty (port 80), otherwise
    // "http://" + ip + ":" + porta + path; the device web credentials for the digest.
    void configurar(const QString &ip, const QString &porta, const QString &usuario, const QString &senha);
    void setCodificacao(Codificacao c) { m_codificacao = c; }
    // The content type of a "json" body (default "application/json").
    void setTipoJson(const QByteArray &tipo) { m_tipoJson = tipo; }
    void setTimeoutCliente(int ms) { m_nucleo.setTimeoutCliente(ms); }
    QString url(const QString &path) const;

    // corpo is UTF-8 and leaves in the client's encoding; tipo "xml" sends application/xml.
    // False (nothing sent) while a request is in flight, for another method, or when the
    // terminal has no address.
    bool enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo = QByteArray(),
                const QString &tipo = QStringLiteral("json"));
    void abortar() { m_nucleo.abortar(); }
    bool ocupado() const { return m_nucleo.ocupado(); }
    NucleoHttp &nucleo() { return m_nucleo; }

signals:
    void requestDone(const velmor::RespostaHttp &resposta);

private:
    NucleoHttp m_nucleo;
    QString m_base;
    Codificacao m_codificacao = Codificacao::Windows1252;
    QByteArray m_tipoJson = "application/json";
};

} // namespace velmor

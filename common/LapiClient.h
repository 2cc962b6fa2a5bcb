#pragma once
#include "TerminalHttp.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The Nice face terminals' HTTP interface (paths under "/LAPI/V1.0/"): event subscription,
// clock, people of library 3 with their face, card and validity, and the time templates.
// Every answer carries the envelope read by lerEnvelope(). Bodies are built with the JSON
// writer; requests go one at a time to the terminal's own port, with digest authentication
// answered when the terminal asks for it.

namespace velmor {

namespace LapiPath {
inline const QString Subscription = QStringLiteral("/LAPI/V1.0/System/Event/Subscription");
inline const QString DeviceInfo = QStringLiteral("/LAPI/V1.0/System/DeviceBasicInfo");
inline const QString Clock = QStringLiteral("/LAPI/V1.0/System/TimePrivate");
inline const QString People = QStringLiteral("/LAPI/V1.0/PeopleLibraries/3/People");
inline const QString PeopleInfo = QStringLiteral("/LAPI/V1.0/PeopleLibraries/3/People/Info");
inline const QString EmptyLibrary = QStringLiteral("/LAPI/V1.0/PeopleLibraries/DelLibPeople");
inline const QString RemoteOpened = QStringLiteral("/LAPI/V1.0/PACS/Controller/RemoteOpened");
inline const QString PersonVerification = QStringLiteral("/LAPI/V1.0/System/Event/Notification/PersonVerification");
QString person(qint64 id);          // ".../People/<id>?LastChange=1564022548"
QString timeTemplate(const QString &numero);
} // namespace LapiPath

namespace LapiCorpo {
inline constexpr qint64 kLastChangePessoa = 1564022548;
inline constexpr qint64 kLastChangeModelo = 1515401684;

// The person code: the id padded to 7 digits, longer ids keep their last 7.
QString codigoPessoa(qint64 id);
// A date and time of the station counted as if it were UTC, in seconds since 1970.
qint64 segundosLocaisComoUtc(const QDateTime &local);

QByteArray assinatura(const QString &ipServidor, int porta);
// The clock of the database server; the time zone from the installation (-180 gives -3).
QByteArray relogio(const QDateTime &agora, int fusoMinutos);
QByteArray esvaziarBiblioteca();
QByteArray listar(int offset);

struct Pessoa {
    qint64 id = 0;
    QString nome;            // accents removed and cut to 20 by the builder
    qint64 inicio = 0;       // seconds (local as UTC)
    qint64 fim = 0;
    bool horarioLivre = false;
    qint64 grupo = 1;
    QString cartao;          // digits; empty for none
    QString identificacao99;
    QByteArray fotoBase64;   // empty for none
    // What a visit carries in place of a resident's values: the template index, the count of
    // identifications, the face id and the image's file name (unset: the resident's).
    std::optional<qint64> indiceModelo;
    std::optional<int> numIdentificacoes;
    std::optional<qint64> faceId;
    QString nomeImagem;
};
QByteArray pessoa(const Pessoa &p);

struct Secao {
    QString inicio = QStringLiteral("00:00:00");
    QString fim = QStringLiteral("00:00:00");
};
// days[0] Monday .. days[6] Sunday; each day's sections in order.
QByteArray modeloHorario(const QList<QList<Secao>> &dias);
} // namespace LapiCorpo

// The envelope every answer carries (tab, CR and LF removed before reading).
struct LapiEnvelope {
    bool presente = false;   // the body is a JSON object holding a "Response" object
    QString responseUrl, responseString, statusString, resultCode, deviceModel;
    bool sucesso() const { return responseString == QLatin1String("Succeed") && statusString == QLatin1String("Succeed"); }
    // The add-person answer: the terminal took the person and the face.
    bool pessoaAceita() const { return sucesso() && resultCode == QLatin1String("0"); }
};
LapiEnvelope lerEnvelope(const QByteArray &corpo);

// One page of the people listing.
struct LapiPagina {
    int num = 0;
    struct Item {
        qint64 id = 0;
        QString codigo, nome;
    };
    QList<Item> pessoas;
    QString responseString, statusString;
};
LapiPagina lerPagina(const QByteArray &corpo);

class LapiClient : public QObject {
    Q_OBJECT
public:
    explicit LapiClient(QObject *parent = nullptr);

    void configurar(const QString &ip, const QString &porta, const QString &usuario, const QString &senha);
    QString url(const QString &path) const;
    bool enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo = QByteArray());
    // The content type of the bodies (default "application/json").
    void setTipoJson(const QByteArray &tipo) { m_tipoJson = tipo; }
    void setTimeoutCliente(int ms) { m_nucleo.setTimeoutCliente(ms); }
    void abortar() { m_nucleo.abortar(); }
    bool ocupado() const { return m_nucleo.ocupado(); }
    NucleoHttp &nucleo() { return m_nucleo; }

    QString ultimaUrl;
    QByteArray ultimoCorpo;

signals:
    void requestDone(const velmor::RespostaHttp &resposta);

private:
    NucleoHttp m_nucleo;
    QString m_base;
    QByteArray m_tipoJson = "application/json";
};

} // namespace velmor

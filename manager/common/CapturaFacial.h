#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;
class QNetworkAccessManager;
class QSqlDatabase;
class QNetworkReply;
class QProcess;

namespace velmor {

// A face picture taken on a face terminal of the condominium, one request at a time and
// never blocking: Control iD (a session, then a remote enrolment whose picture the monitor's
// driver leaves in the remote temporary folder, announced by "0040"), Hikvision (the picture
// in a multipart answer) and Intelbras (the answer is the picture). The terminal is pinged
// first; requests carry the terminals' web user and password (digest) and end after
// tempoLimiteMs. A picture replaces the record's photo only when it is a whole JPEG, written
// beside it and then renamed over it.
class CapturaFacial : public QObject {
    Q_OBJECT
public:
    enum Tipo { ControlId = 8, Hikvision = 14, Intelbras = 18 };
    struct Terminal {
        QString ip;
        QString porta;
        int tipo = 0;
    };

    explicit CapturaFacial(QObject *parent = nullptr, int tempoLimiteMs = 30000);

    void setCredenciais(const QString &usuario, const QString &senha);
    bool ocupada() const { return m_ocupada; }
    // Starts a capture that ends in `destino`; false when one is under way.
    bool capturar(const Terminal &t, const QString &destino);
    // A fingerprint read by a Hikvision terminal (finger 1 of its sensor); false when a
    // request is under way.
    bool capturarDigital(const Terminal &t);
    // The template of a CaptureFingerPrint answer: the text of the first fingerData.
    static QString modeloDigital(const QByteArray &corpo);

    // The JPEG inside a Hikvision multipart answer, found by the last part's Content-Length;
    // empty (with the reason) when it cannot be located.
    static QByteArray jpegHikvision(const QByteArray &corpo, QString *erro);
    static bool ehJpeg(const QByteArray &bytes);
    // Writes the picture as the record's photo (temporary file, then rename); false when it
    // is no whole JPEG or cannot be written, the old photo then staying as it was.
    static bool gravarFoto(const QByteArray &jpeg, const QString &destino);

signals:
    void fotoGravada(const QString &arquivo);
    // Control iD: the terminal is counting down; the picture comes through the monitor.
    void aguardandoFoto();
    void falhou(const QString &mensagem);
    void digitalCapturada(const QString &modelo);

private:
    void aposPing(bool respondeu);
    void enviar(const QString &caminho, const QByteArray &corpo, const QByteArray &tipoConteudo);
    void resposta(QNetworkReply *r);
    void fim();

    QNetworkAccessManager *m_rede;
    QPointer<QNetworkReply> m_reply;
    QProcess *m_ping = nullptr;
    int m_tempoLimite;
    QString m_usuario, m_senha;
    Terminal m_terminal;
    QString m_destino;
    int m_passo = 0;   // Control iD: 1 session, 2 enrolment
    bool m_ocupada = false;
    bool m_digital = false;
};

// The face terminals offered for a capture (enabled and active Control iD, Hikvision and
// Intelbras equipment of an active face type): their names in the list, each with its address,
// port and type. False, with the statement in `sql`, when they cannot be read.
bool lerTerminaisCaptura(QComboBox *lista, const QSqlDatabase &db, QString *sql);

} // namespace velmor

#pragma once
#include <QByteArray>
#include <QString>

// How the Nice face window reads a person-verification notification and what it answers.
// Pure functions.

namespace velmor::nicefacial {

inline const QString cm_Programa = QStringLiteral("btnFacialNice");

struct Verificacao {
    bool valida = false;        // a JSON object with every member the window needs
    QString notificationType;   // decimal text: "0" real time, "1" cached
    bool temTempo = false;      // a card or a face gave the event time
    qint64 timestamp = 0;       // Unix seconds; the face's overrides the card's
    int faceInfoNum = 0;        // the recognition kind: 0 a card, above 0 a face
    QByteArray rosto;           // the captured face as JPEG bytes; empty when none
    bool temMatch = false;      // LibMatInfoNum above 0
    bool temStatus = false;
    QString matchStatus;        // as text
    QString personId;           // decimal text; empty when no match result
    QString personCode, personName, cardId;
};
Verificacao lerVerificacao(const QByteArray &corpo);

// The answer the terminal expects to its notification: the LAPI envelope of success for
// the path it posted to.
QByteArray respostaNotificacao(const QString &caminho);

} // namespace velmor::nicefacial

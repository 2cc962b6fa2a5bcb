#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// What the synchroniser sends to each make for one visit: the bodies, in the key order the
// terminals take, and the visit's photo. Pure functions: no database, no network.

namespace velmor::visitantes {

// The visit as the chains read it from its VISITANTE row.
struct Visita {
    QString id;            // ID_CODIGO_VIS
    QString nome;          // NM_VISITANTE_VIS
    QString status;        // CD_STATUS_VIS
    QDateTime chegada;     // TS_CHEGADA_VIS
    QDateTime expira;      // TS_EXPIRA_VIS
    QDateTime saida;       // TS_SAIDA_VIS (invalid while the visitor is in)
    QString idFoto;        // ID_CODIGO_FOTO_VIS: an earlier visit whose photo this one borrows ("0": none)
    QString rota;          // ID_CODIGO_ROT_VIS
    QString grupoHorario;  // ID_CODIGO_GRH_VIS
};

// "PROCESS": the visit is open (not "INATIVO", no exit, expiry not before now): it is written
// to the terminals of its route. Anything else is removed. A visit without an expiry is
// removed, as nothing would ever end its access.
bool visitaAberta(const Visita &v, const QDateTime &agora = QDateTime::currentDateTime());

// One photo rule for every make: the visit's own file in the visitors' photo folder, else the
// file of the earlier visit it borrows. Ids must be digits, so no id leaves the folder.
struct FotoVisita {
    QString id;          // the id whose file was taken ("" when none)
    QString caminho;
    QByteArray bytes;    // empty when there is no file
    bool existe() const { return !bytes.isEmpty(); }
};
FotoVisita fotoVisita(const QString &pasta, const Visita &v);

namespace CorpoVisita {
// Control iD: the user row of the visit ({"object":"users","values":[...]}), its group link,
// its face and the removal of its image.
QByteArray controlIdUsuario(const Visita &v);
QByteArray controlIdGrupo(const Visita &v);
QByteArray controlIdApagarImagem(const Visita &v);
QByteArray controlIdFace(const Visita &v, const QByteArray &base64);

// Hikvision: recorded as a visitor, then set up as a normal user of door 1 and plan 1.
QByteArray hikvisionRegistro(const Visita &v);
QByteArray hikvisionDireitos(const Visita &v);

// Intelbras: the user with its validity written with a blank between date and time.
QByteArray intelbrasUsuario(const Visita &v);

// Nice face terminal: the person of library 3, valid from 60 s before the arrival. The two
// identification numbers are installation settings (the same for every visit).
QByteArray nicePessoa(const Visita &v, const FotoVisita &foto, const QString &identificacao1,
                      const QString &identificacao99);
} // namespace CorpoVisita

} // namespace velmor::visitantes

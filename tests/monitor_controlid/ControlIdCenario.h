#pragma once
#include "ControlIdSim.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <memory>

namespace velmor::test {

class TestDatabase;

// Control iD terminals in a seeded database: a face reader with "H" cards (type 8), an iDBlock
// turnstile (type 12) and an ID BOX (type 11), each a simulated terminal on its own 127.0.0.N;
// a unit, a route and a schedule covering the whole week; resident 15 (card C9EA60, face),
// an inactive resident 16 (card C9EA61); the local master user is 1, the web login admin/admin.
struct ControlIdCenario {
    struct Terminal {
        int id;          // ID_CODIGO_EQP
        int tipo;        // ID_CODIGO_EQT_EQP
        qint64 device;   // CD_CONTROL_ID_EQP
        QString ip;
        std::shared_ptr<sim::ControlIdSim> sim;
    };
    static constexpr int kFace = 921, kCatraca = 922, kBox = 923;
    static constexpr qint64 kCartaoOk = (qint64(201) << 32) + 60000;   // C9EA60
    static constexpr qint64 kCartaoInativo = (qint64(201) << 32) + 60001;
    static constexpr int kCredencialCartao = 33, kCredencialFace = 35;

    QList<Terminal> terminais;
    quint16 portaOff = 0, portaOn = 0;
    QString pastaFotos;

    // Starts the simulators (extra terminals of type 8 at 127.0.0.<base + i> for benchmarks)
    // and writes the rows.
    bool criar(const TestDatabase &db, quint16 portaBus, quint16 portaRegras, QString *erro, int faciaisExtras = 0);
    Terminal &terminal(int id);
};

// A member of a bus or rules message as text.
QString campo(const QString &mensagem, const char *chave);

quint16 portaLivre(const QHostAddress &endereco = QHostAddress::LocalHost);

// A form of an on-line identification as the terminal posts it.
QList<QPair<QString, QString>> formIdentificacao(qint64 device, const QString &userId, qint64 card, qint64 time,
                                                 qint64 identifier = 1919314176);

} // namespace velmor::test

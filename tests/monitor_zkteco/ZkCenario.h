#pragma once
#include <QString>

namespace velmor::test {

class TestDatabase;

// ZKTeco terminals on a seeded database: a unit, route 901 and schedule group 901 (the whole
// week) for every terminal, the terminals themselves (type 23, family 9) each on its own
// 127.0.0.N and server port, and the people:
//   10 ANA    active, card 40817, password 1234, face, fingerprint (two fingers stored);
//   11 BETO   inactive, card 50000;
//   12 CAIO   active, card 60000.
// Credential types tell their ZKTeco verify types (card 4, fingerprint 1, face 15, password 3)
// and cards may raise a panic; the first terminal has panic on its reader. The photo of 10 is
// in `pastaFotos`.
struct ZkCenario {
    struct Terminal {
        int id;
        QString serial, ip;
        quint16 porta;
    };
    static bool criar(const TestDatabase &db, quint16 portaBus, quint16 portaRegras, const QList<Terminal> &terminais,
                      const QString &pastaFotos, QString *erro);
    // `quantas` more active people (ids from 1000) with a card and two fingers, for a full load.
    static bool criarPessoas(const TestDatabase &db, int quantas, QString *erro);
};

} // namespace velmor::test

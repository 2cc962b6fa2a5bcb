#pragma once
#include <QString>

namespace velmor::test {

class TestDatabase;

// The antennas' scenario: the seeded database, a unit with its route and schedule, antenna
// 930 (equipment type 27) on the given address and port, on that route, and its residents:
//   person 10 "JOAO MORADOR", active, tags 40 "12AB34" and 41 "ABCDEF0123" (a code of 10);
//   person 11 "ANA", active, tag 42 "00FF01";
//   person 12 "PEDRO INATIVO", inactive, tag 44 "C0FFEE";
//   a tag 43 "777777" deactivated a day ago, and a card 45 (type 3) of person 10.
struct AntenaCenario {
    static constexpr int kAntena = 930;
    static bool criar(const TestDatabase &db, const QString &endereco, quint16 porta, quint16 portaBus,
                      quint16 portaRegras, QString *erro);
    // Every row of a query: columns joined by "|", rows by ";"; "<erro>" when it fails.
    static QString consultar(const TestDatabase &db, const QString &sql);
    // A further antenna of family 12 on the same route.
    static bool outraAntena(const TestDatabase &db, int id, const QString &endereco, quint16 porta, QString *erro);
};

} // namespace velmor::test

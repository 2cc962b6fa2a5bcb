#pragma once
#include "AlphadigiCameraSim.h"

#include <QSet>
#include <QString>

#include <memory>

namespace velmor::test {

class TestDatabase;

// Plate cameras in a seeded database: camera 701 (serial "ALPHA51", 127.0.0.51) serves route
// 901, camera 702 ("ALPHA52", 127.0.0.52) no route at all. Both are of type 16 (family 5),
// with unit 901 and a schedule covering the whole week. People and their plates (type 10):
//   31 active, valid 2024-01-05 to 2037-12-31, ABC1D23 (credential 311);
//   32 active, valid, XYZ9W87 (321);
//   33 validity ended, OLD1A11 (331);
//   34 valid, but the credential is inactive, INA1B22 (341);
//   35 valid, on route 902, which no camera serves, OUT2C33 (351);
//   36 valid from 2024-01-05 to 2024-12-31 (ended), NEW3D44 (361).
// The camera server's port is a free port of 127.0.0.1.
struct AlphadigiCenario {
    static constexpr int kCam1 = 701, kCam2 = 702;
    quint16 porta = 0;
    std::unique_ptr<sim::AlphadigiCameraSim> cam1, cam2;

    bool criar(const TestDatabase &db, QString *erro);
    // n more people on route 901 (ids from 10001), each with the active plate "F" + 6 digits.
    static bool criarFrota(const TestDatabase &db, int n, QString *erro);
    // The plates camera 701 must hold with a fleet of n.
    static QSet<QString> devidas1(int frota);
    // A pending distribution row for the credential on the equipment ("S" add, "X" delete).
    static bool distribuir(const TestDatabase &db, int dde, int credencial, int equipamento, const QString &inclusao,
                           QString *erro);
};

} // namespace velmor::test

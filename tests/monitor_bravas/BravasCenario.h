#pragma once
#include "BravasSim.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace velmor::test {

class TestDatabase;

// Bravas controllers in a seeded database (the web login webadm / "s3:nha\"x"):
//   61 BRAVAS PORTARIA (type 6) at 127.0.9.1 on its simulator, reader positions "PORTARIA"
//      and "GARAGEM ÇÃO";
//   62 BRAVAS FUNDOS (type 6) at 127.0.9.2 on its simulator, reader position "FUNDOS";
//   63 CATRACA (type 7, a turnstile type) at 127.0.9.3, reader position "CATRACA 1";
//   64 ID FACE (type 8, family 3) at 127.0.9.4, a reader of the route that is no controller.
// Route 901 takes 61, 62 and 64. People (route 901, schedule group 901):
//   12 ANA      tag A1B2C3 (type 6, six digits) 121, face 122, card 123 (type 9) 123,
//               remote control AB12 on her vehicle ABC1D23 (type 13) 124;
//   13 BRUNO    tag 00A1B2C4 (type 6, eight digits) 131, Wiegand card 20108642 (type 3) 132;
//   14 CARLA    no credential.
// Schedule 902 "COMERCIAL" (Monday and Friday, 08:00 to 18:00) opens "PORTARIA" and
// "GARAGEM ÇÃO" on the controllers; schedule group 901 takes it.
struct BravasCenario {
    static constexpr int kPortaria = 61, kFundos = 62, kCatraca = 63, kFace = 64;
    static inline const QString kUsuario = QStringLiteral("webadm");
    static inline const QString kSenha = QStringLiteral("s3:nha\"x");

    std::unique_ptr<sim::BravasSim> portaria, fundos;
    quint16 portaEventos = 0;

    bool criar(const TestDatabase &db, QString *erro);
    // n more people 1001.. on route 901, each with a tag, and an active distribution row of
    // each on controller 61 when linhas.
    static bool criarPessoas(const TestDatabase &db, int n, bool linhas, QString *erro);
    // An active distribution row of a credential on an equipment; exclusion and inclusion flags.
    static bool linhaDistribuicao(const TestDatabase &db, int dispositivo, int equipamento, const QString &exclusao,
                                  const QString &inclusao, QString *erro);
};

} // namespace velmor::test

#pragma once
#include "HikvisionSim.h"
#include "IntelbrasSnapshotSim.h"
#include "NiceFaceSim.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <memory>

namespace velmor::test {

class TestDatabase;

// Face terminals in a seeded database: two Hikvision terminals (type 14, family 4) at
// 127.0.0.41 and .42, a third registered at .43 where nothing answers, an Intelbras terminal
// (type 18, family 7) at 127.0.0.71, a Nice face terminal (type 25, family 10) at 127.0.0.102
// behind digest authentication, and a disabled Control iD row (family 3) at .13 for a
// button of another make. A unit, route 901 and a schedule covering the whole week serve them all.
// People, as both makes' terminals hold them:
//   12 ANA      active, face credential (type 2, code "0") 121 and card 1A2B3C (type 9) 122;
//   13 BRUNO    active, no credential at all;
//   14 JOSE     active, face credential 141; the terminals hold his validity as ended;
//   15 CARLA    active, face credential 151; outside her hours at the terminals.
// A face the terminals do not know is person 99. The web login is admin/admin; the event
// ports are free ports of 127.0.0.1.
struct FaciaisCenario {
    static constexpr int kHik = 941, kHik2 = 942, kHikOff = 943, kItb = 971, kCtrlId = 931, kNice = 1021;
    static constexpr int kDspAna = 121, kDspAnaCartao = 122;
    static inline const QString kCartaoAna = QStringLiteral("1A2B3C");

    std::unique_ptr<sim::HikvisionSim> hik, hik2;
    std::unique_ptr<sim::IntelbrasSnapshotSim> itb;
    std::unique_ptr<sim::NiceFaceSim> nice;
    quint16 portaHik = 0, portaItb = 0, portaOff = 0, portaNice = 0;

    bool criar(const TestDatabase &db, QString *erro);
    // Points the terminals' pushes at the monitor, as their set-up left them.
    void apontarEventos();
    // More Hikvision terminals of type 14 at 127.0.2.<i> (benchmarks), ids from 2001.
    bool criarExtras(const TestDatabase &db, int quantos, QString *erro);
    std::vector<std::unique_ptr<sim::HikvisionSim>> extras;
};

// A member of a message as text.
QString campoMsg(const QString &mensagem, const char *chave);

} // namespace velmor::test

#pragma once
#include "BravasSim.h"
#include "ControlIdSim.h"
#include "HikvisionSim.h"
#include "IntelbrasSnapshotSim.h"
#include "NiceFaceSim.h"
#include "SincronizadorVisitante.h"

#include <QDateTime>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace velmor::test {

class TestDatabase;

// The visitor synchroniser's world: one terminal of each make on route 3901 (Control iD 3901 at
// 127.0.39.1, Hikvision 3902 at .2, Intelbras 3903 at .3, Nice 3904 at .4) and a Control iD
// 3905 at .5 off the route, each type a face type. The web login is admin with the password
// "s3\"nh@\\x" (a quote and a backslash). Visits, all of route 3901:
//   50101 open (arrived an hour ago, expires tomorrow), with its own photo, a name with a quote,
//         a backslash and accents;
//   50102 ended (INATIVO, left);  50103 expired but still ATIVO;
//   50104 open without a photo of its own, borrowing 50101's.
struct SincCenario {
    static constexpr int kCid = 3901, kHik = 3902, kItb = 3903, kNice = 3904, kCidFora = 3905;
    static inline const QString kNome = QStringLiteral("Zé \"Aspas\" \\ Conceição");
    static inline const QString kSenha = QStringLiteral("s3\"nh@\\x");

    std::unique_ptr<sim::ControlIdSim> cid, cidFora;
    std::unique_ptr<sim::HikvisionSim> hik;
    std::unique_ptr<sim::IntelbrasSnapshotSim> itb;
    std::unique_ptr<sim::NiceFaceSim> nice;
    QDateTime chegada, expira;
    QString pastaFotos;
    QByteArray foto;   // the JPEG of visit 50101

    // Puts visit id on every face terminal, as an earlier update would have left it.
    void colocar(qint64 id);
    // The face terminals that hold visit id, by equipment id.
    QList<int> comVisita(qint64 id) const;

    // The seeded database, once; criar() then brings it back to the state above.
    static bool prepararBanco(const TestDatabase &db, QString *erro);
    bool criar(const TestDatabase &db, const QString &pastaFotos, QString *erro);
    // Two Bravas controllers (type 6) on the route, 3921 at 127.0.39.21 and 3922 at .22, and the
    // visits' schedule group 3901 for visitors, whose schedule "VISITA MANHA" has a Bravas access.
    static constexpr int kBr1 = 3921, kBr2 = 3922;
    bool criarBravas(const TestDatabase &db, QString *erro);
    std::unique_ptr<sim::BravasSim> br1, br2;

    // More Control iD terminals on the route at 127.0.39.<10+i>, ids from 3910 (the benchmark).
    bool criarExtras(const TestDatabase &db, int quantos, int atrasoMs, QString *erro);
    std::vector<std::unique_ptr<sim::ControlIdSim>> extras;
};

// A synchroniser over the scenario with short intervals, and what it tells.
struct SincTeste {
    explicit SincTeste(const TestDatabase &db, const QString &local = QStringLiteral("LOCAL"), bool bravas = false,
                       visitantes::TemposVisitante t = SincTeste::tempos());
    static visitantes::TemposVisitante tempos();
    // Sends an order and waits until the update ends; false on a time-out.
    bool ordem(const QString &visita, const QString &tipo = QStringLiteral("TOTAL"), const QString &bve = QStringLiteral("0"),
               int timeoutMs = 20000);
    // The notices in order, and the last "0038".
    QStringList avisos;
    QString ultimo0038() const;
    QStringList erros0038() const;

    std::unique_ptr<visitantes::SincronizadorVisitante> sinc;
    int encerradas = 0;
};

QString campo(const QString &mensagem, const char *chave);

} // namespace velmor::test

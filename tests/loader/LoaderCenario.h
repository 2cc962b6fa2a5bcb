#pragma once
#include "ControlIdSim.h"
#include "TestDb.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

// A system database and an installation folder for the Control iD loader program: the
// program copied into the installation with its VelmorConfig.ini, the device passwords
// stored, and builders of terminals, people, credentials and distribution rows.
namespace velmor::test {

class LoaderCenario {
public:
    explicit LoaderCenario(const QString &nome);
    bool ok() const { return m_ok; }
    QString erro() const { return m_erro; }
    TestDatabase &banco() { return m_db; }
    QString pastaFotos() const;
    QString programa() const;   // the ControlIdLoader of the installation folder

    // Empties the tables a load reads and writes (the seeded catalogues stay).
    bool limpar();
    bool sql(const QString &statement);
    bool equipamento(int id, int tipo, const QString &ip, quint16 porta, const QString &horarioLivre = QStringLiteral("N"),
                     const QString &virtualAutom = QStringLiteral("N"));
    // Route 1 and unit 1 ("A 101", active) exist after limpar(); the route reaches these terminals.
    bool rotaAte(int equipamento);
    bool pessoa(int id, const QString &nome, const QString &senha = QString(), int grupo = 1, int unidade = 1,
                const QString &status = QStringLiteral("ATIVO"), const QString &de = QStringLiteral("NULL"),
                const QString &ate = QStringLiteral("NULL"));
    bool credencial(int id, int pessoa, int tipo, const QString &codigo, const QString &status = QStringLiteral("ATIVO"));
    bool distribuicao(int id, int credencial, int equipamento, const QString &exclusao, const QString &inclusao);
    bool recarga(int equipamento);   // an open reload request ("ATIVO"/"S")
    bool foto(int pessoa, int bytes = 600);
    QString valor(const QString &select);

    // Starts the program with a "0023" text and waits (serving the simulators) until it ends.
    struct Execucao {
        bool terminou = false;
        int codigo = -1;
        qint64 ms = 0;
        QString saida;
    };
    Execucao executar(const QString &tpAtualiza, const QString &idEquipo, const QString &ipNotin = QStringLiteral("||"),
                      int timeoutMs = 90000);

    // Another loader program of the build, copied into the installation folder.
    bool instalar(const QString &programa);
    QString programa(const QString &nome) const;
    // The "0023" text of a load and a loader started with it (not waited for).
    static QString mensagem(const QString &tpAtualiza, const QString &idEquipo, const QString &ipNotin = QStringLiteral("||"));
    std::unique_ptr<QProcess> iniciar(const QString &programa, const QString &tpAtualiza, const QString &idEquipo,
                                      const QString &ipNotin = QStringLiteral("||"));
    // Waits (serving the simulators) until every process has ended.
    static bool esperar(const QList<QProcess *> &processos, int timeoutMs);
    Execucao executarPrograma(const QString &programa, const QString &tpAtualiza, const QString &idEquipo,
                              const QString &ipNotin = QStringLiteral("||"), int timeoutMs = 90000);
    // A program of the installation folder started with these arguments, waited for.
    Execucao executarComArgumentos(const QString &programa, const QStringList &argumentos, int timeoutMs = 90000);

    // Schedules: a group, a schedule (days Monday..Sunday as seven 'S'/'N'), and the group with
    // its schedules linked to a terminal.
    bool grupoHorario(int id, const QString &nome);
    bool horario(int id, const QString &nome, const QString &inicio, const QString &fim, const QString &dias);
    bool horariosNoEquipamento(int grupo, int equipamento, const QList<int> &horarios);
    bool digitalHikvision(int pessoa, int dedo, const QString &modelo, bool panico);

    // A free-time terminal with its open reload request and one entitled person with a card.
    bool terminalComUmaPessoa(int equipamento, int tipo, const QString &ip, quint16 porta);
    // One full load per terminal, all started at once; their exit codes in order (-1: still running).
    QList<int> cargasTotaisSimultaneas(const QString &programa, const QList<int> &equipamentos, int timeoutMs);

    // What a load left: a column of a distribution row, the latest reload request of a terminal
    // as "status/type", the refused-photo flag of a credential, the bytes of a person's photo.
    QString dde(int id, const char *coluna);
    QString atg(int equipamento);
    QString recusado(int credencial);
    QByteArray arquivoFoto(int pessoa) const;

private:
    TestDatabase m_db;
    bool m_ok = false;
    QString m_erro;
};

} // namespace velmor::test

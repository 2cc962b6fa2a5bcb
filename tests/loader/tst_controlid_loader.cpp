// The real ControlIdLoader program, started with a "0023" text against the private database
// and simulated Control iD terminals: what the loads leave on the terminals and in the tables.
#include "ControlIdPessoas.h"
#include "ControlIdSession.h"
#include "LoaderCenario.h"
#include "LoaderFrame.h"
#include "Paths.h"

#include <QtTest>

using namespace velmor;
using namespace velmor::sim;
using namespace velmor::test;
using Json = nlohmann::ordered_json;

class TstControlIdLoader : public QObject {
    Q_OBJECT
    std::unique_ptr<LoaderCenario> c;

    // A terminal as the makers document it (strict simulator).
    std::unique_ptr<ControlIdSim> terminal(const QString &ip)
    {
        auto t = std::make_unique<ControlIdSim>();
        t->setStrict(true);
        t->setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        if (!t->listen(QHostAddress(ip), 0))
            qWarning() << "simulador" << ip << t->http().errorString();
        return t;
    }
    QString dde(int id, const char *col) { return c->valor(QStringLiteral("SELECT %1 FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = %2").arg(QLatin1String(col)).arg(id)); }
    QString atg(int eq)
    {
        return c->valor(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL "
                                       "WHERE ID_CODIGO_EQP_ATG = %1 ORDER BY ID_CODIGO_ATG DESC")
                            .arg(eq));
    }
    static qint64 num(const Json &row, const char *k) { return row.contains(k) ? row[k].get<qint64>() : -1; }
    static QList<Json> de(const QList<Json> &rows, const char *k, qint64 v)
    {
        QList<Json> out;
        for (const Json &r : rows)
            if (num(r, k) == v)
                out.append(r);
        return out;
    }

    // What a terminal holds after a load, person by person: each expected user with its
    // card value (0: none), its one group and (when asked) its photo; the manager user with
    // its role and nothing else; every group a user is in, held by the terminal; no request
    // refused; no body over the loader's limit.
    struct Esperado {
        qint64 cartao = 0;
        qint64 grupo = 1;
        bool foto = false;
    };
    static void confere(ControlIdSim &t, const QMap<qint64, Esperado> &esperados, qint64 adm = 999999)
    {
        QCOMPARE(t.refusals(), QStringList());
        for (const SimRequest &r : t.http().requests())
            QVERIFY2(r.body.size() <= ControlIdCorpo::kLimiteCorpo, qPrintable(r.path + QString::number(r.body.size())));
        QSet<qint64> ids(esperados.keyBegin(), esperados.keyEnd());
        ids.insert(adm);
        QCOMPARE(t.userIds(), ids);
        QCOMPARE(t.objects(QStringLiteral("user_roles")), (QList<Json>{Json{{"user_id", adm}, {"role", 1}}}));
        QSet<qint64> grupos;
        for (const Json &g : t.objects(QStringLiteral("groups")))
            grupos.insert(num(g, "id"));
        QSet<qint64> fotos;
        int cartoes = 0;
        for (auto it = esperados.cbegin(); it != esperados.cend(); ++it) {
            const QList<Json> c = de(t.objects(QStringLiteral("cards")), "user_id", it.key());
            QCOMPARE(c.size(), it->cartao ? 1 : 0);
            if (it->cartao)
                QCOMPARE(num(c[0], "value"), it->cartao);
            cartoes += int(c.size());
            const QList<Json> g = de(t.objects(QStringLiteral("user_groups")), "user_id", it.key());
            QCOMPARE(g.size(), 1);
            QCOMPARE(num(g[0], "group_id"), it->grupo);
            QVERIFY(grupos.contains(it->grupo));
            if (it->foto)
                fotos.insert(it.key());
        }
        QCOMPARE(t.countOf(QStringLiteral("cards")), cartoes);
        QCOMPARE(t.countOf(QStringLiteral("user_groups")), int(esperados.size()) + 1);
        QCOMPARE(t.countOf(QStringLiteral("templates")), 0);
        const QList<qint64> comFoto = t.photos().keys();
        QCOMPARE(QSet<qint64>(comFoto.cbegin(), comFoto.cend()), fotos);
    }
    // The rows of a kind as sorted "a" or "a-b" texts of the given fields.
    static QStringList chaves(const ControlIdSim &t, const char *kind, const char *a, const char *b = nullptr)
    {
        QStringList out;
        for (const Json &r : t.objects(QString::fromLatin1(kind)))
            out << (b ? QStringLiteral("%1-%2").arg(num(r, a)).arg(num(r, b)) : QString::number(num(r, a)));
        out.sort();
        return out;
    }
    // The schedule objects of the face terminal of the road test: schedule groups 1, 3 and 4
    // (all active groups), the one schedule of group 3 linked to it, portal 1.
    static void confereHorarios(const ControlIdSim &t)
    {
        QCOMPARE(chaves(t, "groups", "id"), QStringList({"1", "3", "4"}));
        QCOMPARE(chaves(t, "access_rules", "id"), QStringList({"1", "3", "4"}));
        QCOMPARE(chaves(t, "group_access_rules", "group_id", "access_rule_id"), QStringList({"1-1", "3-3", "4-4"}));
        QCOMPARE(chaves(t, "time_zones", "id"), QStringList({"1", "3", "4"}));
        QCOMPARE(chaves(t, "access_rule_time_zones", "access_rule_id", "time_zone_id"), QStringList({"1-1", "3-3", "4-4"}));
        QCOMPARE(chaves(t, "time_spans", "id", "time_zone_id"), QStringList({"1-1", "2-3"}));
        QCOMPARE(chaves(t, "portal_access_rules", "portal_id", "access_rule_id"), QStringList({"1-1", "1-3", "1-4"}));
    }

    bool grupoComHorario(int grupo, int equipamento, const QString &inicio)
    {
        return c->sql(QStringLiteral("INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH, "
                                     "IC_VISITANTE_GRH) VALUES (%1, 'GRUPO %1', 'ATIVO', 'N')")
                          .arg(grupo))
            && c->sql(QStringLiteral("INSERT INTO HORARIOS (ID_CODIGO_HOR, DS_HORARIO_HOR, HR_INICIO_HOR, HR_FIM_HOR, "
                                     "IC_SEG_HOR, IC_TER_HOR, IC_QUA_HOR, IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, IC_DOM_HOR, "
                                     "CD_STATUS_HOR) VALUES (%1, 'H%1', '1899-12-30 %2', '1899-12-30 18:00:00', 'True', "
                                     "'True', 'True', 'True', 'True', 'False', 'False', 'ATIVO')")
                          .arg(grupo)
                          .arg(inicio))
            && c->sql(QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, "
                                     "ID_CODIGO_EQP_GHE, CD_STATUS_GHE) VALUES (%1, %1, %2, 'ATIVO')")
                          .arg(grupo)
                          .arg(equipamento))
            && c->sql(QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, "
                                     "CD_STATUS_GEH) VALUES (%1, %1, 'ATIVO')")
                          .arg(grupo));
    }
    QString logDaAplicacao()
    {
        QString texto;
        const QDir logs(velmorHome() + QStringLiteral("/LOG/Aplicacao"));
        for (const QString &f : logs.entryList(QDir::Files)) {
            QFile arq(logs.filePath(f));
            if (arq.open(QIODevice::ReadOnly))
                texto += QString::fromUtf8(arq.readAll());
        }
        return texto;
    }

private slots:
    void initTestCase()
    {
        c = std::make_unique<LoaderCenario>(QStringLiteral("ctiload"));
        QVERIFY2(c->ok(), qPrintable(c->erro()));
    }
    void init() { QVERIFY2(c->limpar(), qPrintable(c->erro())); }
    void cleanup()
    {
        // The catalogue as a new database holds it, whatever a test changed.
        QVERIFY(c->sql(QStringLiteral("UPDATE DISPOSITIVO_TIPOS SET CD_CTRL_CONTROLID_DPT = '2' WHERE ID_CODIGO_DPT = 3")));
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_USUARIO_LOCAL_EQUIP_PAR = '999999'")));
    }
    void cleanupTestCase() { c.reset(); }

    // A person load: every open row removes its owner and re-creates the person with all that
    // the terminal type takes; rows of terminals reported off line are left for later.
    void pessoaCarregaEFechaLinhas()
    {
        auto face = terminal(QStringLiteral("127.0.0.2"));
        auto fora = terminal(QStringLiteral("127.0.0.3"));
        QVERIFY(c->equipamento(5, 8, QStringLiteral("127.0.0.2"), face->http().port()));
        QVERIFY(c->equipamento(6, 11, QStringLiteral("127.0.0.3"), fora->http().port()));
        QVERIFY(c->pessoa(10, QStringLiteral("Ana O'Neil \"Zé\""), QStringLiteral("0123"), 1, 1, QStringLiteral("ATIVO"),
                          QStringLiteral("'2024-03-05 10:00:00'"), QStringLiteral("'2040-06-15 00:00:00'")));
        QVERIFY(c->credencial(100, 10, 2, QStringLiteral("F10")));
        QVERIFY(c->credencial(101, 10, 3, QStringLiteral("00100042")));
        QVERIFY(c->foto(10));
        QVERIFY(c->pessoa(11, QStringLiteral("Saiu"), QString(), 1, 1, QStringLiteral("INATIVO")));
        QVERIFY(c->credencial(110, 11, 3, QStringLiteral("00100043"), QStringLiteral("INATIVO")));
        QVERIFY(c->pessoa(12, QStringLiteral("Sem unidade"), QString(), 1, 2));
        QVERIFY(c->credencial(120, 12, 3, QStringLiteral("00100044")));
        QVERIFY(c->distribuicao(1, 100, 5, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->distribuicao(2, 110, 5, QStringLiteral("S"), QStringLiteral("N")));
        QVERIFY(c->distribuicao(3, 120, 5, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->distribuicao(4, 101, 6, QStringLiteral("N"), QStringLiteral("S")));
        face->addObject(QStringLiteral("users"), Json{{"id", 11}, {"name", "Saiu"}});

        const auto e = c->executar(QStringLiteral("PESSOA"), QString(), QStringLiteral("|127.0.0.3|"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);

        const Json u = face->user(10);
        QVERIFY(u.is_object());
        QCOMPARE(QString::fromStdString(u["registration"].get<std::string>()), QStringLiteral("A 101"));
        QCOMPARE(QString::fromStdString(u["name"].get<std::string>()), QStringLiteral("Ana O'Neil \"Zé\""));
        QVERIFY(!u["salt"].get<std::string>().empty());   // the keypad password went hashed
        QCOMPARE(num(u, "begin_time"), DateTimeToUnixBr(QTime(0, 0), QDate(2024, 3, 5)));
        QCOMPARE(num(u, "end_time"), qint64(2082758340));
        QVERIFY(!face->user(11).is_object());
        QVERIFY(!face->user(12).is_object());
        const QList<Json> cards = face->objects(QStringLiteral("cards"));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(num(cards[0], "value"), qint64(4294967338));
        QCOMPARE(de(face->objects(QStringLiteral("user_groups")), "user_id", 10).size(), 1);
        QVERIFY(face->photos().value(10).startsWith("\xFF\xD8"));
        QVERIFY(QFile::exists(c->pastaFotos() + QStringLiteral("Base64/10_5.b64")));
        // The hash request carried the digits of "0123".
        QCOMPARE(face->bodies(QStringLiteral("user_hash_password")).value(0).value("password", std::string()), "123");
        QCOMPARE(face->http().requests().first().header("content-type"), QByteArray("application/json; charset=utf-8"));

        QCOMPARE(dde(1, "CONCAT(IC_INCLUSAO_DDE, CD_STATUS_DDE)"), QStringLiteral("NINATIVO"));
        QCOMPARE(dde(2, "CONCAT(IC_EXCLUSAO_DDE, CD_STATUS_DDE)"), QStringLiteral("NINATIVO"));
        QCOMPARE(dde(3, "CD_STATUS_DDE"), QStringLiteral("ATIVO"));   // no active unit: worked again next time
        QCOMPARE(dde(4, "CD_STATUS_DDE"), QStringLiteral("ATIVO"));   // its terminal was off line
        QCOMPARE(fora->http().count(), 0);
    }

    // A full load rebuilds the rules and leaves the terminal holding exactly the entitled people.
    void totalEsvaziaERecarrega()
    {
        auto t = terminal(QStringLiteral("127.0.0.4"));
        QVERIFY(c->equipamento(7, 11, QStringLiteral("127.0.0.4"), t->http().port()));
        QVERIFY(c->rotaAte(7));
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_USUARIO_LOCAL_EQUIP_PAR = '123456'")));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH, "
                                      "IC_VISITANTE_GRH) VALUES (3, 'MANHA', 'ATIVO', 'N')")));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO HORARIOS (ID_CODIGO_HOR, DS_HORARIO_HOR, HR_INICIO_HOR, HR_FIM_HOR, "
                                      "IC_SEG_HOR, IC_TER_HOR, IC_QUA_HOR, IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, IC_DOM_HOR, "
                                      "CD_STATUS_HOR) VALUES (1, 'A', '1899-12-30 08:00:00', '1899-12-30 12:00:00', "
                                      "'True', 'True', 'True', 'True', 'True', 'True', 'False', 'ATIVO')")));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, "
                                      "ID_CODIGO_EQP_GHE, CD_STATUS_GHE) VALUES (1, 3, 7, 'ATIVO')")));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, "
                                      "CD_STATUS_GEH) VALUES (1, 1, 'ATIVO')")));
        for (int p = 20; p < 25; ++p) {
            QVERIFY(c->pessoa(p, QStringLiteral("P%1").arg(p), QString(), 3));
            QVERIFY(c->credencial(200 + p, p, 3, QStringLiteral("%1").arg(100000 + p, 8, 10, QLatin1Char('0'))));
        }
        QVERIFY(c->pessoa(25, QStringLiteral("Inativo"), QString(), 3, 1, QStringLiteral("INATIVO")));
        QVERIFY(c->credencial(225, 25, 3, QStringLiteral("00100025")));
        QVERIFY(c->pessoa(26, QStringLiteral("Vencido"), QString(), 3, 1, QStringLiteral("ATIVO"), QStringLiteral("NULL"),
                          QStringLiteral("'2020-01-01 00:00:00'")));
        QVERIFY(c->credencial(226, 26, 3, QStringLiteral("00100026")));
        QVERIFY(c->distribuicao(9, 220, 7, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->recarga(7));
        t->addObject(QStringLiteral("users"), Json{{"id", 99}, {"name", "antigo"}});
        t->addObject(QStringLiteral("cards"), Json{{"id", 40}, {"value", 5}, {"user_id", 99}});
        t->addObject(QStringLiteral("groups"), Json{{"id", 8}, {"name", "velho"}});

        const auto e = c->executar(QStringLiteral("TOTAL"), QStringLiteral("07"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);

        QCOMPARE(t->userIds(), (QSet<qint64>{123456, 20, 21, 22, 23, 24}));
        QCOMPARE(t->objects(QStringLiteral("user_roles")), (QList<Json>{Json{{"user_id", 123456}, {"role", 1}}}));
        QCOMPARE(t->countOf(QStringLiteral("cards")), 5);
        // The old user's card went with it: the new ids start again at 1.
        QCOMPARE(num(t->objects(QStringLiteral("cards")).first(), "id"), qint64(1));
        QCOMPARE(num(t->objects(QStringLiteral("cards")).last(), "id"), qint64(5));
        QCOMPARE(num(t->user(22), "end_time"), qint64(2082758340));   // no end date: open, not in the past
        QCOMPARE(de(t->objects(QStringLiteral("user_groups")), "group_id", 3).size(), 5);
        QVERIFY(!de(t->objects(QStringLiteral("groups")), "id", 3).isEmpty());
        QVERIFY(de(t->objects(QStringLiteral("groups")), "id", 8).isEmpty());
        const QList<Json> spans = de(t->objects(QStringLiteral("time_spans")), "time_zone_id", 3);
        QCOMPARE(spans.size(), 1);
        QCOMPARE(num(spans[0], "id"), qint64(2));
        QCOMPARE(num(spans[0], "start"), qint64(28800));
        QCOMPARE(num(spans[0], "sun"), qint64(0));
        QCOMPARE(num(spans[0], "mon"), qint64(1));
        QCOMPARE(de(t->objects(QStringLiteral("portal_access_rules")), "access_rule_id", 3).size(), 4);   // type 11: four portals
        QCOMPARE(atg(7), QStringLiteral("INATIVO/F"));
        QCOMPARE(dde(9, "CONCAT(IC_INCLUSAO_DDE, CD_STATUS_DDE)"), QStringLiteral("CINATIVO"));
    }

    // A photo too large for the terminal fails its person only; the others keep their
    // photos, and every person still gets groups and cards.
    void fotoGrandeFalhaSoAPessoa()
    {
        auto t = terminal(QStringLiteral("127.0.0.5"));
        t->setMaxPhotoBytes(5000);
        QVERIFY(c->equipamento(8, 8, QStringLiteral("127.0.0.5"), t->http().port(), QStringLiteral("S")));
        QVERIFY(c->rotaAte(8));
        for (int p = 30; p < 33; ++p) {
            QVERIFY(c->pessoa(p, QStringLiteral("F%1").arg(p)));
            QVERIFY(c->credencial(300 + p, p, 2, QStringLiteral("F%1").arg(p)));
            QVERIFY(c->foto(p, p == 31 ? 20000 : 800));
        }
        QVERIFY(c->recarga(8));
        const auto e = c->executar(QStringLiteral("TOTAL"), QStringLiteral("08"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(t->photos().keys(), (QList<qint64>{30, 32}));
        QCOMPARE(c->valor(QStringLiteral("SELECT IC_RECUSADO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 331")),
                 QStringLiteral("S"));
        QCOMPARE(c->valor(QStringLiteral("SELECT IC_RECUSADO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 330")),
                 QStringLiteral("<null>"));
        QCOMPARE(de(t->objects(QStringLiteral("user_groups")), "group_id", 1).size(), 4);   // free time: group 1
        QCOMPARE(atg(8), QStringLiteral("INATIVO/F"));
    }

    // A terminal that does not answer, hangs or refuses: the jobs and the reload request stay
    // open for the next run, and the program ends with a failure status.
    void falhas_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("roteiro");   // endpoint and answer
        QTest::addColumn<QString>("atgFinal");
        QTest::addColumn<QString>("ddeFinal");
        // A hang after the terminal was emptied: its rows were closed by the full load,
        // which stays open and runs again.
        QTest::newRow("total sem resposta") << "TOTAL" << "off" << "ATIVO/S" << "ATIVO";
        QTest::newRow("total pendura") << "TOTAL" << "load_objects:hang" << "ATIVO/N" << "INATIVO";
        QTest::newRow("total 500") << "TOTAL" << "destroy_objects:500" << "ATIVO/S" << "ATIVO";
        QTest::newRow("pessoa 400") << "PESSOA" << "create_objects:400" << "ATIVO/S" << "ATIVO";
        QTest::newRow("pessoa pendura") << "PESSOA" << "login:hang" << "ATIVO/S" << "ATIVO";
        QTest::newRow("pessoa fecha") << "PESSOA" << "login:close" << "ATIVO/S" << "ATIVO";
    }
    void falhas()
    {
        QFETCH(QString, modo);
        QFETCH(QString, roteiro);
        QFETCH(QString, atgFinal);
        QFETCH(QString, ddeFinal);
        auto t = terminal(QStringLiteral("127.0.0.6"));
        const quint16 porta = t->http().port();
        const QString endpoint = roteiro.section(QLatin1Char(':'), 0, 0);
        const QString acao = roteiro.section(QLatin1Char(':'), 1);
        if (roteiro == QLatin1String("off"))
            t.reset();   // nobody listens there
        else if (acao == QLatin1String("hang")) {
            // The schedules' own read goes through: the hang comes with the card ids, once
            // the terminal was emptied.
            if (endpoint == QLatin1String("load_objects"))
                t->http().script(endpoint, SimAnswer::json(R"({"access_rule_time_zones":[]})"), 1);
            t->http().script(endpoint, SimAnswer::hang(), -1);
        }
        else if (acao == QLatin1String("close"))
            t->http().script(endpoint, SimAnswer::close(), -1);
        else
            t->http().script(endpoint, SimAnswer::status_(acao.toInt(), "{\"error\":\"recusado\"}"), -1);
        QVERIFY(c->equipamento(9, 11, QStringLiteral("127.0.0.6"), porta, QStringLiteral("S")));
        QVERIFY(c->rotaAte(9));
        QVERIFY(c->pessoa(40, QStringLiteral("P40")));
        QVERIFY(c->credencial(400, 40, 3, QStringLiteral("00100040")));
        QVERIFY(c->distribuicao(11, 400, 9, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->recarga(9));

        const auto e = c->executar(modo, modo == QLatin1String("TOTAL") ? QStringLiteral("09") : QString());
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QVERIFY(e.codigo != 0);
        QCOMPARE(dde(11, "CD_STATUS_DDE"), ddeFinal);
        QCOMPARE(atg(9), atgFinal);
    }

    // Nobody entitled: the terminal is emptied and only then is the request closed.
    void totalSemPessoasEsvazia()
    {
        auto t = terminal(QStringLiteral("127.0.0.7"));
        QVERIFY(c->equipamento(12, 9, QStringLiteral("127.0.0.7"), t->http().port(), QStringLiteral("S")));
        QVERIFY(c->recarga(12));
        t->addObject(QStringLiteral("users"), Json{{"id", 5}, {"name", "x"}});
        const auto e = c->executar(QStringLiteral("TOTAL"), QStringLiteral("12"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        QCOMPARE(t->countOf(QStringLiteral("users")), 0);
        QCOMPARE(atg(12), QStringLiteral("INATIVO/F"));
    }

    // Terminals as they leave the factory: a full load, a second full load of the same
    // terminal and a person load onto a terminal that never had a full load, each ending
    // with exactly the entitled people, their cards, groups, schedules and photos, the jobs
    // closed, and no request refused. Photos of 66 KB fill more than a request may carry.
    void estradaEmTerminaisDeFabrica()
    {
        auto face = terminal(QStringLiteral("127.0.0.11"));
        auto caixa = terminal(QStringLiteral("127.0.0.12"));
        QVERIFY(c->equipamento(21, 8, QStringLiteral("127.0.0.11"), face->http().port()));
        QVERIFY(c->equipamento(22, 11, QStringLiteral("127.0.0.12"), caixa->http().port()));
        QVERIFY(c->rotaAte(21));
        QVERIFY(grupoComHorario(3, 21, QStringLiteral("07:00:00")));
        QVERIFY(grupoComHorario(4, 22, QStringLiteral("09:30:00")));
        QMap<qint64, Esperado> esperados;
        for (int p = 70; p < 84; ++p) {
            const int grupo = p % 2 ? 1 : 3;
            QVERIFY(c->pessoa(p, QStringLiteral("P%1").arg(p), p == 70 ? QStringLiteral("4321") : QString(), grupo));
            const QString cartao = QStringLiteral("001%1").arg(p, 5, 10, QLatin1Char('0'));
            QVERIFY(c->credencial(700 + p, p, 3, cartao));
            QVERIFY(c->credencial(800 + p, p, 2, QStringLiteral("F%1").arg(p)));
            QVERIFY(c->foto(p, 66000));
            esperados.insert(p, {controlid::ControlIdPessoas::valorCartao(cartao), grupo, true});
        }
        QVERIFY(c->recarga(21));

        auto e = c->executar(QStringLiteral("TOTAL"), QStringLiteral("21"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        confere(*face, esperados);
        confereHorarios(*face);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(atg(21), QStringLiteral("INATIVO/F"));
        // Fourteen photos of 88 KB in Base64 go in two requests, not one of 1.2 MB.
        QCOMPARE(face->http().count(QStringLiteral("user_set_image_list")), 2);
        const QList<Json> spans = face->objects(QStringLiteral("time_spans"));
        QCOMPARE(de(spans, "time_zone_id", 3).size(), 1);
        QCOMPARE(num(de(spans, "time_zone_id", 3)[0], "start"), qint64(7 * 3600));
        QCOMPARE(de(face->objects(QStringLiteral("access_rules")), "id", 1).size(), 1);
        QCOMPARE(de(face->objects(QStringLiteral("portal_access_rules")), "access_rule_id", 3).size(), 1);
        QVERIFY(!face->user(70)["salt"].get<std::string>().empty());

        // Again on the same terminal, after one person left and another came.
        QVERIFY(c->sql(QStringLiteral("UPDATE PESSOA SET CD_STATUS_PES = 'INATIVO' WHERE ID_CODIGO_PES = 71")));
        esperados.remove(71);
        QVERIFY(c->pessoa(84, QStringLiteral("P84"), QString(), 3));
        QVERIFY(c->credencial(784, 84, 3, QStringLiteral("00100084")));
        esperados.insert(84, {controlid::ControlIdPessoas::valorCartao(QStringLiteral("00100084")), 3, false});
        QVERIFY(c->recarga(21));
        e = c->executar(QStringLiteral("TOTAL"), QStringLiteral("21"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        confere(*face, esperados);
        confereHorarios(*face);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(atg(21), QStringLiteral("INATIVO/F"));

        // A person load onto the card terminal, which never had a full load: the person's
        // group is written before the person joins it. Then the same person again.
        QVERIFY(c->pessoa(90, QStringLiteral("P90"), QString(), 4));
        QVERIFY(c->credencial(790, 90, 3, QStringLiteral("00100090")));
        QVERIFY(c->distribuicao(31, 790, 22, QStringLiteral("N"), QStringLiteral("S")));
        e = c->executar(QStringLiteral("PESSOA"), QString());
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        QCOMPARE(dde(31, "CONCAT(IC_INCLUSAO_DDE, CD_STATUS_DDE)"), QStringLiteral("NINATIVO"));
        QCOMPARE(caixa->refusals(), QStringList());
        QCOMPARE(caixa->userIds(), (QSet<qint64>{90}));
        QCOMPARE(de(caixa->objects(QStringLiteral("groups")), "id", 4).size(), 1);
        QCOMPARE(caixa->objects(QStringLiteral("user_groups")), (QList<Json>{Json{{"user_id", 90}, {"group_id", 4}}}));
        QCOMPARE(caixa->countOf(QStringLiteral("cards")), 1);

        QVERIFY(c->distribuicao(32, 790, 22, QStringLiteral("N"), QStringLiteral("S")));
        e = c->executar(QStringLiteral("PESSOA"), QString());
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(dde(32, "CONCAT(IC_INCLUSAO_DDE, CD_STATUS_DDE)"), QStringLiteral("NINATIVO"));
        QCOMPARE(caixa->refusals(), QStringList());
        QCOMPARE(caixa->userIds(), (QSet<qint64>{90}));
        QCOMPARE(caixa->countOf(QStringLiteral("cards")), 1);
        QCOMPARE(caixa->countOf(QStringLiteral("user_groups")), 1);
    }

    // A credential whose type holds no Control iD code cannot reach the terminal: its person
    // job and the reload request stay open, with an alert naming the type.
    void credencialSemCodigoFicaPendente()
    {
        auto t = terminal(QStringLiteral("127.0.0.13"));
        QVERIFY(c->equipamento(23, 11, QStringLiteral("127.0.0.13"), t->http().port(), QStringLiteral("S")));
        QVERIFY(c->rotaAte(23));
        QVERIFY(c->pessoa(95, QStringLiteral("P95")));
        QVERIFY(c->credencial(795, 95, 3, QStringLiteral("00100095")));
        QVERIFY(c->distribuicao(41, 795, 23, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->sql(QStringLiteral("UPDATE DISPOSITIVO_TIPOS SET CD_CTRL_CONTROLID_DPT = NULL WHERE ID_CODIGO_DPT = 3")));

        auto e = c->executar(QStringLiteral("PESSOA"), QString());
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(dde(41, "CD_STATUS_DDE"), QStringLiteral("ATIVO"));
        QCOMPARE(t->countOf(QStringLiteral("cards")), 0);
        QVERIFY(logDaAplicacao().contains(QStringLiteral("Tipo de credencial CARTAO WIEGAND sem código Control iD (3): "
                                                         "credencial 00100095")));

        QVERIFY(c->recarga(23));
        e = c->executar(QStringLiteral("TOTAL"), QStringLiteral("23"));
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(atg(23), QStringLiteral("ATIVO/N"));
        QVERIFY(t->userIds().contains(95));
        QCOMPARE(t->refusals(), QStringList());
    }

    // Without an argument the program ends at once; while a person load runs, a second one
    // ends at once without touching a terminal.
    void umaCargaDePessoaPorVez()
    {
        QProcess semArgumento;
        semArgumento.start(c->programa(), {});
        QVERIFY(semArgumento.waitForFinished(5000));
        QCOMPARE(semArgumento.exitCode(), 0);

        auto t = terminal(QStringLiteral("127.0.0.8"));
        QVERIFY(c->equipamento(13, 11, QStringLiteral("127.0.0.8"), t->http().port()));
        QVERIFY(c->pessoa(60, QStringLiteral("P60")));
        QVERIFY(c->credencial(600, 60, 3, QStringLiteral("00100060")));
        QVERIFY(c->distribuicao(21, 600, 13, QStringLiteral("N"), QStringLiteral("S")));
        carga::TravaCargaPessoa outra(QStringLiteral("CTI-Carga Pessoa em Andamento"));
        QVERIFY(outra.adquirir());
        const auto e = c->executar(QStringLiteral("PESSOA"), QString(), QStringLiteral("||"), 10000);
        QVERIFY(e.terminou);
        QVERIFY2(e.ms < 5000, qPrintable(QString::number(e.ms)));
        QCOMPARE(t->http().count(), 0);
        QCOMPARE(dde(21, "CD_STATUS_DDE"), QStringLiteral("ATIVO"));
    }

    // The device passwords reach the terminal but never the application log.
    void senhasForaDoLog()
    {
        const QString log = logDaAplicacao();
        QVERIFY(!log.isEmpty());
        QVERIFY(!log.contains(QStringLiteral("web\"senha")));
        QVERIFY(!log.contains(QStringLiteral("730268")));
    }
};

QTEST_GUILESS_MAIN(TstControlIdLoader)
#include "tst_controlid_loader.moc"

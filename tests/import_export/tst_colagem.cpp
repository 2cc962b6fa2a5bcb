// Paste import: units and people from the clipboard (wrong-width lines skipped), a missing unit
// created, personal data encrypted, photos copied without overwriting, face credentials waiting
// for the distribution, the import stopping at the first person that cannot be stored; and the
// photo-matching page.
#include "TImp_F_Colagem.h"
#include "ArquivoTeste.h"
#include "TelaTeste.h"
#include "Validacao.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

using namespace velmor;
using namespace velmor::test;

namespace {
// A pasted person line: the 51 fields with the ones given filled.
QString linhaPessoa(const QMap<int, QString> &campos, int largura = 51)
{
    QStringList f;
    for (int i = 1; i <= largura; ++i)
        f << campos.value(i);
    return f.join(QLatin1Char('\t'));
}

} // namespace

class TstColagem : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    QTemporaryDir pastas;

    template <class T> bool importar(T *tela)
    {
        QSignalSpy fim(tela, &T::importacaoTerminada);
        tela->Importar();
        return fim.count() > 0 || fim.wait(20000);
    }
    int contar(const QString &sql) { return st->value(sql).toInt(); }

private slots:
    void initTestCase()
    {
        const QString erro = iniciarEstacaoTelas(st, QStringLiteral("colagem"));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QVERIFY(executarSql(*st, QStringLiteral("INSERT INTO PARENTESCO (ID_CODIGO_PRT, DS_PARENTESCO_PRT, CD_STATUS_PRT) "
                                                "VALUES (4, 'FILHO', 'ATIVO')")));
        QVERIFY(executarSql(*st, QStringLiteral("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, "
                                                "CD_STATUS_UNI, QT_VAGAS_UNI) VALUES (11, '101', 'A', 'ATIVO', 0)")));
    }
    void cleanupTestCase() { st.reset(); }

    void unidades()
    {
        st->form()->abrirJanela(27);
        auto *tela = qobject_cast<TImp_F_Unidades *>(st->form()->janela(27));
        QVERIFY(tela);
        QGuiApplication::clipboard()->setText(QStringLiteral("501\tB\t\tRua Um, 10\r\n502\tB\t\tRua Dois\textra\n"
                                                             "501\tB\t\tRua Um, 10\n"));
        tela->Colar();
        QCOMPARE(tela->tabela()->modelo()->rowCount(), 2);   // the 5-field line never reaches the grid
        Mensagens::clear();
        QVERIFY(importar(tela));
        QCOMPARE(Mensagens::recorded(), QStringList());
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM UNIDADES WHERE CD_UNIDADE1_UNI = '501' AND "
                                       "DS_ENDERECO_UNI = 'Rua Um, 10' AND CD_STATUS_UNI = 'ATIVO'")),
                 2);   // pasted twice, inserted twice
        fecharTela(*st, 27);
    }

    void pessoas()
    {
        st->form()->abrirJanela(36);
        auto *tela = qobject_cast<TImp_F_Pessoas *>(st->form()->janela(36));
        QVERIFY(tela);
        const QString origem = pastas.filePath(QStringLiteral("origem"));
        const QString destino = pastas.filePath(QStringLiteral("destino"));
        tela->edtDirOrigem()->setText(origem);
        tela->edtDirDestino()->setText(destino);
        const int proximo = contar(QStringLiteral("SELECT AUTO_INCREMENT FROM information_schema.TABLES WHERE "
                                                  "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'PESSOA'"));
        QVERIFY(proximo > 0);
        gravar(origem + QStringLiteral("/L1.jpg"), "FOTO L1");
        gravar(origem + QStringLiteral("/L2.jpg"), "FOTO L2 NOVA");
        gravar(destino + QLatin1Char('/') + QString::number(proximo + 1) + QStringLiteral(".jpg"), "FOTO ANTIGA");
        const QStringList linhas = {
            linhaPessoa({{1, "L1"}, {2, "José da Silva"}, {3, "101"}, {4, "A"}, {6, "1"}, {8, "1"}, {11, "FILHO"},
                         {12, "jose@x.br"}, {15, "12345678901"}, {20, "obs"}}),
            linhaPessoa({{1, "L2"}, {2, "Maria"}, {3, "303"}, {4, "C"}, {6, "1"}, {8, "1"}}),
            linhaPessoa({{1, "LX"}, {2, "Curta"}}, 50),
            linhaPessoa({{1, "L3"}, {2, "Sem Rota"}, {3, "101"}, {4, "A"}, {8, "1"}}),
            linhaPessoa({{1, "L4"}, {2, "Depois"}, {3, "101"}, {4, "A"}, {6, "1"}, {8, "1"}}),
        };
        QGuiApplication::clipboard()->setText(linhas.join(QLatin1Char('\n')));
        tela->Colar();
        QCOMPARE(tela->tabela()->modelo()->rowCount(), 4);

        // Unticked, "Yes": only the hint, nothing imported.
        Mensagens::clear();
        Mensagens::setAnswers({true});
        tela->Importar();
        QCOMPARE(Mensagens::recorded().size(), 2);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM PESSOA")), 0);

        tela->ckbCriaDispositivoFacial()->setChecked(true);
        Mensagens::clear();
        QVERIFY(importar(tela));
        const QStringList m = Mensagens::recorded();
        QCOMPARE(m.size(), 1);
        QVERIFY2(m.first().startsWith(QStringLiteral("Erro Sql\rINSERT INTO PESSOA")), qPrintable(m.first()));
        // L1 and L2 stored, L3 stopped the import, L4 never came.
        QCOMPARE(st->value(QStringLiteral("SELECT GROUP_CONCAT(CD_PESSOA_ORDAL_PES ORDER BY ID_CODIGO_PES) FROM PESSOA")),
                 QStringLiteral("L1,L2"));
        const QString id1 = st->value(QStringLiteral("SELECT ID_CODIGO_PES FROM PESSOA WHERE CD_PESSOA_ORDAL_PES = 'L1'"));
        const QString id2 = st->value(QStringLiteral("SELECT ID_CODIGO_PES FROM PESSOA WHERE CD_PESSOA_ORDAL_PES = 'L2'"));
        QCOMPARE(st->value(QStringLiteral("SELECT CONCAT(NM_PESSOA_PES, '|', ID_CODIGO_UNI_PES, '|', ID_CODIGO_PRT_PES, '|', "
                                          "DATE_FORMAT(DT_VALIDADE_ATE_PES, '%d/%m/%Y')) FROM PESSOA WHERE ID_CODIGO_PES = ")
                           + id1),
                 QStringLiteral("JOSE DA SILVA|11|4|01/01/2032"));
        // The missing unit was created, active.
        QCOMPARE(st->value(QStringLiteral("SELECT U.CD_STATUS_UNI FROM PESSOA P JOIN UNIDADES U ON U.ID_CODIGO_UNI = "
                                          "P.ID_CODIGO_UNI_PES WHERE P.ID_CODIGO_PES = ")
                           + id2 + QStringLiteral(" AND U.CD_UNIDADE1_UNI = '303'")),
                 QStringLiteral("ATIVO"));
        // Personal data only where given, decrypted with the key.
        QCOMPARE(TdmValidacoes(st->form()->dbConexao(), TdmValidacoes::Avisos::Log).Validacao_Pegar_Pessoa_Crypt(id1).auxDS_EMAIL_PSC,
                 QStringLiteral("jose@x.br"));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM PESSOA_CRYP WHERE ID_CODIGO_PSC = ") + id2), 0);
        // Face credentials of both, waiting for the distribution.
        QCOMPARE(st->value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(ID_CODIGO_PES_DSP, ':', ID_CODIGO_DPT_DSP, ':', "
                                          "CD_DISPOSITIVO_DSP, ':', IC_ATUAL_DIST_DSP) ORDER BY ID_CODIGO_PES_DSP) "
                                          "FROM DISPOSITIVOS")),
                 id1 + QStringLiteral(":2:0:N,") + id2 + QStringLiteral(":2:0:N"));
        // Photos: copied under the new id, an existing one kept.
        QCOMPARE(readTextFile(destino + QLatin1Char('/') + id1 + QStringLiteral(".jpg")), QStringLiteral("FOTO L1"));
        QCOMPARE(id2.toInt(), proximo + 1);
        QCOMPARE(readTextFile(destino + QLatin1Char('/') + id2 + QStringLiteral(".jpg")), QStringLiteral("FOTO ANTIGA"));
        fecharTela(*st, 36);
    }

    void fotos()
    {
        QVERIFY(executarSql(*st, QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, "
                                                "ID_CODIGO_GRH_PES, ID_CODIGO_PRT_PES, NM_PESSOA_PES, CD_TIPO_PES, CD_STATUS_PES) "
                                                "VALUES (701, 11, 1, 1, 4, 'JOSE DA SILVA JUNIOR', 'C', 'ATIVO')")));
        st->form()->abrirJanela(36);
        auto *tela = qobject_cast<TImp_F_Pessoas *>(st->form()->janela(36));
        QVERIFY(tela);
        const QString origem = pastas.filePath(QStringLiteral("faces"));
        const QString destino = pastas.filePath(QStringLiteral("fotos_p"));
        QDir().mkpath(origem);
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(origem + QStringLiteral("/F9.jpg")));
        gravar(destino + QStringLiteral("/701.jpg"), "ANTIGA");
        tela->edtOrigemFotoFacial()->setText(origem);
        tela->edtDestinoFotoFacial()->setText(destino);
        QGuiApplication::clipboard()->setText(QStringLiteral("F9\tJosé da Silva Júnior Neto\nF8\tSem Foto\nA\tB\tC\n"));
        tela->ColarFotos();
        QCOMPARE(tela->tabelaFotos()->modelo()->rowCount(), 2);
        QCOMPARE(tela->tabelaFotos()->modelo()->item(0, 1)->text(), QStringLiteral("JOSE DA SILVA JUNIOR NETO"));
        // Those whose names start with the row's first 15 characters, "JOSE DA SILVA J".
        QCOMPARE(tela->pessoasVelmor()->rowCount(), 1);
        QCOMPARE(tela->pessoasVelmor()->item(0, 0)->text(), QStringLiteral("701"));
        QVERIFY(!tela->foto()->pixmap().isNull());
        Mensagens::clear();
        tela->AceitarFoto();
        QCOMPARE(Mensagens::recorded(), QStringList());
        QCOMPARE(QImage(destino + QStringLiteral("/701.jpg")).size(), QSize(20, 20));   // replaced

        tela->tabelaFotos()->grade()->setCurrentIndex(tela->tabelaFotos()->modelo()->index(1, 0));
        QVERIFY(tela->foto()->pixmap().isNull());
        tela->AceitarFoto();
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Pessoa sem foto!")});
        fecharTela(*st, 36);
    }
};

QTEST_MAIN(TstColagem)
#include "tst_colagem.moc"

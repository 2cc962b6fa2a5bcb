#include "TConsVisitanteRapida.h"

#include "CadastroFrame.h"
#include "CampoData.h"
#include "Db.h"
#include "FotoRegistro.h"
#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "LookupUnidade.h"
#include "Mensagem.h"
#include "RegrasVisita.h"
#include "Validacao.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kData = QStringLiteral("dd/MM/yyyy");
}

TCons_F_VisitanteRapida::TCons_F_VisitanteRapida(QWidget *parent) : JanelaVelmor(29, parent)
{
    setObjectName(QStringLiteral("Cons_F_VisitanteRapida"));
    setWindowTitle(QStringLiteral("Consulta rápida de Visitantes."));
    setPainelCentrado(QSize(967, 367));
    auto *layout = new QVBoxLayout(this);
    auto *filtros = new QHBoxLayout;
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("cbCD_STATUS_VIS"));
    m_status->addItems({QString(), QStringLiteral("ATIVO"), QStringLiteral("INATIVO")});
    filtros->addWidget(new QLabel(QStringLiteral("Status :"), this));
    filtros->addWidget(m_status);
    auto data = [&](const QString &rotulo, const char *nome) {
        filtros->addWidget(new QLabel(rotulo, this));
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        filtros->addWidget(e);
        auto *picker = new QDateEdit(QDate::currentDate(), this);
        picker->setCalendarPopup(true);
        filtros->addWidget(picker);
        connect(picker, &QDateEdit::dateChanged, e, [e](const QDate &d) { e->setText(d.toString(kData)); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (!conferirData(e))
                QTimer::singleShot(0, e, [e] { e->setFocus(); });
        });
        return e;
    };
    m_de = data(QStringLiteral("Data Cad. DE  :"), "edtTS_CADASTRO_VIS_DE");
    m_ate = data(QStringLiteral("Data Cad. ATE  :"), "edtTS_CADASTRO_VIS_ATE");
    m_consultar = new QPushButton(QStringLiteral("Consultar"), this);
    m_consultar->setObjectName(QStringLiteral("btnConsultar"));
    m_limpar = new QPushButton(QStringLiteral("Limpar"), this);
    filtros->addWidget(m_consultar);
    filtros->addWidget(m_limpar);
    filtros->addStretch(1);
    layout->addLayout(filtros);
    auto *corpo = new QHBoxLayout;
    m_modelo = new QStandardItemModel(0, 9, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Nome do Visitante"), cabecalhoUnidade(1),
                                         cabecalhoUnidade(2), cabecalhoUnidade(3), QStringLiteral("Data Chegada"),
                                         QStringLiteral("Data Expiração"), QStringLiteral("Data da Saída"),
                                         QStringLiteral("Status")});
    m_grade = new QTableView(this);
    m_grade->setObjectName(QStringLiteral("DBGrid1"));
    m_grade->setModel(m_modelo);
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setColumnWidth(1, 150);
    m_grade->setColumnWidth(2, 35);
    m_grade->setColumnWidth(3, 45);
    m_grade->setColumnWidth(4, 35);
    corpo->addWidget(m_grade, 1);
    m_foto = new QLabel(this);
    m_foto->setObjectName(QStringLiteral("Image1"));
    m_foto->setFixedSize(150, 200);
    corpo->addWidget(m_foto, 0, Qt::AlignTop);
    layout->addLayout(corpo, 1);

    connect(m_consultar, &QPushButton::clicked, this, &TCons_F_VisitanteRapida::Consultar);
    connect(m_limpar, &QPushButton::clicked, this, &TCons_F_VisitanteRapida::Limpar);
    connect(m_grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TCons_F_VisitanteRapida::mostrarFotoAtual);
    const TPrivilegioProg d = Valida_PrivilegioProg(QStringLiteral("btnVisConRapida"),
                                                    VelmorForm() ? VelmorForm()->dbConexao() : QSqlDatabase::database(),
                                                    VelmorMain::auxGrupoUsu);
    m_consultar->setVisible(True_False(d.auxConsultar));
}

int TCons_F_VisitanteRapida::linhas() const { return m_modelo->rowCount(); }
QString TCons_F_VisitanteRapida::valor(int linha, int coluna) const { return m_modelo->index(linha, coluna).data().toString(); }

bool TCons_F_VisitanteRapida::conferirData(QLineEdit *campo)
{
    return conferirDataDigitada(campo, QStringLiteral("Data invalida Ex.: 27/10/2022"));
}

void TCons_F_VisitanteRapida::Consultar()
{
    QString sql = QStringLiteral(
        "SELECT V.ID_CODIGO_VIS, V.NM_VISITANTE_VIS, U.CD_UNIDADE1_UNI, U.CD_UNIDADE2_UNI, U.CD_UNIDADE3_UNI, "
        "V.TS_CHEGADA_VIS, V.TS_EXPIRA_VIS, V.TS_SAIDA_VIS, V.CD_STATUS_VIS FROM VISITANTE V "
        "LEFT JOIN UNIDADES U ON U.ID_CODIGO_UNI = V.ID_CODIGO_UNI_VIS WHERE 1 = 1");
    QVariantList valores;
    if (!m_status->currentText().isEmpty()) {
        sql += QStringLiteral(" AND V.CD_STATUS_VIS = ?");
        valores << m_status->currentText();
    }
    // Despite their labels, the dates are those of the arrival.
    const QDate de = QDate::fromString(m_de->text(), kData), ate = QDate::fromString(m_ate->text(), kData);
    if (de.isValid()) {
        sql += QStringLiteral(" AND V.TS_CHEGADA_VIS >= ?");
        valores << QDateTime(de, QTime(0, 0, 0));
    }
    if (ate.isValid()) {
        sql += QStringLiteral(" AND V.TS_CHEGADA_VIS <= ?");
        valores << QDateTime(ate, QTime(23, 59, 59));
    }
    sql += QStringLiteral(" ORDER BY V.ID_CODIGO_VIS");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_modelo->setRowCount(0);
    SqlQuery q(VelmorForm() ? VelmorForm()->dbConexao() : QSqlDatabase::database());
    if (!q.exec(sql, valores)) {
        QApplication::restoreOverrideCursor();
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    const auto dataHora = [](const QVariant &v) {
        const QDateTime d = v.toDateTime();
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
    };
    QList<QList<QStandardItem *>> linhas;
    while (q.next()) {
        QList<QStandardItem *> l;
        for (int c = 0; c < 9; ++c)
            l << new QStandardItem(c >= 5 && c <= 7 ? dataHora(q.value(c)) : q.text(c));
        linhas << l;
    }
    for (const auto &l : std::as_const(linhas))
        m_modelo->appendRow(l);
    QApplication::restoreOverrideCursor();
    if (linhas.size() > 0)
        m_grade->setCurrentIndex(m_modelo->index(0, 0));
}

void TCons_F_VisitanteRapida::Limpar()
{
    m_status->setCurrentIndex(0);
    m_de->clear();
    m_ate->clear();
}

// Only the visit's own photo: a borrowed one is not shown here.
void TCons_F_VisitanteRapida::mostrarFotoAtual()
{
    const QModelIndex i = m_grade->currentIndex();
    mostrarFoto(m_foto, QStringLiteral("DS_DIR_FOTOS_VIS_PAR"), i.isValid() ? valor(i.row(), 0) : QString());
}


VELMOR_REGISTRAR_JANELA(29, TCons_F_VisitanteRapida)

} // namespace velmor

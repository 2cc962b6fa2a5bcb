#include "TImp_F_Ordal.h"

#include "AtuSistema.h"
#include "ConexaoTrabalho.h"
#include "Db.h"
#include "InstallSettings.h"
#include "JanelaRegistro.h"
#include "Mensagem.h"
#include "Paths.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace velmor {

namespace {
struct Inicio {
    QString erro;                 // the failed statement, or empty
    bool origens = false;
    QString origemPes, origemVis;
    QString destinoPes, destinoVis;
    bool destinos = false;
    QStringList tipos;
};

QString conexaoPrograma()
{
    return VelmorForm() ? VelmorForm()->dbConexao().connectionName() : QSqlDatabase::database().connectionName();
}
} // namespace

TImp_F_Ordal::TImp_F_Ordal(QWidget *parent)
    : CadastroFrame(37, QStringLiteral("btnImpOrdal"), QStringLiteral("IMPORTAÇÃO BANCO DE  DADOS ORDAL"), parent),
      m_legado(ImportacaoOrdal::legadoInstalacao())
{
    setObjectName(QStringLiteral("Imp_F_Ordal"));
    auto *titulo = new QLabel(QStringLiteral("DATA PUMP ORDAL"), this);
    titulo->setObjectName(QStringLiteral("lbTitulo"));
    conteudo()->addWidget(titulo);

    auto *passos = new QGroupBox(this);
    auto *gp = new QGridLayout(passos);
    static const char *const nomes[][2] = {
        {"ckbUnidades", "Unidades"},         {"ckbGrupoHorario", "Grupo de Horários"}, {"ckbRotas", "Rotas"},
        {"ckbParentesco", "Parentesco"},     {"ckbModeloVeiculo", "Modelo Veículo"},  {"ckbPessoa", "Pessoa"},
        {"ckbDadosPessoais", "Dados Pessoais"}, {"ckbFotos", "Fotos"},               {"ckbVeiculos", "Veículos"},
        {"ckbDispositivos", "Dispositivos"}, {"ckbVisitantes", "Visitantes"},         {"ckbEquipamentos", "Equipamentos"},
        {"ckbTipoEncomenda", "Tipo Encomenda"}, {"ckbEncomenda", "Encomenda"},       {"ckbBioCTI", "Bio Control ID"}};
    const QList<ImportacaoOrdal::Passo> ordem = ImportacaoOrdal::ordem();
    for (int i = 0; i < ordem.size(); ++i) {
        auto *c = new QCheckBox(QString::fromUtf8(nomes[i][1]), passos);
        c->setObjectName(QString::fromLatin1(nomes[i][0]));
        gp->addWidget(c, i % 5, i / 5);
        m_passos.insert(ordem.at(i), c);
    }
    m_geraFoto = new QCheckBox(QStringLiteral("Gera dispositivo Foto"), passos);
    m_semModelo = new QCheckBox(QStringLiteral("Gerar sem modelo"), passos);
    m_geraBio = new QCheckBox(QStringLiteral("Gera disp. biometria"), passos);
    m_tipos = new QComboBox(passos);
    m_tipos->setObjectName(QStringLiteral("cbDispositivos"));
    m_tipos->addItem(QStringLiteral("TODOS"));
    gp->addWidget(m_geraFoto, 0, 3);
    gp->addWidget(m_semModelo, 1, 3);
    gp->addWidget(m_geraBio, 2, 3);
    gp->addWidget(m_tipos, 3, 3);
    conteudo()->addWidget(passos);
    connect(m_passos.value(ImportacaoOrdal::Unidades), &QCheckBox::clicked, this, [] {
        ShowMessage(QStringLiteral("Verifique se CD_QUADRA_PES esta vazia, caso esteja fazer um Update da coluna "
                                   "CD_QUADRA_PES com #39+#39 para evitar o nulo!"));
    });
    connect(m_passos.value(ImportacaoOrdal::Parentesco), &QCheckBox::clicked, this,
            [] { ShowMessage(QStringLiteral("Limpar a Tabela Parentesco")); });

    auto *pastas = new QGridLayout;
    auto pasta = [&](int linha, const QString &rotulo, const char *nome) {
        pastas->addWidget(new QLabel(rotulo, this), linha, 0);
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        pastas->addWidget(e, linha, 1);
        return e;
    };
    m_origemPes = pasta(0, QStringLiteral("Diretorio fotos Pessoa Origem"), "edtDS_DIRFOTOSP_PAR");
    m_destinoPes = pasta(1, QStringLiteral("Diretorio fotos Pessoa Destino"), "edtDS_DIR_FOTOS_PES_PAR");
    m_origemVis = pasta(2, QStringLiteral("Diretorio fotos Visitante Origem"), "edtDS_DIRFOTOSV_PAR");
    m_destinoVis = pasta(3, QStringLiteral("Diretorio fotos Visitante Destino"), "edtDS_DIR_FOTOS_VIS_PAR");
    conteudo()->addLayout(pastas);

    auto *estado = new QGridLayout;
    estado->addWidget(new QLabel(QStringLiteral("Importando tabela : "), this), 0, 0);
    m_tabela = new QLabel(this);
    m_tabela->setObjectName(QStringLiteral("lbTabela"));
    estado->addWidget(m_tabela, 0, 1);
    m_contador = new QLabel(QStringLiteral("-"), this);
    m_contador->setObjectName(QStringLiteral("Label2"));
    estado->addWidget(m_contador, 0, 2);
    m_colunas = new QPushButton(QStringLiteral("CRIAR COLUNAS FOTO"), this);
    m_colunas->setObjectName(QStringLiteral("btnCriaColMigracao"));
    estado->addWidget(m_colunas, 0, 3);
    conteudo()->addLayout(estado);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("mmLog"));
    m_log->setReadOnly(true);
    conteudo()->addWidget(m_log, 1);
    connect(m_colunas, &QPushButton::clicked, this, &TImp_F_Ordal::criarColunasFoto);

    iniciar();
    for (QPushButton *b : {btnConsultar(), btnIncluir(), btnExcluir(), btnAlterar(), btnCancelar()})
        b->hide();
    lerInicio();
}

void TImp_F_Ordal::setLegado(const ImportacaoOrdal::Legado &legado)
{
    m_legado = legado;
}

void TImp_F_Ordal::AddLog(const QString &linha)
{
    m_log->appendPlainText(linha);
}

void TImp_F_Ordal::ocupado(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    btnConfirma()->setEnabled(!on);
    m_colunas->setEnabled(!on);
}

void TImp_F_Ordal::lerInicio()
{
    // The legacy photo folders and credential kinds, and the system's photo folders, read off
    // the window's thread (a legacy server that does not answer must not freeze the window).
    // Only the last read counts (the legacy database may have been changed meanwhile).
    const int leitura = ++m_leituras;
    auto *w = new QFutureWatcher<Inicio>(this);
    connect(w, &QFutureWatcherBase::finished, this, [this, w, leitura] {
        const Inicio i = w->result();
        w->deleteLater();
        if (leitura != m_leituras)
            return;
        if (i.origens) {
            m_origemPes->setText(i.origemPes);
            m_origemVis->setText(i.origemVis);
        }
        if (i.destinos) {
            m_destinoPes->setText(i.destinoPes);
            m_destinoVis->setText(i.destinoVis);
        }
        while (m_tipos->count() > 1)
            m_tipos->removeItem(1);
        m_tipos->addItems(i.tipos);
        if (!i.erro.isEmpty())
            ShowMessage(QStringLiteral("Erro Sql\r") + i.erro);
        emit inicioLido();
    });
    w->setFuture(QtConcurrent::run([legado = m_legado, origem = conexaoPrograma()] {
        Inicio i;
        ImportacaoOrdal leitor(origem, legado, {});
        QSqlDatabase db = leitor.legado();
        {
            const QString sql = QStringLiteral("SELECT DS_DIRFOTOSP_PAR, DS_DIRFOTOSV_PAR FROM PARAMETRO");
            QSqlQuery q(db);
            if (!db.isOpen() || !q.exec(sql)) {
                i.erro = sql;
                return i;
            }
            QList<QStringList> linhas;
            while (q.next())
                linhas << QStringList{q.value(0).toString(), q.value(1).toString()};
            if (linhas.size() == 1) {
                i.origens = true;
                i.origemPes = linhas.first().value(0);
                i.origemVis = linhas.first().value(1);
            }
        }
        {
            ConexaoTrabalho velmor(origem, QStringLiteral("velmor_ordal_inicio"));
            const QString sql = QStringLiteral("SELECT DS_DIR_FOTOS_PES_PAR, DS_DIR_FOTOS_VIS_PAR FROM PARAMETROS");
            SqlQuery q(velmor.db());
            if (!velmor.ok() || !q.exec(sql)) {
                i.erro = sql;
                return i;
            }
            if (q.countRows() == 1 && q.next()) {
                i.destinos = true;
                i.destinoPes = dbFolder(q.text(0));
                i.destinoVis = dbFolder(q.text(1));
            }
        }
        const QString sql = QStringLiteral("SELECT DISTINCT CD_DISPOSITIVO_OFF FROM CadOffLine ORDER BY CD_DISPOSITIVO_OFF");
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            i.erro = sql;
            return i;
        }
        while (q.next())
            i.tipos << q.value(0).toString();
        return i;
    }));
}

ImportacaoOrdal::Opcoes TImp_F_Ordal::opcoes() const
{
    ImportacaoOrdal::Opcoes o;
    for (auto it = m_passos.cbegin(); it != m_passos.cend(); ++it)
        if (it.value()->isChecked())
            o.passos.insert(it.key());
    o.geraDispositivoFoto = m_geraFoto->isChecked();
    o.geraSemModelo = m_semModelo->isChecked();
    o.geraDispositivoBio = m_geraBio->isChecked();
    o.tipoDispositivo = m_tipos->currentText();
    o.origemPessoas = m_origemPes->text();
    o.destinoPessoas = m_destinoPes->text();
    o.origemVisitantes = m_origemVis->text();
    o.destinoVisitantes = m_destinoVis->text();
    o.usuario = VelmorMain::auxUsuario;
    o.chaveDadosPessoais = installSetting(Instalacao::ChaveDadosPessoais);
    o.senhaPadraoPessoa = installSetting(Instalacao::SenhaPadraoPessoa);
    return o;
}

void TImp_F_Ordal::Confirma()
{
    m_log->clear();
    ocupado(true);
    auto *w = new QFutureWatcher<void>(this);
    connect(w, &QFutureWatcherBase::finished, this, [this, w] {
        w->deleteLater();
        ocupado(false);
        ShowMessage(QStringLiteral("Importação Realizada!"));
        progresso()->setValue(0);
        emit importacaoTerminada();
    });
    // The engine lives on the worker, where its connections are opened and closed; its reports
    // reach the window queued.
    w->setFuture(QtConcurrent::run([this, legado = m_legado, origem = conexaoPrograma(), o = opcoes()] {
        ImportacaoOrdal importacao(origem, legado, o);
        connect(&importacao, &ImportacaoOrdal::passoIniciado, this, [this](const QString &nome) { m_tabela->setText(nome); });
        connect(&importacao, &ImportacaoOrdal::log, this, &TImp_F_Ordal::AddLog);
        connect(&importacao, &ImportacaoOrdal::mensagem, this, [](const QString &m) { ShowMessage(m); });
        connect(&importacao, &ImportacaoOrdal::contador, this, [this](int n) { m_contador->setText(QString::number(n)); });
        importacao.executar();
    }));
}

void TImp_F_Ordal::criarColunasFoto()
{
    schema::AtualizacaoSistema atualizacao(conexao(), VelmorMain::auxUsuario);
    if (!atualizacao.CriaAtuReg(QStringLiteral("VISITANTE"), QStringLiteral("CD_PESSOA_ORDAL_VIS"), QStringLiteral("VARCHAR(10)"),
                                QString(), QStringLiteral("HD)8@A"))
        || !atualizacao.CriaAtuReg(QStringLiteral("VISITANTE"), QStringLiteral("CD_FOTO_MIGRACAO_ORDAL_VIS"),
                                   QStringLiteral("VARCHAR(10)"), QString(), QStringLiteral("bHY$(D")))
        return;
    ocupado(true);
    auto *w = new QFutureWatcher<void>(this);
    connect(w, &QFutureWatcherBase::finished, this, [this, w] {
        w->deleteLater();
        ocupado(false);
        emit fotosLigadas();
    });
    w->setFuture(QtConcurrent::run([this, legado = m_legado, origem = conexaoPrograma(), o = opcoes()] {
        ImportacaoOrdal importacao(origem, legado, o);
        connect(&importacao, &ImportacaoOrdal::mensagem, this, [](const QString &m) { ShowMessage(m); });
        importacao.copiarFotosVisitantes();
    }));
}

} // namespace velmor

VELMOR_REGISTRAR_JANELA(37, velmor::TImp_F_Ordal)

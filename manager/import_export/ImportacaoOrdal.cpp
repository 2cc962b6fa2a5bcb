#include "ImportacaoOrdal.h"

#include "ConexaoTrabalho.h"
#include "ConsultasExportacao.h"
#include "Conversions.h"
#include "Db.h"
#include "InstallSettings.h"
#include "StationConfig.h"
#include "Validacao.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace velmor {

namespace {
const QString kSep = QStringLiteral("\x1f");

QString texto(const QVariant &v)
{
    return textoExportado(v);
}

// An identifier found by a lookup, bound as a number; not found: NULL.
QVariant id(const QString &s)
{
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(QMetaType(QMetaType::LongLong));
}

// A table key that the column cannot hold as NULL: 0 stands for "none".
QVariant idOuZero(const QString &s)
{
    return QVariant(s.toLongLong());
}

QVariant valor(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? Db::text(v.toString()) : v;
}
} // namespace

// ---- Names, order, settings ---------------------------------------------------------------

QString ImportacaoOrdal::nomePasso(Passo p)
{
    static const char *const nomes[] = {"Unidades",       "Grupo Horarios", "Rotas",          "Parentesco",
                                        "Modelo Veículo", "Pessoa",         "Dados Pessoais", "Fotos",
                                        "Veículo",        "Dispositivos",   "Visitantes",     "Equipamentos",
                                        "Tipo Encomenda", "Encomenda",      "Bio Control ID"};
    return QString::fromUtf8(nomes[int(p)]);
}

QList<ImportacaoOrdal::Passo> ImportacaoOrdal::ordem()
{
    return {Unidades, GrupoHorarios, Rotas,     Parentesco,   ModeloVeiculo, Pessoa,    DadosPessoais, Fotos,
            Veiculo,  Dispositivos,  Visitantes, Equipamentos, TipoEncomenda, Encomenda, BioControlId};
}

ImportacaoOrdal::Legado ImportacaoOrdal::legadoInstalacao()
{
    return {installSetting(Instalacao::DsnLegado), installSetting(Instalacao::UsuarioLegado),
            installSetting(Instalacao::SenhaLegado)};
}

ImportacaoOrdal::ImportacaoOrdal(QString conexaoVelmor, Legado legado, Opcoes opcoes, QObject *parent)
    : QObject(parent), m_conexaoVelmor(std::move(conexaoVelmor)), m_legado(std::move(legado)), m_op(std::move(opcoes))
{
}

ImportacaoOrdal::~ImportacaoOrdal()
{
    if (!m_nomeLegado.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_nomeLegado, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_nomeLegado);
    }
}

QSqlDatabase ImportacaoOrdal::legado()
{
    if (m_nomeLegado.isEmpty()) {
        m_nomeLegado = QStringLiteral("velmor_ordal_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_nomeLegado);
        configureOdbc(db, m_legado.dataSource, m_legado.usuario);
    }
    QSqlDatabase db = QSqlDatabase::database(m_nomeLegado, false);
    if (!db.isOpen()) {
        // The password goes in braces so that no character of it can end the attribute; it is
        // dropped from the connection's settings once the connection is open.
        const QString semSenha = db.databaseName();
        if (!m_legado.senha.isEmpty()) {
            QString senha = m_legado.senha;
            senha.replace(QLatin1Char('}'), QStringLiteral("}}"));
            db.setDatabaseName(semSenha + QStringLiteral(";PWD={") + senha + QLatin1Char('}'));
        }
        if (!Db::abrirUmaVez(db))
            m_erroLegado = db.lastError().text();
        db.setDatabaseName(semSenha);
    }
    return db;
}

// ---- Conversions --------------------------------------------------------------------------

int ImportacaoOrdal::tipoDispositivo(const QString &tipoLegado, const QString &serie, const QString &serie2, QString *codigo)
{
    const QString t = tipoLegado.trimmed();
    if (t == QLatin1String("CONTROLE")) {
        *codigo = Hex2Wieg(serie.trimmed());
        return 1;
    }
    if (t == QLatin1String("TAG PASSIVO")) {
        *codigo = serie.mid(1, 6);
        return 6;
    }
    static const QHash<QString, int> porSerie2 = {{QStringLiteral("CARTAO"), 3},
                                                  {QStringLiteral("SEM PARAR"), 7},
                                                  {QStringLiteral("CARTAO BIO OFF"), 3},
                                                  {QStringLiteral("CARTAO HIKVISION"), 9}};
    const int tipo = porSerie2.value(t, 0);
    if (tipo)
        *codigo = serie2;
    return tipo;
}

int ImportacaoOrdal::tipoEquipamento(const QString &tipoLegado)
{
    static const QHash<QString, int> tipos = {
        {QStringLiteral("ID ACCESS"), 9},  {QStringLiteral("ID FLEX"), 9},    {QStringLiteral("ID BOX"), 11},
        {QStringLiteral("ID BLOCK"), 12},  {QStringLiteral("ID UHF"), 10},    {QStringLiteral("ID FACE"), 8},
        {QStringLiteral("HIKV 671"), 14},  {QStringLiteral("ITB FACE1"), 18}, {QStringLiteral("SEM PARAR"), 17},
        {QStringLiteral("CONTROLE"), 2},   {QStringLiteral("CARTAO"), 3},     {QStringLiteral("TAG PASSIVO"), 4}};
    return tipos.value(tipoLegado.trimmed(), 0);
}

QVariant ImportacaoOrdal::validadeAte(const QVariant &legado)
{
    const QDateTime limite(QDate(2034, 12, 31), QTime(0, 0));
    QDateTime v = legado.toDateTime();
    if (legado.isNull() || !v.isValid())
        return QVariant(QMetaType(QMetaType::QDateTime));
    return v < limite ? v : limite;
}

// ---- The run ------------------------------------------------------------------------------

bool ImportacaoOrdal::executar()
{
    ConexaoTrabalho velmor(m_conexaoVelmor, QStringLiteral("velmor_ordal_destino"));
    if (!velmor.ok()) {
        emit mensagem(QStringLiteral("Erro Sql\r") + velmor.erro());
        return false;
    }
    m_db = velmor.db();
    m_validacoes = std::make_unique<TdmValidacoes>(m_db, TdmValidacoes::Avisos::Log);
    m_validacoes->auxUsuario = m_op.usuario;
    using Metodo = void (ImportacaoOrdal::*)();
    static const Metodo metodos[] = {
        &ImportacaoOrdal::carregarUnidades,     &ImportacaoOrdal::carregarGrupoHorarios,
        &ImportacaoOrdal::carregarRotas,        &ImportacaoOrdal::carregarParentesco,
        &ImportacaoOrdal::carregarModeloVeiculo, &ImportacaoOrdal::carregarPessoa,
        &ImportacaoOrdal::carregarDadosPessoais, &ImportacaoOrdal::carregarFotos,
        &ImportacaoOrdal::carregarVeiculo,      &ImportacaoOrdal::carregarDispositivos,
        &ImportacaoOrdal::carregarVisitantes,   &ImportacaoOrdal::carregarEquipamentos,
        &ImportacaoOrdal::carregarTipoEncomenda, &ImportacaoOrdal::carregarEncomenda,
        &ImportacaoOrdal::carregarBioCTI};
    for (Passo p : ordem()) {
        if (!m_op.passos.contains(p))
            continue;
        emit passoIniciado(nomePasso(p));
        limparCaches();
        (this->*metodos[int(p)])();
        if (Db::transactionDepth(m_db) > 0)
            Db::rollback(m_db);
    }
    m_validacoes.reset();
    m_db = QSqlDatabase();
    return true;
}

bool ImportacaoOrdal::lerLegado(const QString &sql, const QString &falha, QList<Linha> *linhas, const QVariantList &valores)
{
    QSqlDatabase db = legado();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = db.isOpen() && q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(Db::bindable(v));
    if (!ok || !q.exec()) {
        emit mensagem(falha);
        return false;
    }
    const QSqlRecord rec = q.record();
    QStringList nomes;
    for (int i = 0; i < rec.count(); ++i)
        nomes << rec.fieldName(i).toUpper();
    while (q.next()) {
        Linha l;
        for (int i = 0; i < nomes.size(); ++i) {
            QVariant v = q.value(i);
            if (v.typeId() == QMetaType::QByteArray)
                v = QString::fromUtf8(v.toByteArray());
            l.insert(nomes.at(i), v);
        }
        linhas->append(l);
    }
    return true;
}

bool ImportacaoOrdal::exec(const QString &sql, const QVariantList &valores, QString *erro, QList<QVariantList> *linhas)
{
    SqlQuery q(m_db);
    if (!q.exec(sql, valores)) {
        if (erro)
            *erro = q.lastError();
        return false;
    }
    if (linhas) {
        while (q.next()) {
            QVariantList l;
            for (int i = 0; i < q.raw().record().count(); ++i)
                l << q.value(i);
            linhas->append(l);
        }
    }
    return true;
}

bool ImportacaoOrdal::iniciarPasso()
{
    if (Db::begin(m_db))
        return true;
    emit mensagem(QStringLiteral("Erro Sql\rSTART TRANSACTION"));
    return false;
}

void ImportacaoOrdal::terminarPasso()
{
    if (!Db::commit(m_db)) {
        Db::rollback(m_db);
        emit mensagem(QStringLiteral("Erro Sql\rCOMMIT"));
    }
}

bool ImportacaoOrdal::linhaIniciar()
{
    return Db::begin(m_db);
}

void ImportacaoOrdal::linhaFim(bool ok, const QString &erro)
{
    if (ok && Db::commit(m_db))
        return;
    Db::rollback(m_db);
    if (!erro.isEmpty())
        aviso(erro);
}

void ImportacaoOrdal::limparCaches()
{
    m_cache.clear();
}

// ---- Lookups ------------------------------------------------------------------------------

QString ImportacaoOrdal::pegarIdPessoa(const QString &codigoLegado)
{
    // Every imported person's legacy code, read once: a code held by one person only.
    if (!m_cache.contains(QStringLiteral("PES*"))) {
        m_cache.insert(QStringLiteral("PES*"), QString());
        QList<QVariantList> r;
        const QString sql = QStringLiteral("SELECT CD_PESSOA_ORDAL_PES, COUNT(*), MAX(ID_CODIGO_PES) FROM PESSOA "
                                           "WHERE CD_PESSOA_ORDAL_PES IS NOT NULL GROUP BY CD_PESSOA_ORDAL_PES");
        if (!exec(sql, {}, nullptr, &r))
            emit mensagem(QStringLiteral("Não foi possível abrir a tabela PESSOA!"));
        for (const QVariantList &l : r)
            if (l.value(1).toInt() == 1)
                m_cache.insert(QStringLiteral("PES") + kSep + texto(l.value(0)), texto(l.value(2)));
    }
    return m_cache.value(QStringLiteral("PES") + kSep + codigoLegado.trimmed());
}

QString ImportacaoOrdal::pegarIdUnidade(const QString &apto, const QString &bloco, const QString &quadra)
{
    const QString chave = QStringLiteral("UNI") + kSep + apto + kSep + bloco + kSep + quadra;
    if (m_cache.contains(chave))
        return m_cache.value(chave);
    QList<QVariantList> r;
    const QString busca = QStringLiteral("SELECT ID_CODIGO_UNI FROM UNIDADES WHERE CD_UNIDADE1_UNI = ? AND CD_UNIDADE2_UNI = ? "
                                         "AND IFNULL(CD_UNIDADE3_UNI, '') = ? ORDER BY ID_CODIGO_UNI DESC");
    QString erro;
    if (!exec(busca, {Db::text(apto), Db::text(bloco), Db::text(quadra)}, &erro, &r)) {
        emit mensagem(QStringLiteral("Erro Sql\r") + busca);
        return QString();
    }
    QString idUnidade;
    if (r.size() == 1) {
        idUnidade = texto(r.first().value(0));
    } else {
        aviso(QStringLiteral("Unidade1 => %1 Unidade2 => %2 Unidade3 => %3 não localizada será adicionada!")
                  .arg(apto, bloco, quadra));
        const QString inserir = QStringLiteral(
            "INSERT INTO UNIDADES (CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI, CD_STATUS_UNI, QT_VAGAS_UNI, "
            "QT_VAGAS_OCUPADA_UNI, CD_USU_CAD_UNI, TS_CADASTRO_UNI, CD_USU_ULT_ATU_UNI, TS_ULT_ATU_UNI) "
            "VALUES (?, ?, ?, 'ATIVO', 0, 0, ?, NOW(), ?, NOW())");
        if (!exec(inserir, {Db::text(apto), Db::text(bloco), Db::text(quadra), m_op.usuario, m_op.usuario}))
            aviso(QStringLiteral("--->>> Não foi possivel adicionar a Unidade 1 = %1 Unidade 2 = %2 Unidade 3 %3")
                      .arg(apto, bloco, quadra));
        r.clear();
        if (!exec(busca, {Db::text(apto), Db::text(bloco), Db::text(quadra)}, &erro, &r)) {
            emit mensagem(QStringLiteral("Erro Sql\r") + busca);
            return QString();
        }
        if (r.size() > 1)
            aviso(QStringLiteral("--->>> Existe mais de um Regitro para a Unidade 1 = %1 Unidade 2 = %2 Unidade 3 %3")
                      .arg(apto, bloco, quadra));
        if (!r.isEmpty())
            idUnidade = texto(r.first().value(0));
    }
    if (!idUnidade.isEmpty())
        m_cache.insert(chave, idUnidade);
    return idUnidade;
}

QString ImportacaoOrdal::pegarUnidade(const QString &apto, const QString &bloco, const QString &quadra)
{
    const QString chave = QStringLiteral("UNA") + kSep + apto + kSep + bloco + kSep + quadra;
    if (m_cache.contains(chave))
        return m_cache.value(chave);
    QList<QVariantList> r;
    const QString sql = QStringLiteral("SELECT ID_CODIGO_UNI FROM UNIDADES WHERE CD_STATUS_UNI = 'ATIVO' AND CD_UNIDADE1_UNI = ? "
                                       "AND CD_UNIDADE2_UNI = ? AND (CD_UNIDADE3_UNI = ? OR (? = '' AND "
                                       "(CD_UNIDADE3_UNI = '' OR CD_UNIDADE3_UNI IS NULL)))");
    if (!exec(sql, {Db::text(apto), Db::text(bloco), Db::text(quadra), Db::text(quadra)}, nullptr, &r))
        emit mensagem(QStringLiteral("Erro Sql\r") + sql);
    const QString v = r.size() == 1 ? texto(r.first().value(0)) : QString();
    m_cache.insert(chave, v);
    return v;
}

QString ImportacaoOrdal::pegarIdGrupo(const QString &codigo)
{
    const QString chave = QStringLiteral("GRH") + kSep + codigo;
    if (m_cache.contains(chave))
        return m_cache.value(chave);
    QList<QVariantList> r;
    const QString sql = QStringLiteral("SELECT ID_CODIGO_GRH FROM GRUPO_HORARIOS WHERE DS_GRUPO_HORARIO_GRH = ?");
    if (!exec(sql, {Db::text(codigo)}, nullptr, &r))
        emit mensagem(QStringLiteral("Erro Sql\r") + sql);
    const QString v = r.size() == 1 ? texto(r.first().value(0)) : QString();
    m_cache.insert(chave, v);
    return v;
}

QString ImportacaoOrdal::pegarIdRota(const QString &codigoLegado)
{
    const QString chave = QStringLiteral("ROT") + kSep + codigoLegado;
    if (m_cache.contains(chave))
        return m_cache.value(chave);
    QString v;
    QList<Linha> legado;
    if (lerLegado(QStringLiteral("SELECT DS_DEP_TURMA_DPT FROM DEP_TURMA WHERE CD_DEP_TURMA_DPT = ?"),
                  QStringLiteral("Não foi possível abrir a tabela ORDAL.DEP_TURMA!"), &legado, {Db::text(codigoLegado)})
        && legado.size() == 1) {
        QList<QVariantList> r;
        const QString sql = QStringLiteral("SELECT ID_CODIGO_ROT FROM ROTAS WHERE DS_ROTA_ROT = ?");
        if (!exec(sql, {valor(legado.first().value(QStringLiteral("DS_DEP_TURMA_DPT")))}, nullptr, &r))
            emit mensagem(QStringLiteral("Erro Sql\r") + sql);
        if (r.size() == 1)
            v = texto(r.first().value(0));
    }
    m_cache.insert(chave, v);
    return v;
}

QString ImportacaoOrdal::pegarIdTipoEncomenda(const QString &codigoLegado)
{
    const QString chave = QStringLiteral("ECT") + kSep + codigoLegado;
    if (m_cache.contains(chave))
        return m_cache.value(chave);
    QString v;
    QList<Linha> legado;
    if (lerLegado(QStringLiteral("SELECT DS_TIPO_ENCOMENDA_EEC FROM Tipo_Encomenda WHERE CD_TIPO_ENCOMENDA_EEC = ?"),
                  QStringLiteral("Não foi possível abrir a tabela ORDAL.TIPO_ENCOMENDA!"), &legado,
                  {Db::text(codigoLegado)})
        && legado.size() == 1) {
        QList<QVariantList> r;
        const QString sql = QStringLiteral("SELECT ID_CODIGO_ECT FROM ENCOMENDA_TIPOS WHERE DS_TIPO_ENCOMENDA_ECT = ?");
        if (!exec(sql, {valor(legado.first().value(QStringLiteral("DS_TIPO_ENCOMENDA_EEC")))}, nullptr, &r))
            emit mensagem(QStringLiteral("Erro Sql\r") + sql);
        if (r.size() == 1)
            v = texto(r.first().value(0));
    }
    m_cache.insert(chave, v);
    return v;
}

QString ImportacaoOrdal::pegarIdParentesco(const QString &textoLegado)
{
    const QString t = textoLegado.isEmpty() ? QStringLiteral("PROPRIETARIO") : textoLegado;
    const QString chave = QStringLiteral("PRT") + kSep + t;
    if (m_cache.contains(chave))
        return m_cache.value(chave);
    QList<QVariantList> r;
    const QString sql =
        QStringLiteral("SELECT ID_CODIGO_PRT FROM PARENTESCO WHERE DS_PARENTESCO_PRT = ? ORDER BY ID_CODIGO_PRT LIMIT 1");
    if (!exec(sql, {Db::text(t)}, nullptr, &r))
        emit mensagem(QStringLiteral("Erro Sql\r") + sql);
    const QString v = r.isEmpty() ? QStringLiteral("1") : texto(r.first().value(0));
    m_cache.insert(chave, v);
    return v;
}

QString ImportacaoOrdal::pegarFabricante(const QString &nome)
{
    const QString chave = QStringLiteral("FBV") + kSep + nome;
    if (m_cache.contains(chave))
        return m_cache.value(chave);
    QList<QVariantList> r;
    if (!exec(QStringLiteral("SELECT ID_CODIGO_FBV FROM FABRICANTES_VEIC WHERE DS_FABRICANTE_FBV = ?"), {Db::text(nome)},
              nullptr, &r))
        emit mensagem(QStringLiteral("Não foi possível abrir a tabela FABRICANTES_VEIC!"));
    const QString v = r.size() == 1 ? texto(r.first().value(0)) : QString();
    m_cache.insert(chave, v);
    return v;
}

QString ImportacaoOrdal::pegarCor(const QString &nome)
{
    QString c = nome.trimmed();
    if (c == QLatin1String("MARRON"))
        c = QStringLiteral("MARROM");
    if (c.isEmpty())
        c = QStringLiteral("FANTASIA");
    const QString chave = QStringLiteral("COR") + kSep + c;
    if (m_cache.contains(chave))
        return m_cache.value(chave);
    QList<QVariantList> r;
    if (!exec(QStringLiteral("SELECT ID_CODIGO_COR FROM CORES WHERE DS_COR_COR = ?"), {Db::text(c)}, nullptr, &r))
        emit mensagem(QStringLiteral("Não foi possível abrir a tabela CORES!"));
    const QString v = r.size() == 1 ? texto(r.first().value(0)) : QString();
    m_cache.insert(chave, v);
    return v;
}

QString ImportacaoOrdal::pegarModelo(const QString &fabricante, const QString &modelo)
{
    const QString m = modelo.isEmpty() ? QStringLiteral("SEM MODELO") : modelo;
    const QString chave = QStringLiteral("MDV") + kSep + fabricante + kSep + m;
    if (m_cache.contains(chave))
        return m_cache.value(chave);
    QList<QVariantList> r;
    if (!exec(QStringLiteral("SELECT ID_CODIGO_MDV FROM MODELOS_VEIC WHERE ID_CODIGO_FBV_MDV = ? AND DS_MODELO_MDV = ?"),
              {idOuZero(fabricante), Db::text(m)}, nullptr, &r))
        emit mensagem(QStringLiteral("Não foi possível abrir a MODELOS_VEIC CORES!"));
    const QString v = r.size() == 1 ? texto(r.first().value(0)) : QStringLiteral("0");
    m_cache.insert(chave, v);
    return v;
}

QString ImportacaoOrdal::pegarIdVeiculo(const QString &textoLegado)
{
    if (textoLegado == QString(19, QLatin1Char(' ')) + QStringLiteral("SEM VEICULO"))
        return QStringLiteral("0");
    const QString placa = textoLegado.left(7);
    const QString chave = QStringLiteral("VEI") + kSep + placa;
    if (m_cache.contains(chave))
        return m_cache.value(chave);
    QList<QVariantList> r;
    const QString sql =
        QStringLiteral("SELECT ID_CODIGO_VEI FROM VEICULOS WHERE CD_PLACA_VEI = ? ORDER BY ID_CODIGO_VEI LIMIT 1");
    if (!exec(sql, {Db::text(placa)}, nullptr, &r))
        emit mensagem(QStringLiteral("Erro Sql\r") + sql);
    const QString v = r.isEmpty() ? QStringLiteral("0") : texto(r.first().value(0));
    m_cache.insert(chave, v);
    return v;
}

// ---- Catalogues, units and parcels ----------------------------------------------------------

void ImportacaoOrdal::carregarUnidades()
{
    QList<Linha> linhas;
    if (!lerLegado(QStringLiteral("SELECT DISTINCT NR_SALA_APT_PES, CD_BLOCO_PES, CD_QUADRA_PES FROM PESSOA"),
                   QStringLiteral("Não foi possível abrir a tabela ORDAL.Pessoa UNIDADES!"), &linhas)
        || !iniciarPasso())
        return;
    const QString sql = QStringLiteral(
        "INSERT INTO UNIDADES (CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI, CD_STATUS_UNI, QT_VAGAS_UNI, "
        "QT_VAGAS_OCUPADA_UNI, CD_USU_CAD_UNI, TS_CADASTRO_UNI, CD_USU_ULT_ATU_UNI, TS_ULT_ATU_UNI) "
        "VALUES (?, ?, ?, 'ATIVO', 0, 0, ?, NOW(), ?, NOW())");
    for (const Linha &l : linhas) {
        const QVariant a = l.value(QStringLiteral("NR_SALA_APT_PES")), b = l.value(QStringLiteral("CD_BLOCO_PES")),
                       q = l.value(QStringLiteral("CD_QUADRA_PES"));
        linhaIniciar();
        linhaFim(exec(sql, {valor(a), valor(b), valor(q), m_op.usuario, m_op.usuario}),
                 QStringLiteral("Erro cadastro -> Unidade 1 : %1 -> Unidade 2 : %2 -> Unidade 3 : %3")
                     .arg(texto(a), texto(b), texto(q)));
    }
    terminarPasso();
}

void ImportacaoOrdal::carregarGrupoHorarios()
{
    QList<Linha> linhas;
    if (!lerLegado(QStringLiteral("SELECT DISTINCT CD_HORARIO_GHR FROM GRUPO_HORARIO"),
                   QStringLiteral("Não foi possível abrir a tabela ORDAL.Grupo_Horarios!"), &linhas)
        || !iniciarPasso())
        return;
    const QString sql = QStringLiteral(
        "INSERT INTO GRUPO_HORARIOS (DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH, IC_VISITANTE_GRH, CD_USU_CAD_GRH, TS_CADASTRO_GRH, "
        "CD_USU_ULT_ATU_GRH, TS_ULT_ATU_GRH) VALUES (?, 'ATIVO', 'N', ?, NOW(), ?, NOW())");
    for (const Linha &l : linhas) {
        const QString codigo = texto(l.value(QStringLiteral("CD_HORARIO_GHR")));
        linhaIniciar();
        linhaFim(exec(sql, {Db::text(codigo), m_op.usuario, m_op.usuario}),
                 QStringLiteral("Erro cadastro GRUPO HORARIO : ") + codigo);
    }
    terminarPasso();
}

void ImportacaoOrdal::carregarRotas()
{
    QList<Linha> linhas;
    if (!lerLegado(QStringLiteral("SELECT DISTINCT CD_DEP_TURMA_DPT, DS_DEP_TURMA_DPT FROM DEP_TURMA"),
                   QStringLiteral("Não foi possível abrir a tabela ORDAL.DEP_TURMA!"), &linhas)
        || !iniciarPasso())
        return;
    const QString sql = QStringLiteral(
        "INSERT INTO ROTAS (DS_ROTA_ROT, TP_ROTA_ROT, CD_STATUS_ROT, CD_USU_CAD_ROT, TS_CADASTRO_ROT, CD_USU_ULT_ATU_ROT, "
        "TS_ULT_ATU_ROT) VALUES (?, 'C', 'ATIVO', ?, NOW(), ?, NOW())");
    for (const Linha &l : linhas) {
        const QString ds = texto(l.value(QStringLiteral("DS_DEP_TURMA_DPT")));
        linhaIniciar();
        linhaFim(exec(sql, {Db::text(ds), m_op.usuario, m_op.usuario}), QStringLiteral("Erro cadastro ROTAS : ") + ds);
    }
    terminarPasso();
}

void ImportacaoOrdal::carregarParentesco()
{
    QList<Linha> linhas;
    if (!lerLegado(QStringLiteral("SELECT DISTINCT CD_PARENTESCO_PTC FROM Desc_Parentesco"),
                   QStringLiteral("Não foi possível abrir a tabela ORDAL.DESC_PARENTESCO!"), &linhas)
        || linhas.isEmpty() || !iniciarPasso())
        return;
    const QString sql = QStringLiteral(
        "INSERT INTO PARENTESCO (DS_PARENTESCO_PRT, CD_STATUS_PRT, CD_USU_CAD_PRT, TS_CADASTRO_PRT, CD_USU_ULT_ATU_PRT, "
        "TS_ULT_ATU_PRT) VALUES (?, 'ATIVO', ?, NOW(), ?, NOW())");
    QStringList textos{QStringLiteral("PROPRIETARIO")};
    for (const Linha &l : linhas)
        textos << texto(l.value(QStringLiteral("CD_PARENTESCO_PTC")));
    for (const QString &t : textos) {
        linhaIniciar();
        linhaFim(exec(sql, {Db::text(t), m_op.usuario, m_op.usuario}), QStringLiteral("Erro cadastro PROPRIETARIO : ") + t);
    }
    terminarPasso();
}

void ImportacaoOrdal::carregarModeloVeiculo()
{
    QList<QVariantList> fabricantes;
    const QString sqlFabricantes = QStringLiteral("SELECT ID_CODIGO_FBV FROM FABRICANTES_VEIC order by ID_CODIGO_FBV");
    if (!exec(sqlFabricantes, {}, nullptr, &fabricantes)) {
        emit mensagem(QStringLiteral("Erro Sql\r") + sqlFabricantes);
        return;
    }
    const QString inserir = QStringLiteral(
        "INSERT INTO MODELOS_VEIC (ID_CODIGO_FBV_MDV, DS_MODELO_MDV, CD_STATUS_MDV, CD_USU_CAD_MDV, TS_CADASTRO_MDV, "
        "CD_USU_ULT_ATU_MDV, TS_ULT_ATU_MDV) VALUES (?, ?, 'ATIVO', ?, NOW(), ?, NOW())");
    if (m_op.geraSemModelo) {
        if (!iniciarPasso())
            return;
        for (const QVariantList &f : fabricantes) {
            linhaIniciar();
            linhaFim(exec(inserir, {f.value(0), Db::text(QStringLiteral("SEM MODELO")), m_op.usuario, m_op.usuario}),
                     QStringLiteral("Erro cadastro MODELOS_VEIC : SEM MODELO"));
        }
        terminarPasso();
    }
    // The one write into the legacy database: an empty model becomes "SEM MODELO" there.
    {
        QSqlQuery u(legado());
        if (!legado().isOpen()
            || !u.exec(QStringLiteral("UPDATE VEICULO SET DS_MODELO_CAR = 'SEM MODELO' WHERE DS_MODELO_CAR = ''"))) {
            emit mensagem(QStringLiteral("Não foi possível atualizar a tabela ORDAL.Pessoa VEICULO!"));
            return;
        }
    }
    QList<Linha> veiculos;
    if (!lerLegado(QStringLiteral("SELECT * FROM VEICULO"), QStringLiteral("Não foi possível abrir a tabela ORDAL.Pessoa VEICULO!"),
                   &veiculos)
        || !iniciarPasso())
        return;
    QSet<QString> criados;
    for (const Linha &l : veiculos) {
        // The maker by its exact name; none or several: the generic maker "VEICULO" (23).
        const QString nome = texto(l.value(QStringLiteral("DS_VEICULO_CAR")));
        QList<QVariantList> r;
        const QString sqlFab = QStringLiteral("SELECT ID_CODIGO_FBV FROM FABRICANTES_VEIC WHERE DS_FABRICANTE_FBV = ?");
        if (!exec(sqlFab, {Db::text(nome)}, nullptr, &r)) {
            emit mensagem(QStringLiteral("Erro Sql\r") + sqlFab);
            break;
        }
        const QString fabricante = r.size() == 1 ? texto(r.first().value(0)) : QStringLiteral("23");
        QString modelo = texto(l.value(QStringLiteral("DS_MODELO_CAR")));
        if (modelo.isEmpty())
            modelo = QStringLiteral("SEM MODELO");
        if (criados.contains(fabricante + kSep + modelo))
            continue;
        r.clear();
        const QString sqlMod = QStringLiteral("SELECT ID_CODIGO_MDV FROM MODELOS_VEIC WHERE ID_CODIGO_FBV_MDV = ? AND DS_MODELO_MDV = ?");
        if (!exec(sqlMod, {fabricante.toLongLong(), Db::text(modelo)}, nullptr, &r)) {
            emit mensagem(QStringLiteral("Erro Sql\r") + sqlMod);
            break;
        }
        criados.insert(fabricante + kSep + modelo);
        if (!r.isEmpty())
            continue;
        linhaIniciar();
        linhaFim(exec(inserir, {fabricante.toLongLong(), Db::text(modelo), m_op.usuario, m_op.usuario}),
                 QStringLiteral("Erro cadastro MODELOS_VEIC : ") + modelo);
    }
    terminarPasso();
}

void ImportacaoOrdal::carregarTipoEncomenda()
{
    QList<Linha> linhas;
    if (!lerLegado(QStringLiteral("SELECT DISTINCT DS_TIPO_ENCOMENDA_EEC FROM TIPO_ENCOMENDA"),
                   QStringLiteral("Não foi possível abrir a tabela ORDAL.TIPO_ENCOMENDA!"), &linhas)
        || !iniciarPasso())
        return;
    const QString sql = QStringLiteral(
        "INSERT INTO ENCOMENDA_TIPOS (DS_TIPO_ENCOMENDA_ECT, CD_STATUS_ECT, CD_USU_CAD_ECT, TS_CADASTRO_ECT, "
        "CD_USU_ULT_ATU_ECT, TS_ULT_ATU_ECT) VALUES (?, 'ATIVO', ?, NOW(), ?, NOW())");
    for (const Linha &l : linhas) {
        const QString ds = texto(l.value(QStringLiteral("DS_TIPO_ENCOMENDA_EEC")));
        linhaIniciar();
        linhaFim(exec(sql, {Db::text(ds), m_op.usuario, m_op.usuario}),
                 QStringLiteral("Erro cadastro ENCOMENDA_TIPOS : ") + ds);
    }
    terminarPasso();
}

void ImportacaoOrdal::carregarEncomenda()
{
    QList<Linha> linhas;
    if (!lerLegado(QStringLiteral("SELECT * FROM ENCOMENDA"), QStringLiteral("Não foi possível abrir a tabela ORDAL.ENCOMENDA!"),
                   &linhas)
        || !iniciarPasso())
        return;
    const QString sql = QStringLiteral(
        "INSERT INTO ENCOMENDAS (ID_CODIGO_PES_ENC, ID_CODIGO_ECT_ENC, CD_ENCOMENDA_ENC, DS_DESTINADO_PARA_ENC, "
        "DS_RETIRADO_POR_ENC, DS_OBSERVACAO_ENC, CD_STATUS_ENC, TS_RETIRADA_ENC, CD_USU_CADASTRO_ENC, TS_CADASTRO_ENC, "
        "CD_USU_ULT_ATU_ENC, TS_ULT_ATU_ENC) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Linha &l : linhas) {
        auto c = [&l](const char *n) { return valor(l.value(QString::fromLatin1(n))); };
        const QString pessoa = pegarIdPessoa(texto(l.value(QStringLiteral("CD_PESSOA_ENC"))));
        const QString tipo = pegarIdTipoEncomenda(texto(l.value(QStringLiteral("TP_ENCOMENDA_ENC"))));
        linhaIniciar();
        linhaFim(exec(sql, {id(pessoa), id(tipo), c("CD_ENCOMENDA_ENC"), c("DS_DESTINADO_PARA_ENC"), c("DS_RETIRADO_POR_ENC"),
                            c("DS_OBSERVACAO_ENC"), c("CD_STATUS_ENC"), c("TS_RETIRADA_ENC"), c("CD_USU_ULT_ATU_ENC"),
                            c("TS_REGISTRO_ENC"), c("CD_USU_ULT_ATU_ENC"), c("TS_ULT_ATU_ENC")}),
                 QStringLiteral("Erro cadastro ENCOMENDA Pessoa : %1 Encomenda %2")
                     .arg(texto(l.value(QStringLiteral("CD_PESSOA_ENC"))), texto(l.value(QStringLiteral("CD_ENCOMENDA_ENC")))));
    }
    terminarPasso();
}

// ---- People, personal data, vehicles, visitors ----------------------------------------------

void ImportacaoOrdal::carregarPessoa()
{
    QList<Linha> linhas;
    if (!lerLegado(QStringLiteral("SELECT * FROM PESSOA WHERE CD_STATUS_PES = 'ATIVO'"),
                   QStringLiteral("Não foi possível abrir a tabela ORDAL.Pessoa!"), &linhas)
        || !iniciarPasso())
        return;
    const QString sql = QStringLiteral(
        "INSERT INTO PESSOA (ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, ID_CODIGO_PRT_PES, NM_PESSOA_PES, "
        "DS_OBS_PES, CD_TIPO_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES, CD_SENHA_PES, "
        "DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES, CD_PESSOA_ORDAL_PES, CD_USU_CAD_PES, TS_CADASTRO_PES, CD_USU_ULT_ATU_PES, "
        "TS_ULT_ATU_PES) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'A', 'A', 'A', ?, ?, ?, ?, ?, NOW(), ?, NOW())");
    for (const Linha &l : linhas) {
        auto t = [&l](const char *n) { return texto(l.value(QString::fromLatin1(n))); };
        const QString nome = t("DS_NOME_PES");
        // A unit is created when missing, and stays even if the person then fails.
        const QString unidade = pegarIdUnidade(t("NR_SALA_APT_PES"), t("CD_BLOCO_PES"), t("CD_QUADRA_PES"));
        const QString rota = pegarIdRota(t("CD_DEPTO_PES"));
        const QString grupo = pegarIdGrupo(t("CD_GRUPO_HR_PES"));
        // A person without unit, route or schedule group is logged and left out; the others follow.
        const QString falta = unidade.isEmpty() ? QStringLiteral("ID_CODIGO_UNI_PES")
                              : rota.isEmpty()  ? QStringLiteral("ID_CODIGO_ROT_PES")
                              : grupo.isEmpty() ? QStringLiteral("ID_CODIGO_GRH_PES")
                                                : QString();
        if (!falta.isEmpty()) {
            aviso(QStringLiteral("Pessoa %1 coluna %2 não localizada!").arg(nome, falta));
            continue;
        }
        const QString parentesco = pegarIdParentesco(t("CD_PARENTESCO_PES"));
        linhaIniciar();
        QString erro;
        const bool ok = exec(sql,
                             {id(unidade), id(rota), id(grupo), id(parentesco), Db::text(nome),
                              Db::text(t("DS_OBS_PES") + QStringLiteral(" - ") + t("DS_MENSAGEM_PES")),
                              Db::text(t("IC_CADASTRO_PES")), Db::text(t("CD_STATUS_PES")), Db::text(m_op.senhaPadraoPessoa),
                              l.value(QStringLiteral("DT_VALIDA_DE_PES")), validadeAte(l.value(QStringLiteral("DT_VALIDA_ATE_PES"))),
                              Db::text(t("CD_PESSOA_PES")), m_op.usuario, m_op.usuario},
                             &erro);
        if (!ok)
            aviso(QStringLiteral("Ocorreu uma exceção: ") + erro);
        linhaFim(ok, QStringLiteral("Erro cadastro Passoa : ") + nome);
    }
    terminarPasso();
}

void ImportacaoOrdal::carregarDadosPessoais()
{
    // Every person gets its (empty) personal-data row first.
    const QString vazios = QStringLiteral(
        "INSERT INTO PESSOA_CRYP (ID_CODIGO_PSC, CD_USU_CAD_PSC, TS_CADASTRO_PSC, CD_USU_ULT_ATU_PSC, TS_ULT_ATU_PSC) "
        "SELECT P.ID_CODIGO_PES, 0, NOW(), 0, NOW() FROM PESSOA P WHERE NOT EXISTS "
        "(SELECT 1 FROM PESSOA_CRYP C WHERE C.ID_CODIGO_PSC = P.ID_CODIGO_PES)");
    if (!exec(vazios, {})) {
        emit mensagem(QStringLiteral("Erro Sql\r") + vazios);
        return;
    }
    QList<QVariantList> pessoas;
    if (!exec(QStringLiteral("SELECT ID_CODIGO_PES, CD_PESSOA_ORDAL_PES FROM PESSOA WHERE CD_PESSOA_ORDAL_PES <> '' "
                             "ORDER BY ID_CODIGO_PES"),
              {}, nullptr, &pessoas)) {
        emit mensagem(QStringLiteral("Não foi possível abrir a tabela Velmor.Pessoa!"));
        return;
    }
    // The legacy people read once, by their code.
    QList<Linha> legado;
    if (!lerLegado(QStringLiteral("SELECT CD_PESSOA_PES, DS_EMAIL_PES, NR_TELEFONE_PES, NR_TELEFONE_CEL_PES, CD_CPF_PES, "
                                  "NR_RG_PES, DT_NASCER_PES FROM PESSOA"),
                   QStringLiteral("Erro Sql\rSELECT * FROM PESSOA"), &legado)
        || !iniciarPasso())
        return;
    QHash<QString, int> porCodigo;
    for (int i = 0; i < legado.size(); ++i)
        porCodigo.insert(texto(legado.at(i).value(QStringLiteral("CD_PESSOA_PES"))), i);
    const QString sql = QStringLiteral(
        "UPDATE PESSOA_CRYP SET DS_EMAIL_PSC = AES_ENCRYPT(?, ?), NR_TELEFONE_PSC = AES_ENCRYPT(?, ?), "
        "NR_TELEFONE_CEL_PSC = AES_ENCRYPT(?, ?), NR_CPF_PSC = AES_ENCRYPT(?, ?), NR_RG_PSC = AES_ENCRYPT(?, ?), "
        "DT_NASCIMENTO_PSC = AES_ENCRYPT(?, ?) WHERE ID_CODIGO_PSC = ?");
    const QVariant k = Db::text(m_op.chaveDadosPessoais);
    int n = 0;
    for (const QVariantList &p : pessoas) {
        emit contador(++n);
        const auto it = porCodigo.constFind(texto(p.value(1)));
        if (it == porCodigo.constEnd())
            continue;
        const Linha &l = legado.at(*it);
        auto t = [&l](const char *c) { return Db::text(texto(l.value(QString::fromLatin1(c)))); };
        linhaIniciar();
        linhaFim(exec(sql, {t("DS_EMAIL_PES"), k, t("NR_TELEFONE_PES"), k, t("NR_TELEFONE_CEL_PES"), k, t("CD_CPF_PES"), k,
                            t("NR_RG_PES"), k, t("DT_NASCER_PES"), k, p.value(0)}),
                 QStringLiteral("Erro Sql\r") + sql);
    }
    terminarPasso();
}

void ImportacaoOrdal::carregarVeiculo()
{
    QList<Linha> linhas;
    if (!lerLegado(QStringLiteral("Select P.NR_SALA_APT_PES, P.CD_BLOCO_PES, P.CD_QUADRA_PES, V.* From VEICULO AS V, "
                                  "PESSOA AS P  WHERE CD_PESSOA_PES = CD_PESSOA_CAR"),
                   QStringLiteral("Não foi possível abrir a tabela ORDAL PESSOA e VEICULO!"), &linhas)
        || !iniciarPasso())
        return;
    const QString sql = QStringLiteral(
        "INSERT INTO VEICULOS (ID_CODIGO_UNI_VEI, ID_CODIGO_FBV_VEI, ID_CODIGO_COR_VEI, ID_CODIGO_MDV_VEI, CD_PLACA_VEI, "
        "DS_VAGA_VEI, CD_STATUS_VEI, CD_USU_CAD_VEI, TS_CADASTRO_VEI, CD_USU_ULT_ATU_VEI, TS_ULT_ATU_VEI) "
        "VALUES (?, ?, ?, ?, ?, ?, 'ATIVO', ?, NOW(), ?, NOW())");
    for (const Linha &l : linhas) {
        auto t = [&l](const char *n) { return texto(l.value(QString::fromLatin1(n))); };
        // Tied to an existing active unit, never to a new one; 0 where none is found.
        const QString unidade = pegarUnidade(t("NR_SALA_APT_PES"), t("CD_BLOCO_PES"), t("CD_QUADRA_PES"));
        const QString fabricante = pegarFabricante(t("DS_VEICULO_CAR"));
        const QString cor = pegarCor(t("CD_COR_CAR"));
        const QString modelo = pegarModelo(fabricante, t("DS_MODELO_CAR"));
        linhaIniciar();
        linhaFim(exec(sql, {idOuZero(unidade), idOuZero(fabricante), idOuZero(cor), idOuZero(modelo),
                            Db::text(t("CD_PLACA_CAR")), Db::text(t("DS_VAGA_CAR")), m_op.usuario, m_op.usuario}),
                 QStringLiteral("Placa não integrada : %1 pessoa : %2").arg(t("CD_PLACA_CAR"), t("CD_PESSOA_CAR")));
    }
    terminarPasso();
}

void ImportacaoOrdal::carregarVisitantes()
{
    QList<Linha> linhas;
    if (!lerLegado(QStringLiteral("SELECT * FROM VISITANTE"), QStringLiteral("Não foi possível abrir a tabela ORDAL.Visitante!"),
                   &linhas))
        return;
    // Visits are numbered from 50001 (identifiers below belong to people on the terminals):
    // whatever the table's counter says, no imported visit gets a lower one.
    const QString numeracao = QStringLiteral("ALTER TABLE VISITANTE AUTO_INCREMENT = 50001");
    if (!exec(numeracao, {})) {
        emit mensagem(QStringLiteral("Erro Sql\r") + numeracao);
        return;
    }
    if (!iniciarPasso())
        return;
    const QString sql = QStringLiteral(
        "INSERT INTO VISITANTE (ID_CODIGO_UNI_VIS, ID_CODIGO_VTP_VIS, ID_CODIGO_ROT_VIS, ID_CODIGO_GRH_VIS, ID_CODIGO_VOR_VIS, "
        "ID_CODIGO_FBV_VIS, ID_CODIGO_MDV_VIS, ID_CODIGO_COR_VIS, ID_CODIGO_FOTO_VIS, CD_DISP_ACESSO_VIS, TP_DISP_ACESSO_VIS, "
        "CD_STATUS_VIS, NM_VISITANTE_VIS, NM_NOME_AUTORIZOU_VIS, CD_DOCUMENTO_VIS, TP_DOCUMENTO_VIS, DS_TELEFONE_VIS, "
        "TS_CHEGADA_VIS, TS_EXPIRA_VIS, TS_SAIDA_VIS, IC_NIVEL_ACES1_VIS, IC_NIVEL_ACES2_VIS, IC_NIVEL_ACES3_VIS, "
        "TS_CRIA_BAIXA_EQP_VIS, CD_PLACA_VEIC_VIS, CD_PESSOA_ORDAL_VIS, CD_FOTO_MIGRACAO_ORDAL_VIS, DS_OBSERVACAO_VIS, "
        "CD_USU_CAD_VIS, CD_USU_ULT_ATU_VIS, TS_CADASTRO_VIS, TS_ULT_ATU_VIS) "
        "VALUES (?, ?, ?, ?, 1, ?, 0, 7, 1, ?, '1', ?, ?, ?, ?, 'RG', ?, ?, ?, ?, 'E', 'E', 'E', NOW(), ?, ?, ?, ?, ?, ?, ?, ?)");
    int n = 0;
    for (const Linha &l : linhas) {
        if (++n % 101 == 0)
            emit contador(n);
        auto t = [&l](const char *c) { return texto(l.value(QString::fromLatin1(c))); };
        auto v = [&l](const char *c) { return valor(l.value(QString::fromLatin1(c))); };
        const QString rota = pegarIdRota(t("CD_DEPTO_PES"));
        if (rota.isEmpty()) {
            aviso(QStringLiteral("Codigo de Rota %1 no ORDAL não existe no Velmor!").arg(t("CD_DEPTO_PES")));
            continue;
        }
        const QString grupo = pegarIdGrupo(t("CD_GRUPO_HR_PES"));
        if (grupo.isEmpty()) {
            aviso(QStringLiteral("Codigo de Grupo de Horário %1 no ORDAL não existe no Velmor!").arg(t("CD_GRUPO_HR_PES")));
            continue;
        }
        const QString unidade = pegarIdUnidade(t("NR_SALA_APT_PES"), t("CD_BLOCO_PES"), QString());
        const QString tipo = t("TP_VISITANTE_PES");
        const QString fabricante = pegarFabricante(t("DS_VEICULO_PES"));
        const qlonglong usuario = t("CD_USU_ULT_ATU_PES").toLongLong();
        linhaIniciar();
        linhaFim(exec(sql, {id(unidade), (tipo == QLatin1String("1") || tipo == QLatin1String("3")) ? 1 : 2, id(rota),
                            id(grupo), id(fabricante), Db::text(t("CD_CRACHA_PES")), v("CD_STATUS_PES"), v("DS_NOME_PES"),
                            Db::text(t("DS_FALARCOM_PES")), Db::text(t("NR_RG_PES")), v("NR_TELEFONE_PES"),
                            l.value(QStringLiteral("TS_ENTRADA_PES")), l.value(QStringLiteral("TS_VALIDADE_PES")),
                            l.value(QStringLiteral("TS_SAIDA_PES")), v("CD_PLACA_PES"), v("CD_PESSOA_PES"), v("CD_FOTOPES_PES"),
                            v("DS_MOTIVO_PES"), usuario, usuario, l.value(QStringLiteral("TS_ULT_ATU_PES")),
                            l.value(QStringLiteral("TS_ULT_ATU_PES"))}),
                 QStringLiteral("Visitante %1 no dia %2 não integrado!").arg(t("DS_FALARCOM_PES"), t("TS_ENTRADA_PES")));
    }
    emit contador(n);
    terminarPasso();
}

bool ImportacaoOrdal::copiarFotosVisitantes()
{
    ConexaoTrabalho velmor(m_conexaoVelmor, QStringLiteral("velmor_ordal_fotos"));
    if (!velmor.ok()) {
        emit mensagem(QStringLiteral("Erro Sql\r") + velmor.erro());
        return false;
    }
    m_db = velmor.db();
    const bool ok = ligarFotosVisitantes();
    m_db = QSqlDatabase();
    return ok;
}

bool ImportacaoOrdal::ligarFotosVisitantes()
{
    const QString zerar = QStringLiteral("UPDATE VISITANTE SET ID_CODIGO_FOTO_VIS = 0");
    QList<QVariantList> visitas;
    const QString todas = QStringLiteral("SELECT ID_CODIGO_VIS, CD_PESSOA_ORDAL_VIS, CD_FOTO_MIGRACAO_ORDAL_VIS FROM VISITANTE "
                                         "ORDER BY ID_CODIGO_VIS");
    if (!exec(zerar, {})) {
        emit mensagem(QStringLiteral("Erro Sql\r") + zerar);
        return false;
    }
    if (!exec(todas, {}, nullptr, &visitas)) {
        emit mensagem(QStringLiteral("Erro Sql\r") + todas);
        return false;
    }
    // The visits of each legacy visitor code.
    QHash<QString, QStringList> porCodigo;
    for (const QVariantList &v : visitas)
        porCodigo[texto(v.value(1))] << texto(v.value(0));
    const QString ligar = QStringLiteral("UPDATE VISITANTE SET ID_CODIGO_FOTO_VIS = ? WHERE ID_CODIGO_VIS = ?");
    for (const QVariantList &v : visitas) {
        const QString visita = texto(v.value(0)), codigo = texto(v.value(1)), foto = texto(v.value(2));
        if (foto.isEmpty())
            continue;
        if (foto == codigo + QStringLiteral(".jpg") && foto.left(6) == codigo) {
            if (!exec(ligar, {visita.toLongLong(), visita.toLongLong()}))
                emit mensagem(QStringLiteral("Erro Sql\r") + ligar);
            const QString alvo = QDir(m_op.destinoVisitantes).filePath(visita + QStringLiteral(".jpg"));
            if (!QFile::exists(alvo)) {
                QDir().mkpath(m_op.destinoVisitantes);
                QFile::copy(QDir(m_op.origemVisitantes).filePath(foto), alvo);
            }
        } else {
            // The photo of another legacy visit: linked when exactly one visit holds that code.
            const QStringList donos = porCodigo.value(foto.left(6));
            if (donos.size() == 1 && !exec(ligar, {donos.first().toLongLong(), visita.toLongLong()}))
                emit mensagem(QStringLiteral("Erro Sql\r") + ligar);
        }
    }
    return true;
}

// ---- Equipment, credentials, photos, fingerprints --------------------------------------------

void ImportacaoOrdal::carregarEquipamentos()
{
    QList<Linha> linhas;
    const QString legadoSql =
        QStringLiteral("SELECT * FROM POSICAO WHERE DS_DISPOSITIVO_POS <> '<VAGO>' AND IC_HABILITA_POS = 'S'");
    if (!lerLegado(legadoSql, QStringLiteral("Erro Sql\r") + legadoSql, &linhas) || !iniciarPasso())
        return;
    // Column and value pairs of a position, in a fixed order.
    for (const Linha &l : linhas) {
        auto v = [&l](const QString &c) { return valor(l.value(c)); };
        auto t = [&l](const QString &c) { return texto(l.value(c)); };
        const int tipo = tipoEquipamento(t(QStringLiteral("DS_DISPOSITIVO_POS")));
        if (!tipo) {
            aviso(QStringLiteral("Equipamento Desconhecido : ") + t(QStringLiteral("DS_DISPOSITIVO_POS")));
            continue;
        }
        QList<QPair<QString, QVariant>> c = {
            {QStringLiteral("ID_CODIGO_EQT_EQP"), tipo},
            {QStringLiteral("DS_EQUIPAMENTO_EQP"), v(QStringLiteral("DS_POSICAO_POS"))},
            {QStringLiteral("IC_HABILITADO_EQP"),
             t(QStringLiteral("IC_HABILITA_POS")) == QLatin1String("S") ? QStringLiteral("True") : QStringLiteral("False")},
            {QStringLiteral("CD_IP_EQP"), v(QStringLiteral("CD_IP_DISP_POS"))},
            {QStringLiteral("CD_PORTA_EQP"), v(QStringLiteral("CD_PORTA_POS"))},
            {QStringLiteral("CD_SEQUENCIA_EQP"), v(QStringLiteral("CD_POSICAO_CAN_POS"))},
            {QStringLiteral("CD_RECEPTOR_EQP"), v(QStringLiteral("CD_POSICAO_CAN_POS"))},
            {QStringLiteral("CD_NIVEL_ACES_EQP"), QStringLiteral("1")},
            {QStringLiteral("CD_CONTROL_ID_EQP"), v(QStringLiteral("CD_ID_CONTROL_ID_POS"))},
            {QStringLiteral("IC_VIRTUAL_AUTOM_EQP"), v(QStringLiteral("IC_CTRLID_ID_PES_POS"))},
            {QStringLiteral("IC_CATRACA_INVERT_EQP"), v(QStringLiteral("IC_CONTROL_ID_INV_POS"))},
            {QStringLiteral("IC_GRAVA_EVENTO_EQP"),
             t(QStringLiteral("IC_IGNORA_QQ_EVT_POS")) == QLatin1String("S") ? QStringLiteral("N") : QStringLiteral("S")},
            {QStringLiteral("IC_BAIXAR_APOS_ACESSO_EQP"), QStringLiteral("N")},
            {QStringLiteral("IC_RETIRAR_APOS_ACESSO_EQP"), QStringLiteral("N")},
            {QStringLiteral("IC_RELE_SECUNDARIO1_EQP"), QStringLiteral("N")},
            {QStringLiteral("IC_HORARIO_LIVRE_EQP"), QStringLiteral("S")},
            {QStringLiteral("NR_ATUALIZAR_TIME_EQP"), 0},
            {QStringLiteral("TP_ATUALIZAR_TOTAL_EQP"), QStringLiteral("S")},
            {QStringLiteral("TP_MODO_OPERACAO_EQP"), QStringLiteral("1")},
            // Not held by a legacy position; the equipment screen's defaults.
            {QStringLiteral("IC_WIEG_HEXA_EQP"), QStringLiteral("N")},
            {QStringLiteral("CD_STATUS_EQP"), QStringLiteral("ATIVO")},
            {QStringLiteral("CD_USU_CAD_EQP"), m_op.usuario},
            {QStringLiteral("CD_USU_ULT_ATU_EQP"), m_op.usuario},
        };
        for (int i = 1; i <= 4; ++i) {
            const QString n = QString::number(i);
            c << qMakePair(QStringLiteral("DS_POSICAO%1_EQP").arg(n), v(QStringLiteral("DS_BUTTON%1_EXP_POS").arg(n)))
              << qMakePair(QStringLiteral("TP_ACESSO%1_ES_EQP").arg(n), v(QStringLiteral("IC_FUNC_BUTTON%1_POS").arg(n)))
              << qMakePair(QStringLiteral("IC_CONTROLA%1_ES_EQP").arg(n), v(QStringLiteral("IC_FUNC_BUTTON%1_ES_POS").arg(n)))
              << qMakePair(QStringLiteral("IC_ACESSO_LIVRE%1_EQP").arg(n),
                           v(QStringLiteral("IC_FUNC_BUTTON%1_ES_POS").arg(n)))
              << qMakePair(QStringLiteral("IC_ACIONA_RELE%1_EQP").arg(n), v(QStringLiteral("IC_ACIONA_RELE_POS")))
              << qMakePair(QStringLiteral("IC_SAIDA_LIVRE%1_EQP").arg(n), v(QStringLiteral("IC_SAIDA_LIVRE_POS")))
              << qMakePair(QStringLiteral("IC_SAIDA_BAIXA%1_EQP").arg(n), v(QStringLiteral("IC_BAIXA_POS")))
              << qMakePair(QStringLiteral("IC_CONTROLA%1_ES_VIS_EQP").arg(n), QVariant(QStringLiteral("S")))
              << qMakePair(QStringLiteral("IC_CONTROLE_VAGA%1_EQP").arg(n), QVariant(QStringLiteral("N")))
              << qMakePair(QStringLiteral("IC_PANICO%1_EQP").arg(n), QVariant(QStringLiteral("N")))
              << qMakePair(QStringLiteral("IC_GRAVA%1_DD_EQP").arg(n), QVariant(QStringLiteral("N")));
        }
        QStringList colunas, marcas;
        QVariantList valores;
        for (const auto &[coluna, x] : c) {
            colunas << coluna;
            marcas << QStringLiteral("?");
            valores << (x.typeId() == QMetaType::QString ? Db::text(x.toString()) : x);
        }
        const QString sql = QStringLiteral("INSERT INTO EQUIPAMENTOS (") + colunas.join(QStringLiteral(", "))
                            + QStringLiteral(", TS_CADASTRO_EQP, TS_ULT_ATU_EQP) VALUES (") + marcas.join(QStringLiteral(", "))
                            + QStringLiteral(", NOW(), NOW())");
        linhaIniciar();
        linhaFim(exec(sql, valores), QStringLiteral("Erro cadastro Equipamento : %1 IP : %2")
                                         .arg(t(QStringLiteral("DS_POSICAO_POS")), t(QStringLiteral("CD_IP_DISP_POS"))));
    }
    terminarPasso();
}

namespace {
// A new active credential, waiting for the distribution update ("N") to reach its equipment.
const QString kInserirDispositivo = QStringLiteral(
    "INSERT INTO DISPOSITIVOS (ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, "
    "IC_ATUAL_DIST_DSP, TS_ATUAL_DIST_DSP, IC_ULT_SENTIDO_VAGA_DSP, IC_ULT_SENTIDO_DSP, TS_ULTIMO_ACESSO_DSP, "
    "IC_RECUSADO_DSP, CD_USU_CAD_DSP, TS_CADASTRO_DSP, CD_USU_ULT_ATU_DSP, TS_ULT_ATU_DSP) "
    "VALUES (?, ?, ?, ?, 'ATIVO', 'N', NOW(), ?, ?, NOW(), 'N', ?, NOW(), ?, NOW())");
} // namespace

void ImportacaoOrdal::carregarDispositivos()
{
    QList<Linha> linhas;
    const bool todos = m_op.tipoDispositivo.isEmpty() || m_op.tipoDispositivo == QLatin1String("TODOS");
    if (!lerLegado(todos ? QStringLiteral("SELECT * FROM CadOffLine ")
                         : QStringLiteral("SELECT * FROM CadOffLine WHERE CD_DISPOSITIVO_OFF = ? AND "
                                          "TP_ATUALIZACAO_OFF IN ('P', 'I')"),
                   QStringLiteral("Não foi possível abrir a tabela ORDAL.CadOffLine!"), &linhas,
                   todos ? QVariantList() : QVariantList{Db::text(m_op.tipoDispositivo)}))
        return;
    aviso(QStringLiteral("Quantidade de dispositivos para integrar = ") + QString::number(linhas.size()));
    if (!iniciarPasso())
        return;
    for (const Linha &l : linhas) {
        auto t = [&l](const char *c) { return texto(l.value(QString::fromLatin1(c))); };
        QString codigo;
        const int tipo = tipoDispositivo(t("CD_DISPOSITIVO_OFF"), t("CD_SERIE_OFF"), t("CD_SERIE2_OFF"), &codigo);
        if (!tipo) {
            aviso(QStringLiteral("Dispositivo Desconhecido : %1 pessoa : %2").arg(t("CD_DISPOSITIVO_OFF"), t("CD_PESSOA_OFF")));
            continue;
        }
        const QString veiculo = pegarIdVeiculo(t("CD_VEICULO_OFF"));
        const QString pessoa = pegarIdPessoa(t("CD_PESSOA_OFF"));
        if (pessoa.isEmpty())
            continue;
        const QString erro = QStringLiteral("Dispositivo não integrado : %1 pessoa : %2").arg(t("CD_DISPOSITIVO_OFF"), t("CD_PESSOA_OFF"));
        // A serial that is no hexadecimal number gives no remote-control code.
        if (codigo == QLatin1String("ERRO")) {
            aviso(erro);
            continue;
        }
        linhaIniciar();
        linhaFim(exec(kInserirDispositivo, {pessoa.toLongLong(), tipo, veiculo.toLongLong(), Db::text(codigo),
                                            Db::text(QStringLiteral("A")), Db::text(QStringLiteral("N")), m_op.usuario,
                                            m_op.usuario}),
                 erro);
    }
    terminarPasso();
}

void ImportacaoOrdal::carregarFotos()
{
    QList<QVariantList> pessoas;
    const QString sql = QStringLiteral("SELECT ID_CODIGO_PES, CD_PESSOA_ORDAL_PES FROM PESSOA ORDER BY ID_CODIGO_PES");
    if (!exec(sql, {}, nullptr, &pessoas)) {
        emit mensagem(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    if (!iniciarPasso())
        return;
    for (const QVariantList &p : pessoas) {
        const QString pessoa = texto(p.value(0)), codigo = texto(p.value(1));
        if (codigo.isEmpty())
            continue;
        const QString fonte = QDir(m_op.origemPessoas).filePath(codigo + QStringLiteral(".jpg"));
        if (!QFile::exists(fonte))
            continue;
        const QString alvo = QDir(m_op.destinoPessoas).filePath(pessoa + QStringLiteral(".jpg"));
        // An existing photo is never overwritten.
        if (!QFile::exists(alvo)) {
            QDir().mkpath(m_op.destinoPessoas);
            QFile::copy(fonte, alvo);
        }
        if (!m_op.geraDispositivoFoto)
            continue;
        linhaIniciar();
        linhaFim(exec(kInserirDispositivo, {pessoa.toLongLong(), 2, 0, Db::text(QStringLiteral("0")),
                                            Db::text(QStringLiteral("E")), Db::text(QStringLiteral("E")), m_op.usuario,
                                            m_op.usuario}),
                 QStringLiteral("Dispositivo Foto não integrado : %1 pessoa : %2").arg(pessoa, codigo));
    }
    terminarPasso();
}

void ImportacaoOrdal::carregarBioCTI()
{
    QList<Linha> linhas;
    if (!lerLegado(QStringLiteral("SELECT * FROM Bio_CtrlID, PESSOA WHERE CD_PESSOA_PES = CD_PESSOA_CID AND "
                                  "CD_STATUS_PES = 'ATIVO'"),
                   QStringLiteral("Não foi possível abrir a tabela ORDAL.Bio_CtrlID!"), &linhas)
        || !iniciarPasso())
        return;
    const QString sql = QStringLiteral(
        "INSERT INTO BIO_CONTROL_ID (ID_CODIGO_BCI, NR_FINGER_BCI, IC_PANICO_BCI, CD_TEMPLATE_BCI, CD_STATUS_BCI, "
        "IC_ATUAL_DIST_BCI, TS_ATUAL_DIST_BCI, CD_USU_CAD_BCI, TS_CADASTRO_BCI, CD_USU_ULT_ATU_BCI, TS_ULT_ATU_BCI) "
        "VALUES (?, ?, ?, ?, 'ATIVO', 'N', NOW(), 1, NOW(), 1, NOW())");
    const QString temBio = QStringLiteral("SELECT COUNT(*) FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? AND "
                                          "ID_CODIGO_DPT_DSP = 5 AND CD_STATUS_DSP = 'ATIVO'");
    // Every legacy fingerprint is handled: one whose person was not imported is logged.
    for (const Linha &l : linhas) {
        auto t = [&l](const char *c) { return texto(l.value(QString::fromLatin1(c))); };
        const QString cid = t("CD_PESSOA_CID");
        const QString pessoa = pegarIdPessoa(cid);
        if (pessoa.isEmpty()) {
            aviso(QStringLiteral("Biometria CTI não integrada Pessoa ORDAL : ") + cid);
            continue;
        }
        QString modelo;
        for (int i = 1; i <= 25; ++i)
            modelo += texto(l.value(QStringLiteral("DS_FEATURE%1_CID").arg(i, 2, 10, QLatin1Char('0'))));
        linhaIniciar();
        linhaFim(exec(sql, {pessoa.toLongLong(), t("CD_FINGER_CID").toLongLong(), Db::text(t("IC_PANICO_CID")),
                            Db::text(modelo)}),
                 QStringLiteral("Erro cadastro Biometria CTI : %1 Dedo %2").arg(cid, t("CD_FINGER_CID")));
        if (!m_op.geraDispositivoBio)
            continue;
        // One fingerprint credential per person: a second finger finds the first one's.
        QList<QVariantList> r;
        const QString falha = QStringLiteral("Dispositivo Biometria CTI não integrado Pessoa Velmor : ") + t("ID_CODIGO_PES");
        if (!exec(temBio, {pessoa.toLongLong()}, nullptr, &r)) {
            aviso(falha);
            continue;
        }
        if (r.value(0).value(0).toInt() > 0)
            continue;
        linhaIniciar();
        linhaFim(exec(kInserirDispositivo, {pessoa.toLongLong(), 5, 0, Db::text(QStringLiteral("0")),
                                            Db::text(QStringLiteral("E")), Db::text(QStringLiteral("E")), m_op.usuario,
                                            m_op.usuario}),
                 falha);
    }
    terminarPasso();
}

} // namespace velmor

#include "ConsoleSql.h"

#include "Db.h"
#include "Mensagem.h"
#include "StationConfig.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QUuid>

namespace velmor {

ConsoleSql::ConsoleSql() : m_nome(QStringLiteral("console_") + QUuid::createUuid().toString(QUuid::Id128)) {}

ConsoleSql::~ConsoleSql()
{
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_nome))
        QSqlDatabase::removeDatabase(m_nome);
}

bool ConsoleSql::abrir(const QString &dataSource, const QString &usuario)
{
    m_db = odbcConnection(m_nome);
    configureOdbc(m_db, dataSource, usuario);
    if (!openConnection(m_db))
        return false;
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("SELECT DATABASE()")) && q.next())
        m_banco = q.value(0).toString();
    return true;
}

QString ConsoleSql::normalizar(const QString &texto)
{
    QString s = texto;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

const QStringList &ConsoleSql::tabelas()
{
    static const QStringList t = QStringLiteral(
        "AREAS_CONDOMINIO ATUALIZACAO_GERAL BAIXA_VISITANTE_EQUIP BIO_CONTROL_ID BIO_HIKVISION BOTOEIRA "
        "RTSPPHOTOSTATION CONDOMINIO CONTROLADORES CONTROLE_CHAVES CONTROLE_PANICO CORES CRITICAS DISPOSITIVOS "
        "DISPOSITIVO_TIPOS DISTRIBUICAO_DISP_EQUIP DOCUMENTO_TIPOS ENCOMENDAS ENCOMENDA_AVISOS ENCOMENDA_TIPOS "
        "EQUIPAMENTOS EQUIPAMENTO_DISPOSITIVO_TIPOS EQUIPAMENTO_ROTAS EQUIPAMENTO_TIPOS FABRICANTES_VEIC "
        "GRUPO_HORARIOS GRUPO_HORARIO_ACESSO_BRAVAS GRUPO_HORARIO_EQUIPAMENTOS GRUPO_HORARIO_EQUIPAMENTO_HORARIOS "
        "GRUPO_USUARIO GRUPO_USUARIO_PROG GUARITA_BLOCOS GUARITA_CONFIG GUARITA_LABELS HORARIOS "
        "HORARIO_ACESSO_BRAVAS LIMPEZA_PESSOA_EQUIPAMENTOS LOG_LIBERACAO_VAGA LOG_RESET_VAGA MODELOS_VEIC "
        "OCORRENCIA PARAMETROS PARENTESCO PASSAGEM PASSAGEM_DIVERSOS PESSOA PESSOA_CRYP PROGRAMA QUERYS "
        "RECEPTORES ROTAS TEMPLATES UNIDADES USUARIO VEICULOS VISITANTE VISITANTE_AVISOS VISITANTE_CARTOES "
        "VISITANTE_ORIGEM VISITANTE_TIPOS WORK_TABLE").split(QLatin1Char(' '));
    return t;
}

const QStringList &ConsoleSql::palavrasChave()
{
    static const QStringList p = [] {
        QStringList l = QStringLiteral(
            "<|<=|<>|=|>|>=|ABSOLUTE|ALL|ALTER|ALTER TABLE|AND|BEFORE|BETWEEN|BUFFERED|CLUSTER|CONNECT|CONSTRAINT|"
            "COUNT|CURRENT|CURRENT OF|DAY|DBA|DELETE|DESC|DISTINCT|DROP|ESCAPE|EXCLUSIVE|EXISTS|FOR|FRACTION|FROM|"
            "HAVING|HOUR|IN|INDEX|INSERT|INTO|INTO TEMP|IS|IS NOT|IS NOT NULL|IS NULL|JOIN|LIKE|MATCHES|MINUTE|MODIFY|"
            "MONTH|NEXT|NOT|NOT CLUSTER|NOT IN|NOT NULL|NULL|OF|ON|OR|ORDER BY|OUTER|PAGE|PREVIOUS|PRIOR|PRIVILEGES|"
            "PUBLIC|RELATIVE|RESOURCE|SCROLL|SECOND|SELECT|SET|SHARE|SUM|TABLE|TEMP|TO|TODAY|UNIQUE|UNITS|UPDATE|"
            "VALUES|WAIT|WHEN|WHERE|WITH|YEAR").split(QLatin1Char('|'));
        // Maintenance templates: placeholders in place of names and passwords.
        l << QStringLiteral("ALTER TABLE TABELA AUTO_INCREMENT = 1")
          << QStringLiteral("ALTER TABLE TABELA MODIFY COLUNA VARCHAR(50)")
          << QStringLiteral("ALTER TABLE TABELA ENGINE = InnoDB")
          << QStringLiteral("SHOW INDEX FROM TABELA")
          << QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = 'BASE TABLE'")
          << QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'TABELA'")
          << QStringLiteral("SHOW GLOBAL STATUS LIKE 'Com_stmt%'")
          << QStringLiteral("STR_TO_DATE('31/12/2024 23:59:59', '%d/%m/%Y %H:%i:%s')")
          << QStringLiteral("Concat(CODIGO + 2500)")
          << QStringLiteral("Substring(COLUNA, 1, 10)")
          << QStringLiteral("LIMIT 100")
          << QStringLiteral("INSERT IGNORE INTO TABELA (COLUNA) VALUES (VALOR)")
          << QStringLiteral("FLUSH PRIVILEGES")
          << QStringLiteral("FLUSH PRIVILEGES")
          << QStringLiteral("FLUSH PRIVILEGES")
          << QStringLiteral("SELECT CURRENT_USER()")
          << QStringLiteral("SELECT User, Host FROM mysql.user WHERE User = 'USUARIO'")
          << QStringLiteral("ALTER USER 'USUARIO'@'localhost' IDENTIFIED BY 'NOVA_SENHA'")
          << QStringLiteral("SET PASSWORD FOR 'USUARIO'@'%' = PASSWORD('NOVA_SENHA')")
          << QStringLiteral("ALTER USER 'USUARIO'@'%' IDENTIFIED BY 'NOVA_SENHA'")
          << QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'USUARIO'@'%'")
          << QStringLiteral("DROP USER 'USUARIO'@'%'")
          << QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO 'USUARIO'@'192.168.0.10' IDENTIFIED BY 'SENHA' WITH GRANT OPTION")
          << QStringLiteral("SELECT * FROM TABELA INTO OUTFILE '/tmp/ARQUIVO.txt'")
          << QStringLiteral("-DELETE FROM BIO_CONTROL_ID WHERE ID_CODIGO_BCI NOT IN (SELECT ID_CODIGO_PES FROM PESSOA)")
          << QStringLiteral("-SELECT COUNT(*) FROM PESSOA WHERE CD_STATUS_PES = 'BLOQUEADO'")
          << QStringLiteral("-SELECT COUNT(*) FROM DISPOSITIVOS D INNER JOIN PESSOA P ON P.ID_CODIGO_PES = D.ID_CODIGO_PES_DSP WHERE P.CD_STATUS_PES = 'BLOQUEADO'")
          << QStringLiteral("-SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP E INNER JOIN DISPOSITIVOS D ON D.ID_CODIGO_DSP = E.ID_CODIGO_DSP_DDE INNER JOIN PESSOA P ON P.ID_CODIGO_PES = D.ID_CODIGO_PES_DSP WHERE P.CD_STATUS_PES = 'BLOQUEADO'")
          << QStringLiteral("-SHOW PROCESSLIST")
          << QString();
        return l;
    }();
    return p;
}

QString ConsoleSql::sqlContagem(const QString &tabela, const QString &textoEditor)
{
    QString sql = QStringLiteral("Select COUNT(*) From ") + tabela;
    const QStringList linhas = textoEditor.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int i = 1; i < linhas.size(); ++i) {
        const QString l = linhas.at(i);
        bool fora = false;
        for (const char *p : {"order", "ORDER", "Order", "group", "GROUP", "Group"})
            fora = fora || l.startsWith(QLatin1String(p));
        if (!fora)
            sql += QLatin1Char(' ') + l;
    }
    return sql;
}

ConsoleSql::Resultado ConsoleSql::executar(const QString &texto, const QString &tabelaEscolhida)
{
    Resultado r;
    m_historico << texto;
    const QString sql = normalizar(texto);
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        r.erro = q.lastError().text();
        return r;
    }
    r.ok = true;
    // The statement's own result tells a query from a command.
    if (q.isSelect()) {
        r.consulta = true;
        const QSqlRecord cab = q.record();
        r.cabecalho = cab;
        for (int i = 0; i < cab.count(); ++i)
            r.colunas << cab.fieldName(i);
        while (q.next())
            r.linhas << q.record();
    } else {
        r.afetadas = q.numRowsAffected();
    }
    if (r.consulta && !tabelaEscolhida.isEmpty() && tabelas().contains(tabelaEscolhida)) {
        QSqlQuery c(m_db);
        if (c.exec(normalizar(sqlContagem(tabelaEscolhida, texto))) && c.next())
            r.contagem = c.value(0).toInt();
        else
            r.contagemFalhou = true;
    }
    return r;
}

ConsoleSql::Origem ConsoleSql::origemEditavel(const QSqlRecord &cab)
{
    Origem o;
    if (cab.isEmpty())
        return o;
    // The driver hands the name over with whatever followed it in its buffer: the name is its
    // leading run of identifier characters.
    auto tabelaDe = [&cab](int i) {
        const QString t = cab.field(i).tableName();
        qsizetype n = 0;
        while (n < t.size() && n < 64
               && ((t.at(n).isLetterOrNumber() && t.at(n).unicode() < 128) || t.at(n) == QLatin1Char('_')
                   || t.at(n) == QLatin1Char('$')))
            ++n;
        return t.left(n);
    };
    const QString tabela = tabelaDe(0);
    if (tabela.isEmpty())
        return o;
    for (int i = 0; i < cab.count(); ++i)
        if (tabelaDe(i).compare(tabela, Qt::CaseInsensitive) != 0)
            return o;
    // The table's own columns and key, as the server knows them. The name comes from the
    // driver's description of the result; only a plain identifier is looked up.
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z0-9_$]{1,64}$"));
    if (!identificador.match(tabela).hasMatch())
        return o;
    SqlQuery col(m_db);
    if (!col.exec(QStringLiteral("SELECT COLUMN_NAME, COLUMN_KEY FROM information_schema.COLUMNS "
                                 "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1' ORDER BY ORDINAL_POSITION")
                      .arg(tabela)))
        return o;
    QStringList colunas, chave;
    while (col.next()) {
        colunas << col.text(0).toUpper();
        if (col.text(1) == QLatin1String("PRI"))
            chave << col.text(0);
    }
    if (chave.isEmpty())
        return o;
    for (int i = 0; i < cab.count(); ++i)
        if (!colunas.contains(cab.fieldName(i).toUpper()))
            return o;
    for (const QString &k : chave)
        if (cab.indexOf(k) < 0)
            return o;
    o.tabela = tabela;
    o.chave = chave;
    return o;
}

namespace {
// "`name`": names come from the server's own list of the table's columns.
QString nomeSql(const QString &nome)
{
    QString n = nome;
    return QLatin1Char('`') + n.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

QString condicaoChave(const ConsoleSql::Origem &o, const QSqlRecord &linha, QVariantList *valores)
{
    QStringList partes;
    for (const QString &k : o.chave) {
        const QVariant v = linha.value(k);
        if (v.isNull()) {
            partes << nomeSql(k) + QStringLiteral(" IS NULL");
        } else {
            partes << nomeSql(k) + QStringLiteral(" = ?");
            *valores << Db::bindable(v);
        }
    }
    return partes.join(QStringLiteral(" AND "));
}
} // namespace

bool ConsoleSql::gravarCelula(const Origem &o, const QSqlRecord &linha, const QString &coluna, const QVariant &valor,
                              QString *erro)
{
    if (!o.editavel() || linha.indexOf(coluna) < 0) {
        *erro = QStringLiteral("Coluna sem tabela de origem: ") + coluna;
        return false;
    }
    QVariantList valores{Db::bindable(valor)};
    const QString sql = QStringLiteral("UPDATE ") + nomeSql(o.tabela) + QStringLiteral(" SET ")
                        + nomeSql(linha.fieldName(linha.indexOf(coluna))) + QStringLiteral(" = ? WHERE ")
                        + condicaoChave(o, linha, &valores);
    QSqlQuery q(m_db);
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        *erro = q.lastError().text();
        return false;
    }
    return true;
}

bool ConsoleSql::excluirLinha(const Origem &o, const QSqlRecord &linha, QString *erro)
{
    if (!o.editavel()) {
        *erro = QStringLiteral("Registro sem tabela de origem.");
        return false;
    }
    QVariantList valores;
    const QString sql = QStringLiteral("DELETE FROM ") + nomeSql(o.tabela) + QStringLiteral(" WHERE ")
                        + condicaoChave(o, linha, &valores) + QStringLiteral(" LIMIT 1");
    QSqlQuery q(m_db);
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec() || q.numRowsAffected() != 1) {
        *erro = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("Registro não encontrado.");
        return false;
    }
    return true;
}

QStringList ConsoleSql::comandosScript(const QString &script)
{
    QString s = normalizar(script);
    QStringList r;
    int i;
    while ((i = s.indexOf(QLatin1Char(';'))) >= 0) {
        r << s.left(i + 1);
        s = s.mid(i + 1);
    }
    return r;
}

QStringList ConsoleSql::linhasGrant(const QString &mascara) const
{
    QString banco = m_banco.isEmpty() ? QStringLiteral("velmor") : m_banco;
    banco.replace(QLatin1Char('`'), QStringLiteral("``"));
    QStringList r;
    for (int n = 2; n <= 255; ++n)
        r << QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO 'velmor'@'%2%3' IDENTIFIED BY 'SENHA';")
                 .arg(banco, mascara)
                 .arg(n);
    return r;
}

void ConsoleSql::analisarTabelas(const std::function<void(int, const QString &)> &progresso,
                                 const std::function<void(const QString &)> &linha)
{
    QString banco = m_banco;
    banco.replace(QLatin1Char('`'), QStringLiteral("``"));
    const QStringList &lista = tabelas();
    for (int i = 0; i < lista.size(); ++i) {
        const QString t = lista.at(i);
        if (progresso)
            progresso(i + 1, t);
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("check table `%1`.%2 extended").arg(banco, t))) {
            ShowMessage(QStringLiteral("Erro ao validar a tabela ") + t + QStringLiteral(", verifique se o banco esta ativo!"));
            break;
        }
        QStringList msgs;
        while (q.next())
            msgs << QString::fromUtf8(q.value(3).toByteArray());
        bool danificada = msgs.size() != 1;
        for (const QString &m : std::as_const(msgs)) {
            if (linha)
                linha(t + QStringLiteral(" - ") + m);
            if (m.toUpper() != QLatin1String("OK"))
                danificada = true;
        }
        if (!danificada)
            continue;
        if (t == QLatin1String("PASSAGEM")) {
            ShowMessage(QStringLiteral("Erro tabela de PASSAGEM, executar no menu Utilitários opção --> Reparador PASSAGEM!"));
            continue;
        }
        if (!AskYesNo(QStringLiteral("Erro na tabela ") + t + QStringLiteral(" corrigir agora?")))
            continue;
        bool reparada = false;
        {
            QSqlQuery rep(m_db);
            reparada = rep.exec(QStringLiteral("repair local table `%1`.%2 extended").arg(banco, t));
            // A repair leaves the driver's connection unusable (a later statement on it crashes
            // the driver): the console's connection is opened afresh before anything else runs.
            m_db.close();
        }
        openConnection(m_db);
        // The driver does not always hand back the repair's own rows, and an engine may answer
        // that it cannot repair: the table counts as repaired only when a new check says OK.
        if (reparada) {
            QSqlQuery confere(m_db);
            QStringList depois;
            reparada = confere.exec(QStringLiteral("check table `%1`.%2 extended").arg(banco, t));
            while (reparada && confere.next())
                depois << QString::fromUtf8(confere.value(3).toByteArray()).toUpper();
            reparada = reparada && depois == QStringList{QStringLiteral("OK")};
        }
        if (!reparada) {
            ShowMessage(QStringLiteral("Erro ao reparar a tabela ") + t + QStringLiteral(", contacte o administrador do sistema!"));
            break;
        }
    }
    ShowMessage(QStringLiteral("Analise realizada!"));
}

} // namespace velmor

namespace velmor {
bool consoleAutorizado(const QSqlDatabase &db, int grupo)
{
    SqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT GRUPO_USUARIO_PROG.IC_PERMISSAO_GUP FROM GRUPO_USUARIO_PROG "
                               "INNER JOIN PROGRAMA ON PROGRAMA.ID_CODIGO_PRO = GRUPO_USUARIO_PROG.ID_CODIGO_PRO_GUP "
                               "WHERE PROGRAMA.CD_BOTAO_MENU_PRO = ? AND GRUPO_USUARIO_PROG.ID_CODIGO_GRU_GUP = ?"),
                {QStringLiteral("btnDB_SQL"), grupo}))
        return false;
    if (q.countRows() != 1 || !q.next())
        return false;
    return q.text(0).toUpper() == QLatin1String("TRUE");
}
} // namespace velmor

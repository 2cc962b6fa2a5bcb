#pragma once
#include "Mensagem.h"
#include "NewDatabase.h"
#include "Paths.h"
#include "StationConfig.h"
#include "TVelmorForm.h"
#include "TestDb.h"
#include "TestSupport.h"
#include "VelmorMain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace velmor::test {

// A station of the management program against a fresh system database: the program folder
// with its VelmorConfig.ini pointing at the scratch database, and the main window started.
class ShellStation {
public:
    static constexpr const char *senhaInicial = "Inicial#2024";

    explicit ShellStation(const QString &name, const QString &estacao = QStringLiteral("2"))
        : m_db(name)
    {
        if (!m_db.ok()) {
            m_error = m_db.error();
            return;
        }
        if (!schema::createNewDatabase(m_db.db(), QString::fromLatin1(senhaInicial), &m_error))
            return;
        setProgramDirOverride(m_programDir.path());
        writeConfig(estacao);
        m_ok = true;
    }

    ~ShellStation()
    {
        m_form.reset();
        setProgramDirOverride(QString());
    }

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    TestDatabase &database() { return m_db; }
    QString programDir() const { return m_programDir.path(); }
    QString configPath() const { return m_programDir.filePath(QStringLiteral("VelmorConfig.ini")); }

    void writeConfig(const QString &estacao, const QString &exibeOnLine = QStringLiteral("N"))
    {
        writeConfigIn(m_programDir.path(), m_db.dataSource(), estacao, exibeOnLine);
    }

    // The VelmorConfig.ini of a program folder pointing a station at a data source.
    static bool writeConfigIn(const QString &pasta, const QString &dataSource, const QString &estacao = QStringLiteral("2"),
                            const QString &exibeOnLine = QStringLiteral("N"))
    {
        QFile f(QDir(pasta).filePath(QStringLiteral("VelmorConfig.ini")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return f.write(QStringLiteral("[VelmorConfig]\nEstacao=%1\nBanco=MYSQL\nUsuario_DB=\nInstancia_DB=\"%2\"\n"
                                      "Provider_DB=MSDASQL.1\nHabMensagens=N\nExibeOnLine=%3\n")
                           .arg(estacao, dataSource, exibeOnLine)
                           .toUtf8())
               > 0;
    }

    static TVelmorForm::Tempos temposCurtos()
    {
        TVelmorForm::Tempos t;
        t.primeiroTickBanco = 3600000;   // the keep-alive only when a test fires it
        t.intervaloBanco = 3600000;
        t.formFree = 20;
        t.abrirAdiado = 20;
        t.ajustaCor = 3600000;
        t.pausaMonitor = 10;
        t.rodadaOnLine = 3600000;        // the on-line panel pings only when a test asks
        return t;
    }

    // The main window started and showing its login.
    TVelmorForm *start(TVelmorForm::Tempos tempos = temposCurtos())
    {
        m_form = std::make_unique<TVelmorForm>(tempos);
        if (!m_form->iniciar())
            return nullptr;
        m_form->show();
        m_form->mostrarLogin();
        return m_form.get();
    }
    TVelmorForm *form() const { return m_form.get(); }
    void stop() { m_form.reset(); }

    // A value of the database as text.
    QString value(const QString &sql)
    {
        QSqlQuery q(m_db.db());
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("<none>");
        const QVariant v = q.value(0);
        if (v.isNull())
            return QStringLiteral("<null>");
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }

private:
    TestDatabase m_db;
    QTemporaryDir m_programDir;
    std::unique_ptr<TVelmorForm> m_form;
    QString m_error;
    bool m_ok = false;
};

// Lets the close protocol and other short timers run.
inline void deixarRodar(int ms = 80) { QTest::qWait(ms); }

} // namespace velmor::test

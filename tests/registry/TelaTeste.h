#pragma once
#include "CadastroFrame.h"
#include "ShellFixture.h"

#include <QDebug>

#include <memory>

namespace velmor::test {

// A registration screen opened as its menu button does, with a short progress sweep.
template <class T> T *abrirTela(ShellStation &st, int tag)
{
    st.form()->abrirJanela(tag);
    auto *j = qobject_cast<T *>(st.form()->janela(tag));
    if (j)
        j->setPassoProgressoMs(1);
    return j;
}

// Closed as its exit button does, and gone once the close protocol ran.
inline void fecharTela(ShellStation &st, int tag)
{
    st.form()->FechaJanelas(tag);
    deixarRodar();
}

// A fixture statement on the test database (failures are printed).
inline bool executarSql(ShellStation &st, const QString &sql)
{
    QString erro;
    const bool ok = st.database().exec(sql, &erro);
    if (!ok)
        qWarning() << erro;
    return ok;
}

// The station of a screen test, started, with messages recorded, operator 5 of group 1 logged
// in and strict mode off on the fixture's session (fixtures leave NOT NULL columns out).
// Empty, or what failed.
inline QString iniciarEstacaoTelas(std::unique_ptr<ShellStation> &st, const QString &nome)
{
    Mensagens::startRecording();
    st = std::make_unique<ShellStation>(nome);
    if (!st->ok())
        return st->error();
    if (!st->start())
        return QStringLiteral("the station did not start");
    VelmorMain::auxUsuario = 5;
    VelmorMain::auxGrupoUsu = 1;
    if (!executarSql(*st, QStringLiteral("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'")))
        return QStringLiteral("sql_mode");
    return QString();
}

// The shown row whose column holds the text, -1 when none.
inline int linhaCom(const CadastroFrame *f, const QString &coluna, const QString &texto)
{
    for (int i = 0; i < f->linhas(); ++i)
        if (f->valor(i, coluna) == texto)
            return i;
    return -1;
}

} // namespace velmor::test

#pragma once
#include "VelmorMain.h"

#include <QSqlDatabase>

namespace velmor {

// The management program's connection, to which the gatehouse screens attach their queries.
inline QSqlDatabase bancoPrograma()
{
    MainWindowServices *f = VelmorForm();
    return f ? f->dbConexao() : QSqlDatabase::database();
}

} // namespace velmor

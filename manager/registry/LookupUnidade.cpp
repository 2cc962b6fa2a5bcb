#include "LookupUnidade.h"

#include "Funcoes.h"
#include "ListVal.h"
#include "VelmorMain.h"

namespace velmor {

QString cabecalhoUnidade(int n)
{
    const QString r = SoLetra(parametro(QStringLiteral("DS_UNIDADE%1_PAR").arg(n)));
    // A column alias cannot be empty.
    return r.isEmpty() ? QStringLiteral("Unidade%1").arg(n) : r;
}

bool escolherUnidadeAtiva(UnidadeEscolhida *u)
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (!LV(30, QStringLiteral("CD_UNIDADE1_UNI"),
            QStringLiteral("Select CD_UNIDADE1_UNI AS %1,CD_UNIDADE2_UNI AS %2,CD_UNIDADE3_UNI AS %3,ID_CODIGO_UNI   AS Codigo "
                           "FROM UNIDADES WHERE CD_STATUS_UNI = \"ATIVO\"")
                .arg(cabecalhoUnidade(1), cabecalhoUnidade(2), cabecalhoUnidade(3)),
            QString(), VelmorMain::auxDeBotao,
            QStringLiteral("ORDER BY CD_UNIDADE2_UNI, CAST(CD_UNIDADE1_UNI AS UNSIGNED), CD_UNIDADE3_UNI"),
            QStringLiteral("S"), QStringLiteral("S"), 0))
        return false;
    u->id = RET(4);
    for (int i = 0; i < 3; ++i)
        u->codigo[i] = RET(i + 1);
    return true;
}

} // namespace velmor

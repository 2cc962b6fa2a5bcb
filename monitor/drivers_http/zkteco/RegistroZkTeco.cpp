#include "CTRL_F_ZKTeco.h"
#include "RegistroDrivers.h"
#include "ZkPortTable.h"

// The terminals push to server ports the main window hands the window ("0032" → "0033").
VELMOR_REGISTRAR_DRIVER(RegistroDriver{ .tag = Tag::ZKTeco,
                                        .fabrica = zkteco::createZkTecoWindow,
                                        .portas = [] { return std::make_unique<ZkPortTable>(); } })

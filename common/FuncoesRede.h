#pragma once
#include <QString>
#include <QStringList>

// The station's network facts, programs started with an argument list, the process
// check and links opened with the desktop. None of them touches the database.
// ExecuteCommand and PingHost wait for the program they start: windows that use them
// on a timer call them from a worker thread, never from the thread that runs windows.

namespace velmor {

// First IPv4 address, not loopback, of a network interface that is up; "ERRO" when none.
QString GetLocalIP();

// Network prefix of the default gateway: for a gateway 192.168.0.1 it returns 192.168.0
// (the callers look for it in the station's addresses). Read from the kernel's routing
// table; empty when there is no default route.
QString GetGatewayIP(const QString &routeFile = QStringLiteral("/proc/net/route"));

// Runs a program with an argument list (never a shell line) and returns its standard
// output and error joined, as they came. Empty when the program cannot be started.
// A program still running after timeoutMs is stopped; what it wrote is returned.
QString ExecuteCommand(const QString &program, const QStringList &arguments = {},
                       int timeoutMs = 60000);

// One echo request through the system ping; true when a reply arrives within timeoutMs.
// False on any failure (no reply, no ping program, a host that looks like an option).
bool PingHost(const QString &AHost, int timeoutMs = 200);

// True when a running process's executable file name (no folder) equals ProcessName,
// compared without regard to case.
bool IsProcessRunningEXE(const QString &ProcessName);

// Opens a link with the desktop's default handler; false (with the error shown) on failure.
bool OpenYouTubeLink(const QString &URL);

// Shows the text of a start error. Codes as the system always used them:
// 0 memory, 2 file not found, 3 path not found, 5 access denied, 11 invalid file,
// 31 no association, any other "Erro desconhecido: <code>".
void HandleShellExecuteError(int ErrorCode);

} // namespace velmor

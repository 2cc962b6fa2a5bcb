// A stand-in for the device monitor: records its PID in "inicios.txt" beside itself and
// waits until it is killed.
#include <climits>
#include <fstream>
#include <string>
#include <unistd.h>

int main()
{
    char caminho[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", caminho, sizeof caminho - 1);
    if (n <= 0)
        return 1;
    caminho[n] = '\0';
    std::string pasta(caminho);
    pasta.erase(pasta.rfind('/'));
    {
        std::ofstream f(pasta + "/inicios.txt", std::ios::app);
        f << getpid() << "\n";
    }
    for (;;)
        pause();
}

#pragma once
#include <sys/resource.h>

// The peak resident memory of this process so far, in MB.
inline long picoMemoriaMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

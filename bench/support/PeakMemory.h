#pragma once
// The memory a piece of work takes at its peak: the resident set's high-water
// mark while it runs, above what was resident when it began (Linux: the mark
// is reset through /proc/self/clear_refs first, and the heap's free pages
// handed back, so that one measure does not hide in the last one's leftovers).
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 if not found.
inline double statusBytes(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kb = std::strtod(line + n + 1, nullptr);
            break;
        }
    std::fclose(f);
    return kb * 1024;
}

// Runs fn; the peak of the resident set above its start, in bytes.
template <class Fn>
double peakBytes(Fn &&fn)
{
    malloc_trim(0);
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    const double before = statusBytes("VmRSS");
    fn();
    return statusBytes("VmHWM") - before;
}

} // namespace bench

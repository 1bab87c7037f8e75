#pragma once
// Marks of the start-up's progress for the start-up benchmark, whose probe
// installs the hook (bench/shell/startup); nothing is done without one.
using StartupMarkHook = void (*)(const char *name);
inline StartupMarkHook startupMarkHook = nullptr;
inline void StartupMark(const char *name)
{
    if (startupMarkHook)
        startupMarkHook(name);
}

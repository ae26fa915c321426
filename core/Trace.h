#pragma once
// Debug trace lines. The product has no trace output: lines go to a sink only when one is
// installed (a test that checks what was traced, or a developer's debugging session). Nothing
// in the program depends on them.
#include <functional>

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs the sink for all trace lines; an empty function removes it.
void setTraceSink(std::function<void(const char* line)> sink);

// A broken promise between the program's own parts (a request refused because the caller asked
// in a state where it may not): traced like any line and handed to the fault hook. The program
// goes on; the test executables install a hook that fails the running test, so such a fault never
// passes unnoticed.
void traceFault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs the hook for faults and returns the one it replaces; an empty function removes it.
std::function<void(const char* line)> setFaultHook(std::function<void(const char* line)> hook);

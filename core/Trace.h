#pragma once
// Debug trace lines. The product has no trace output: lines go to a sink only when one is
// installed (a test that checks what was traced, or a developer's debugging session). Nothing
// in the program depends on them.
#include <functional>

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs the sink for all trace lines; an empty function removes it.
void setTraceSink(std::function<void(const char* line)> sink);

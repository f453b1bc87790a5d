#pragma once

#include <cstddef>
#include <string>

// Runs a helper program of our own with one argument and collects what it prints.

// The folder of the library or program that holds the given code address, without the final
// "/"; empty when it cannot be told.
std::string ZModuleFolder(const void* address);

// Runs path with argument (may be null), waits for it and returns true when it ended with code 0.
// At most maxOutput bytes of its standard output land in output; its standard error is the
// caller's.
bool ZRunHelper(const char* path, const char* argument, std::string& output, size_t maxOutput);

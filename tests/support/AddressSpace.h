#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// The process's address space in bytes, as the kernel counts it for RLIMIT_AS:
// a limit a little above it leaves a test's child just that much to allocate.
inline std::uint64_t AddressSpaceBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

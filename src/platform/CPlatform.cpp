#include "platform/CPlatform.h"

#include <cstdio>
#include <cstdlib>

namespace {
CPlatform* g_platform = nullptr;
}

CPlatform& CPlatform::Get()
{
    if (g_platform == nullptr) {
        // A programming error, not a user's: every entry point installs one first.
        std::fputs("kordane: no platform installed\n", stderr);
        std::abort();
    }
    return *g_platform;
}

void CPlatform::Install(CPlatform* platform)
{
    g_platform = platform;
}

CPlatform* CPlatform::Installed()
{
    return g_platform;
}

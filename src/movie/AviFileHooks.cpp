/*
 * Keeps one global pointer to the caller's hooks, without owning them.
 */
#include "movie/AviFileHooks.h"

namespace {
AviFileHooks* g_hooks = nullptr;
}

void AviFileHooks::Install(AviFileHooks* hooks)
{
    g_hooks = hooks;
}

AviFileHooks* AviFileHooks::Installed()
{
    return g_hooks;
}

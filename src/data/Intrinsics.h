#pragma once

// The x86 intrinsics of every width, for the code built for newer processors
// and chosen at run time. GCC 12's 512-bit intrinsics start some results from
// a deliberately undefined register, which its uninitialised-use check
// reports once they are inlined: the warning is about the header's idiom,
// not about the code using it.
#if defined(__x86_64__) && defined(__GNUC__)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

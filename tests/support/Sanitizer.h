#pragma once

// AddressSanitizer reserves terabytes of address space for its shadow memory
// at start: a process built with it cannot run under an address-space limit
// (RLIMIT_AS, `ulimit -v`) at all, so the tests of running short of memory
// have nothing to measure there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#define SKIP_UNDER_ADDRESS_SANITIZER()                                                                       \
    do {                                                                                                     \
        if (kAddressSanitizer)                                                                               \
            GTEST_SKIP() << "an address-space limit cannot hold a process built with AddressSanitizer";      \
    } while (false)

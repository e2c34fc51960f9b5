#pragma once
// COBALTINE_REQUIRE(condition, message): guards tables written into the program (catalogues,
// report formats). A violation is a programming error, so it logs and aborts. Never use it on
// bytes from a device, a file or the network: those get an error value instead.
#include <cstdio>
#include <cstdlib>

#define COBALTINE_REQUIRE(condition, message)                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "requirement failed: %s (%s) at %s:%d\n", (message), #condition, \
                         __FILE__, __LINE__);                                                     \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

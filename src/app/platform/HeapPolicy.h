#pragma once
// HeapPolicy: how the C library's allocator serves this program, which stays in the tray for the
// whole session and is idle nearly all of it. Applied once, first thing in main, before any thread
// starts.
// - Blocks of `ownMappingFrom` bytes or more (window backing stores, large images) get mappings of
//   their own, which go back to the system when they are freed. Left to itself, glibc raises that
//   threshold each time such a block is freed (up to 32 MiB), after which window buffers come from
//   the heap and, once freed, stay resident as holes in it.
// - At most `arenas` allocation arenas: the device workers and Qt's helper threads allocate little,
//   and every further arena keeps its own free memory resident.
#include <cstddef>

namespace cobaltine {

class HeapPolicy {
  public:
    static constexpr std::size_t ownMappingFrom = 128 * 1024;
    static constexpr int arenas = 2;

    // An allocator that refuses a setting (a sanitizer's) keeps its own.
    static void apply();
};

}  // namespace cobaltine

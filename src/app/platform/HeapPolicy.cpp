#include "app/platform/HeapPolicy.h"

#include <malloc.h>

namespace cobaltine {

void HeapPolicy::apply() {
    // A fixed threshold also keeps the trim threshold at its default, so freed memory at the top
    // of the heap goes back to the system too.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(ownMappingFrom));
    mallopt(M_ARENA_MAX, arenas);
}

}  // namespace cobaltine

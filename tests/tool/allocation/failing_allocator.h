// A test build's allocator that fails the N-th allocation of a stretch of
// code: operator new in all its forms, the C allocator as the tool's own code
// and libspng (through the tool) call it, and the memory mappings of the
// pool and of kept pictures. Linked into one test executable only, with the
// linker's --wrap for malloc, calloc, realloc and the system layer's
// tileconv_map_pages.
#pragma once

namespace testkit {

// From now on the `n`-th allocation (counting from 1) fails, once; the
// others go through.
void fail_allocation(long n);

// Stops counting; true when the allocation chosen did fail.
bool stop_failing();

}  // namespace testkit

// A test build's allocator that fails the N-th allocation of a stretch of
// code: operator new in all its forms, the C allocator as the tool's own code
// and libspng (through the tool) call it, and the memory mappings of the
// pool. Linked into one test executable only, with the linker's --wrap for
// malloc, calloc, realloc and mmap (on Windows allocate_pages in place of
// mmap).
#pragma once

namespace testkit {

// From now on the `n`-th allocation (counting from 1) fails, once; the
// others go through.
void fail_allocation(long n);

// Stops counting; true when the allocation chosen did fail.
bool stop_failing();

}  // namespace testkit

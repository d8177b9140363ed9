// What the processor the tool runs on can do.
#pragma once

namespace tileconv {

// Whether the processor has SSSE3 (x86 only; false on other processors).
// Asked of the processor once and remembered.
bool processor_has_ssse3();

}  // namespace tileconv

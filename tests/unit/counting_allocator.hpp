#pragma once

// A counting allocator for the test executable that links it: the global operator new family
// (and, on glibc without AddressSanitizer, malloc, calloc and realloc as well, so that
// allocations inside the C library count too) add one to a process-wide count per allocation.

#include <cstddef>

namespace counting {

// Allocations made in this process so far.
std::size_t allocations();

// Whether allocations made by the C library itself (fopen, iconv_open, ...) are counted too.
bool countsMalloc();

}  // namespace counting

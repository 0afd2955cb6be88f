// Large blocks of memory and the system's pages.
//
// A step that is done with a large block of pixels whose content will be
// all zero afterwards (the image a batch conversion consumes) gives the
// block's whole pages back to the system instead of writing zeros into
// them: they read as zero again, and only take memory once written.
//
// A large block (a scan's pixels, a mask) asks for large pages: a fresh
// page costs the system a fault on its first touch, and a sheet of 300 MB
// takes some 75,000 of them in small pages (on a virtual machine, where a
// fault is dear, a good part of a conversion's time), some 150 in large
// ones.
#pragma once

#include <cstddef>

namespace qzn {

// Sets bytes [p, p + n) to 0. The whole pages inside the range are returned
// to the system (they stay mapped and read as zero); the partial pages at
// its ends are written. The block must be ordinary private memory (heap or
// anonymous), as every pixel block is.
void FillZeroReleasingPages(void* p, std::size_t n);

// Asks the system to back the whole large pages inside [p, p + n) with
// large pages where it can (it may not: nothing changes then). Blocks under
// a few megabytes are left as they are.
void UseLargePages(void* p, std::size_t n);

}  // namespace qzn

// How much memory a large piece of work may still take before it starts:
// the grid builder says "this will not fit" up front instead of running the
// machine into its swap for minutes, or into an allocation failure half way.
#pragma once

#include <cstdint>
#include <string>

namespace qzn {

// Bytes this process can still take without the system swapping: the
// memory the system reports available (MemAvailable of /proc/meminfo, which
// counts free memory and the caches it can drop; else the free physical
// pages), and no more than the process's own address-space and data
// limits leave it. 0 when none of these can be told.
std::uint64_t AvailableMemory();

// A size for the user: "512 MB", "4.3 GB" (binary units, as the system
// reports memory).
std::string MemorySizeText(double bytes);

}  // namespace qzn

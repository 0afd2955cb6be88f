#include "platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/textfile.h"

namespace qzn {

namespace {

// MemAvailable of /proc/meminfo in bytes, 0 when it cannot be read.
std::uint64_t MemInfoAvailable() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
  std::fclose(f);
  return static_cast<std::uint64_t>(kb) * 1024u;
}

// The process's virtual size and data size in bytes (fields 1 and 6 of
// /proc/self/statm), 0 when they cannot be read.
void ProcessSizes(std::uint64_t& virtualBytes, std::uint64_t& dataBytes) {
  virtualBytes = dataBytes = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return;
  unsigned long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
  const int n = std::fscanf(f, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &lib, &data);
  std::fclose(f);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (n != 6 || page <= 0) return;
  virtualBytes = size * static_cast<std::uint64_t>(page);
  dataBytes = data * static_cast<std::uint64_t>(page);
}

// What a resource limit leaves above the used bytes; the largest value
// when there is no limit.
std::uint64_t LimitLeaves(int resource, std::uint64_t used) {
  struct rlimit rl {};
  if (::getrlimit(resource, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return std::numeric_limits<std::uint64_t>::max();
  const auto limit = static_cast<std::uint64_t>(rl.rlim_cur);
  return limit > used ? limit - used : 0;
}

}  // namespace

std::uint64_t AvailableMemory() {
  std::uint64_t system = MemInfoAvailable();
  if (system == 0) {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) system = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
  }
  std::uint64_t virtualBytes = 0, dataBytes = 0;
  ProcessSizes(virtualBytes, dataBytes);
  const std::uint64_t limits = std::min(LimitLeaves(RLIMIT_AS, virtualBytes), LimitLeaves(RLIMIT_DATA, dataBytes));
  if (system == 0) return limits == std::numeric_limits<std::uint64_t>::max() ? 0 : limits;
  return std::min(system, limits);
}

std::string MemorySizeText(double bytes) {
  constexpr double kMB = 1024.0 * 1024.0, kGB = 1024.0 * kMB;
  if (bytes >= kGB) return FormatC("%.1f GB", bytes / kGB);
  return FormatC("%.0f MB", std::max(1.0, bytes / kMB));
}

}  // namespace qzn

#include "ui/core/helpplaces.h"

#include <filesystem>

#include "resources/helpbook.h"

// The installed data folder seen from the installed program's folder; the
// build gives it from its install folders.
#ifndef QZN_DATA_FROM_PROGRAM
#define QZN_DATA_FROM_PROGRAM "../share/qzn"
#endif

namespace qzn {

std::vector<std::string> HelpBookPlaces(const std::string& programDir) {
  namespace fs = std::filesystem;
  const fs::path program(programDir);
  return {(program / res::kHelpBookFile).string(),
          (program / QZN_DATA_FROM_PROGRAM / res::kHelpBookFile).lexically_normal().string()};
}

std::string FindHelpBook(const std::vector<std::string>& places) {
  std::error_code ec;
  for (const std::string& p : places)
    if (std::filesystem::is_regular_file(p, ec)) return p;
  return std::string();
}

}  // namespace qzn

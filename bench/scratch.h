// A folder of the benchmark program's own under the temporary folder, made
// on first use and removed with everything in it when the program ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace benchscratch {

struct ScratchDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("qzn-bench-" + std::to_string(::getpid()));
  ScratchDir() { std::filesystem::create_directories(path); }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The path of a file named `name` in that folder.
inline std::string Scratch(const std::string& name) {
  static ScratchDir dir;
  return (dir.path / name).string();
}

}  // namespace benchscratch

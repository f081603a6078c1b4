// Installed size: the binary plus the content it ships with (goal <= 15 MB).
// Run from the build tree: bench/bench_install_size_bench next to build/bimzel and build/content.
#include <filesystem>

#include "bench/bench.h"

namespace fs = std::filesystem;

static uintmax_t treeSize(const fs::path& p) {
  std::error_code ec;
  if (fs::is_regular_file(p, ec)) return fs::file_size(p, ec);
  uintmax_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(p, ec))
    if (e.is_regular_file(ec) && e.path().filename().string()[0] != '.') n += e.file_size(ec);
  return n;
}

int main() {
  const fs::path build = bench::buildDir();
  uintmax_t bin = treeSize(build / "bimzel"), content = treeSize(build / "content");
  bench::figure("binary_mb", bin / 1e6, "MB", "%.2f");
  bench::figure("content_mb", content / 1e6, "MB", "%.2f");
  bench::figure("installed_size_mb", (bin + content) / 1e6, "MB", "%.2f");
  return 0;
}

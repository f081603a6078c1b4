// Installed size: the binary plus the content it ships with (goal <= 15 MB).
// Run from the build tree: bench/bench_install_size_bench next to build/bimzel and build/content.
#include <cstdio>
#include <filesystem>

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
  fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
  uintmax_t bin = treeSize(build / "bimzel"), content = treeSize(build / "content");
  std::printf("{\"figure\": \"binary_mb\", \"value\": %.2f, \"unit\": \"MB\"}\n", bin / 1e6);
  std::printf("{\"figure\": \"content_mb\", \"value\": %.2f, \"unit\": \"MB\"}\n", content / 1e6);
  std::printf("{\"figure\": \"installed_size_mb\", \"value\": %.2f, \"unit\": \"MB\"}\n", (bin + content) / 1e6);
  return 0;
}

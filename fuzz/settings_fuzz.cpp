// Any bytes in the settings file: open() must not crash, and the bytes must survive either
// in place (a clean file) or beside it (a file that was set aside).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/log.h"
#include "platform/settings.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A plain buffer: the exit handler must not outlive the string it would read.
char g_dir[] = "/tmp/bz-settings-fuzz-XXXXXX";

const char* workDir() {
  static const bool made = [] {
    bz::setLogToStderr(false);
    if (!mkdtemp(g_dir)) abort();
    std::atexit([] { std::filesystem::remove_all(g_dir); });
    return true;
  }();
  (void)made;
  return g_dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = std::string(workDir()) + "/settings.json";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  bz::Settings settings;
  const bool clean = settings.open(path);
  if (clean ? readFile(path) != bytes : readFile(path + ".corrupt-1") != bytes) abort();
  settings.getString("name", "");
  settings.setInt("volume", settings.getInt("volume", 0) + 1);

  for (const auto& entry : std::filesystem::directory_iterator(workDir())) std::filesystem::remove_all(entry);
  return 0;
}

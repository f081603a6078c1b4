// Fuzzes the scene-file loader: any bytes must give a scene or a clear error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    bz::setLogToStderr(false);
    return true;
  }();
  (void)quiet;
  static bz::Engine engine;
  std::string text(reinterpret_cast<const char*>(data), size);
  bz::BuiltUnit unit = bz::buildSceneText(text, "fuzz", "fuzz.json");
  if (unit.error.empty() && unit.roots.empty() && unit.objectCount != 0) __builtin_trap();
  // Loading the same text through the engine runs reference resolution and the hooks too.
  std::string path = "/tmp/bimzel-scene-fuzz.json";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    engine.loadSceneFileNow(path);
    engine.frame();
  }
  return 0;
}

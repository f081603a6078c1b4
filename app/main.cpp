// bimzel: the app. With --headless it runs scripts without a window (docs/automation.md).
#include <cstdio>

#include "platform/automation.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  bz::RunOptions options;
  bool help = false;
  std::string err = bz::parseOptions(argc, argv, options, help);
  if (help) {
    std::fputs(bz::usageText(), stdout);
    return 0;
  }
  if (!err.empty()) {
    std::fprintf(stderr, "bimzel: %s\n", err.c_str());
    return 2;
  }
  if (options.headless) return bz::runHeadless(options);
  return bz::runWindow(options);
}

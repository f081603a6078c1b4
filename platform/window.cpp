#include "platform/window.h"

#include <cstdio>

#include "platform/automation.h"

namespace bz {

int runWindow(const RunOptions&) {
  std::fprintf(stderr, "bimzel: the window is not built yet; try --headless\n");
  return 1;
}

}  // namespace bz

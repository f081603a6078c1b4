// Runs the app headless from a test and collects its output lines and events.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace bz::test {

struct AppRun {
  int status = -1;
  std::string out;
  std::vector<nlohmann::json> events;

  // The first event of `kind` for which `pred` holds, or null.
  const nlohmann::json* find(const std::string& kind,
                             const std::function<bool(const nlohmann::json&)>& pred = nullptr) const {
    for (auto& e : events)
      if (e.value("event", "") == kind && (!pred || pred(e))) return &e;
    return nullptr;
  }
};

// `bimzel --headless ARGS [SCRIPT]`; an empty script runs without one. The app's stderr is
// dropped unless `withStderr`, which mixes it into `out`.
inline AppRun runApp(const std::string& args, const std::string& script, bool withStderr = false) {
  std::string path;
  if (!script.empty()) path = writeTemp("app_script.txt", script);
  std::string cmd = std::string(BIMZEL_BUILD_DIR) + "/bimzel --headless " + args + " " + path +
                    (withStderr ? " 2>&1" : " 2>/dev/null");
  AppRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (fgets(buf, sizeof buf, p)) {
    r.out += buf;
    try {
      r.events.push_back(nlohmann::json::parse(buf));
    } catch (...) {
    }
  }
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  if (!path.empty()) std::remove(path.c_str());
  return r;
}

}  // namespace bz::test

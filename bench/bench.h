// What the benchmark programs share: the figure line they print, the build tree they run from,
// an Xvfb display of their own, and short automation scripts.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/automation.h"

namespace bench {

// One JSON line: {"figure": NAME, "value": VALUE, "unit": UNIT}, the value written with
// `valueFormat`.
inline void figure(const std::string& name, double value, const char* unit,
                   const char* valueFormat = "%.4f") {
  char v[64];
  std::snprintf(v, sizeof v, valueFormat, value);
  std::printf("{\"figure\": \"%s\", \"value\": %s, \"unit\": \"%s\"}\n", name.c_str(), v, unit);
  std::fflush(stdout);
}

// The build tree: benchmarks run as build/bench/bench_NAME, beside build/bimzel and build/content.
inline std::filesystem::path buildDir() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

inline bool onPath(const char* program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Starts Xvfb with one screen of `screen` ("1280x720x24") on a free display; returns its pid and
// sets `display` (":N"), or returns -1.
inline pid_t startXvfb(const char* screen, std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  close(fds[1]);
  char buf[32] = {};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  if (pid < 0 || n <= 0) return -1;
  display = ":" + std::string(buf, strcspn(buf, "\n"));
  return pid;
}

inline void stopXvfb(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Runs script text; false when it does not parse or ends with a non-zero status.
inline bool runScript(bz::Runner& r, const std::string& text) {
  std::vector<bz::ScriptLine> lines;
  std::string err;
  if (!bz::parseScript(text, lines, err)) {
    std::fprintf(stderr, "bench script: %s\n", err.c_str());
    return false;
  }
  return r.runScript(lines) == 0;
}

}  // namespace bench

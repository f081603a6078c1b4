/*
 * Prints log lines and passes events to a single sink on the main thread. Lines logged on other
 * threads wait in a locked queue until flushLog() sends them through log() again.
 */
#include "platform/log.h"

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace bz {
namespace {
EventSink g_sink;
bool g_stderr = true;
std::mutex g_queueMutex;
std::vector<std::string> g_queue;
std::thread::id g_mainThread = std::this_thread::get_id();
}  // namespace

EventSink setEventSink(EventSink sink) {
  // The thread that installs a sink counts as the main one from then on.
  g_mainThread = std::this_thread::get_id();
  std::swap(g_sink, sink);
  return sink;
}

void emitEvent(const std::string& event, nlohmann::json fields) {
  if (g_sink) g_sink(event, std::move(fields));
}

void setLogToStderr(bool on) { g_stderr = on; }

void log(const std::string& text) {
  if (std::this_thread::get_id() != g_mainThread) {
    std::lock_guard lock(g_queueMutex);
    g_queue.push_back(text);
    return;
  }
  if (g_stderr) std::fprintf(stderr, "%s\n", text.c_str());
  emitEvent("log", {{"text", text}});
}

void flushLog() {
  std::vector<std::string> lines;
  {
    // Only the swap needs the lock; the sink runs without it.
    std::lock_guard lock(g_queueMutex);
    lines.swap(g_queue);
  }
  for (auto& l : lines) log(l);
}

}  // namespace bz

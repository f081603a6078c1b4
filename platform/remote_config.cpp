/*
 * Serves string settings from two maps, one filled from a JSON file and one set in code. The
 * shared instance loads its file during the first remoteConfig() call, before any caller can reach
 * it. A load that fails leaves the file map empty, so lookups fall back to overrides or the
 * caller's default.
 */
#include "platform/remote_config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace bz {

using nlohmann::json;

bool RemoteConfig::load(const std::string& path) {
  // Cleared before anything can fail, so no values from an earlier file survive. Overrides are
  // untouched.
  file_.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (errno == ENOENT) return true;
    log("remote config: " + path + " cannot be read (" + std::strerror(errno) + "); ignored");
    return false;
  }
  std::string text;
  char buf[4096];
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before fclose.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    log("remote config: " + path + " cannot be read; ignored");
    return false;
  }
  // The false argument turns parse exceptions off; bad text, including an empty file, yields a
  // discarded value instead.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    log("remote config: " + path + (doc.is_discarded() ? " is not valid JSON" : " is not a JSON object") +
        "; ignored");
    return false;
  }
  std::string skipped;
  for (auto& [key, v] : doc.items()) {
    if (v.is_string())
      file_[key] = v.get<std::string>();
    else if (v.is_number())
      file_[key] = v.dump();
    else
      skipped +=
          (skipped.empty() ? "" : ", ") + json(key).dump(-1, ' ', false, json::error_handler_t::replace);
  }
  if (!skipped.empty())
    log("remote config: " + path + ": ignoring keys that are not strings or numbers: " + skipped);
  return true;
}

void RemoteConfig::setOverride(const std::string& key, const std::string& value) { overrides_[key] = value; }

// Presence decides, not content: an override set to an empty string still wins.
std::string RemoteConfig::getString(const std::string& key, const std::string& def) const {
  if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
  if (auto it = file_.find(key); it != file_.end()) return it->second;
  return def;
}

std::string defaultRemoteConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/bimzel/remote.json";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.config/bimzel/remote.json";
  return "bimzel/remote.json";
}

RemoteConfig& remoteConfig() {
  // The lambda runs once. Its load result can be dropped because load logs its own failures.
  static RemoteConfig config = [] {
    RemoteConfig c;
    c.load(defaultRemoteConfigPath());
    return c;
  }();
  return config;
}

}  // namespace bz

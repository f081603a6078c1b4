// Remote configuration: string values that tune the app without a new build.
//
// Nothing is fetched: the values come from a local JSON object file, read once, and from
// overrides set in code (--set KEY=VALUE), which win over the file. In the file, strings
// are taken as they are and numbers as their JSON text ("3", "0.5"); a key with any other
// value is skipped with a log line. A file that is not a JSON object is logged and ignored.
// Main thread only.
#pragma once

#include <map>
#include <string>

namespace bz {

class RemoteConfig {
 public:
  // Replaces the file values with those at path; a missing file simply gives none.
  // Returns false when the file exists but could not be used.
  bool load(const std::string& path);

  void setOverride(const std::string& key, const std::string& value);
  // Override, else file value, else def.
  std::string getString(const std::string& key, const std::string& def) const;

 private:
  std::map<std::string, std::string> file_;
  std::map<std::string, std::string> overrides_;
};

// $XDG_CONFIG_HOME/bimzel/remote.json, or $HOME/.config/bimzel/remote.json when
// XDG_CONFIG_HOME is unset or not absolute; "bimzel/remote.json" when neither is usable.
std::string defaultRemoteConfigPath();

// The process-wide configuration; its first use loads defaultRemoteConfigPath().
RemoteConfig& remoteConfig();

}  // namespace bz

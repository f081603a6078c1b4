// Stored settings: integers and strings under string keys, kept in one JSON object file.
//
// Every change is written to disk at once and atomically (temporary file, fsync, rename),
// so the file is always either the previous or the new complete version. Each change also
// emits the event {"event":"setting","key":...,"value":...} (value null for a deletion).
//
// A file that cannot be used is never lost: it is renamed aside to "<name>.corrupt-<N>"
// (first free N), one log line says which file and what is wrong, and defaults are used.
// In a file that parses as an object, each value that is neither a string nor an integer
// fitting an int (floats, booleans, null, arrays, objects) is skipped; the other keys are
// kept, the original file is set aside as above and a cleaned copy takes its place.
// A path that is not a regular file (a directory, /dev/null) is left alone: defaults are
// used and nothing is saved. If a bad file cannot be set aside, nothing is saved either,
// so that it is not overwritten. A symbolic link is followed and its target is rewritten.
// A write that fails is logged and the value stays in memory; the next change retries.
//
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace bz {

class Settings {
 public:
  // Loads the file at path (a missing file is an empty store) and writes every later
  // change there. Returns false when the file had to be set aside or could not be read.
  // Before open() changes live in memory only.
  bool open(const std::string& path);
  const std::string& path() const { return path_; }

  bool hasKey(const std::string& key) const;
  // The stored value, or def when the key is missing or holds the other type.
  int getInt(const std::string& key, int def) const;
  std::string getString(const std::string& key, const std::string& def) const;

  // Each call writes the file, even when the value is unchanged.
  void setInt(const std::string& key, int value);
  void setString(const std::string& key, const std::string& value);
  // Does nothing (no write, no event) when the key is missing.
  void deleteKey(const std::string& key);

 private:
  using Value = std::variant<int, std::string>;
  bool write();
  void changed(const std::string& key);

  std::string path_;
  bool saving_ = false;
  std::map<std::string, Value> values_;
};

// $XDG_DATA_HOME/bimzel/settings.json, or $HOME/.local/share/bimzel/settings.json when
// XDG_DATA_HOME is unset or not absolute; "bimzel/settings.json" when neither is usable.
std::string defaultSettingsPath();

}  // namespace bz

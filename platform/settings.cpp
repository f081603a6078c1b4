/*
 * Holds typed values in a map and mirrors them to one JSON file. open() fills the map and decides
 * through saving_ whether later writes may touch the file; branches that could not preserve the
 * old bytes clear it. Setters and deletions alter the map first, then pass through changed(),
 * which calls write() and emits the event. Helpers report failures through an err argument,
 * captured before clean-up calls can overwrite errno.
 */
#include "platform/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace bz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string errnoText(int err) { return std::strerror(err); }

// open() treats Missing as an empty store that may be saved, NotRegular as a reason to stop
// saving, and Failed like a file with bad content, which is moved aside.
enum class ReadStatus { Ok, Missing, NotRegular, Failed };

// Appends to out, so the caller passes an empty string. err is set for Missing and Failed but left
// untouched for NotRegular.
ReadStatus readWhole(const std::string& path, std::string& out, int& err) {
  // O_NONBLOCK: a FIFO at the path must not hang start-up; it is rejected below anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    err = errno;
    // ENOTDIR means a parent in the path is not a directory, so the file cannot exist there
    // either.
    return err == ENOENT || err == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
  }
  struct stat st {};
  // Checking the open descriptor rather than the path ties the answer to the file that is about to
  // be read. A directory opens fine for reading and is turned away here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadStatus::NotRegular;
  }
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      ::close(fd);
      return ReadStatus::Failed;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadStatus::Ok;
}

std::string asideName(const std::string& path, int n) { return path + ".corrupt-" + std::to_string(n); }

// When all these names are taken, the loops end with errno still EEXIST from the last attempt, and
// that becomes the reported error.
constexpr int kMaxAside = 10000;

// Moves the file to the first free "<path>.corrupt-N"; never replaces an existing one.
bool moveAside(const std::string& path, std::string& aside, int& err) {
  for (int n = 1; n <= kMaxAside; ++n) {
    aside = asideName(path, n);
    // The flag makes the test for an existing target and the rename one atomic step, so a file
    // appearing in between is not overwritten.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) continue;
    // These two codes mean the flag is unsupported. Another error, such as a missing permission,
    // would not be cured by a different number, so the search ends.
    if (errno != EINVAL && errno != ENOSYS) break;
    // File systems without RENAME_NOREPLACE: link() refuses an existing target too.
    if (::link(path.c_str(), aside.c_str()) == 0) {
      if (::unlink(path.c_str()) == 0) return true;
      // Saved before the next unlink can change errno. Dropping the new link leaves the file under
      // its old name alone.
      err = errno;
      ::unlink(aside.c_str());
      return false;
    }
    if (errno == EEXIST) continue;
    break;
  }
  err = errno;
  return false;
}

// write() may accept just part of the data, so each round continues at done. On false, errno still
// holds the cause.
bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Leaves the original where it is (it still holds the usable keys until the cleaned copy
// replaces it) and keeps its bytes under the first free "<path>.corrupt-N".
bool copyAside(const std::string& path, const std::string& bytes, std::string& aside, int& err) {
  for (int n = 1; n <= kMaxAside; ++n) {
    aside = asideName(path, n);
    // O_EXCL makes the call fail with EEXIST instead of opening a file that is already there,
    // which moves the search to the next number.
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    // The copy must reach the disk before open() lets write() replace the original; otherwise a
    // crash could lose both.
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    err = errno;
    ::close(fd);
    if (ok) return true;
    ::unlink(aside.c_str());
    return false;
  }
  err = errno;
  return false;
}

const char* typeOf(const json& v) {
  // Tested before is_number(), which is true for floats as well.
  if (v.is_number_float()) return "a non-integer number";
  if (v.is_number()) return "an integer out of range";
  if (v.is_boolean()) return "a boolean";
  if (v.is_null()) return "null";
  if (v.is_array()) return "an array";
  return "an object";
}

std::string quoted(const std::string& s) {
  // The JSON dump escapes quotes and control characters, so an odd key cannot break up the log
  // line; the replace handler keeps dump() from throwing on invalid UTF-8.
  return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

bool Settings::open(const std::string& requested) {
  values_.clear();
  path_ = requested;
  saving_ = true;
  std::error_code ec;
  // write() ends in a rename, which would replace the link itself, so path_ has to name the
  // target.
  if (fs::is_symlink(requested, ec)) {
    const fs::path target = fs::canonical(requested, ec);
    if (!ec) path_ = target.string();
  }

  std::string text;
  int err = 0;
  const ReadStatus status = readWhole(path_, text, err);
  // saving_ stays true, so the first change creates the file.
  if (status == ReadStatus::Missing) return true;
  if (status == ReadStatus::NotRegular) {
    saving_ = false;
    log("settings: " + path_ + " is not a regular file; using defaults, changes will not be saved");
    return false;
  }

  std::string problem;
  json doc;
  if (status == ReadStatus::Failed) {
    problem = "cannot be read (" + errnoText(err) + ")";
  } else {
    try {
      doc = json::parse(text);
      if (!doc.is_object()) problem = std::string("is not a JSON object (it holds ") + typeOf(doc) + ")";
    } catch (const json::parse_error& e) {
      // e.what() quotes the offending bytes, which may be binary junk.
      problem = "is not valid JSON (error at byte " + std::to_string(e.byte) + ")";
    } catch (const json::exception&) {
      // A number too large for a double (1E999) is reported apart from syntax errors.
      problem = "is not valid JSON (a number out of range)";
    }
  }

  std::string aside;
  if (!problem.empty()) {
    std::string line = "settings: " + path_ + " " + problem + "; using defaults";
    // Once the bad file is moved, the path is free and saving stays on; the next change creates a
    // new file there.
    if (moveAside(path_, aside, err)) {
      line += ", the file is kept as " + aside;
    } else {
      saving_ = false;
      line += "; it could not be set aside (" + errnoText(err) + "), so changes will not be saved";
    }
    log(line);
    return false;
  }

  std::string skipped;
  int skippedCount = 0;
  for (auto& [key, v] : doc.items()) {
    if (v.is_string()) {
      values_[key] = v.get<std::string>();
      continue;
    }
    // Unsigned values are compared as unsigned: 18446744073709551615 read as int64_t would be -1
    // and slip through. 2147483647 is kept and 2147483648 skipped, while -2147483648 passes the
    // signed branch.
    if (v.is_number_unsigned()
            ? v.get<uint64_t>() <= INT_MAX
            : v.is_number_integer() && v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX) {
      values_[key] = static_cast<int>(v.get<int64_t>());
      continue;
    }
    // Listing a few is enough to find the culprit; a huge broken file must not flood the log.
    if (++skippedCount <= 5) skipped += (skipped.empty() ? "" : ", ") + quoted(key) + " (" + typeOf(v) + ")";
  }
  if (skippedCount == 0) return true;

  if (skippedCount > 5) skipped += " and " + std::to_string(skippedCount - 5) + " more";
  std::string line = "settings: " + path_ + " has values that are neither strings nor integers: " + skipped +
                     "; those keys are ignored, the others kept";
  // The copy comes first because write() replaces the file with the kept keys alone. text still
  // holds the original bytes as they were read.
  if (copyAside(path_, text, aside, err)) {
    line += ", the original is kept as " + aside;
    log(line);
    write();
  } else {
    saving_ = false;
    line += "; the original could not be copied aside (" + errnoText(err) + "), so changes will not be saved";
    log(line);
  }
  // False reports the skipped values; the kept keys are loaded all the same.
  return false;
}

bool Settings::hasKey(const std::string& key) const { return values_.count(key) != 0; }

int Settings::getInt(const std::string& key, int def) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

std::string Settings::getString(const std::string& key, const std::string& def) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return def;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

void Settings::setInt(const std::string& key, int value) {
  values_[key] = value;
  changed(key);
}

void Settings::setString(const std::string& key, const std::string& value) {
  values_[key] = value;
  changed(key);
}

void Settings::deleteKey(const std::string& key) {
  if (values_.erase(key) == 0) return;
  changed(key);
}

// Expects values_ to be updated already: the key is looked up again, and its absence is what marks
// a deletion. The event goes out even if write() fails, since the value in memory has changed.
void Settings::changed(const std::string& key) {
  write();
  json value;  // null: deleted
  if (const auto it = values_.find(key); it != values_.end())
    std::visit([&](const auto& v) { value = v; }, it->second);
  emitEvent("setting", {{"key", key}, {"value", std::move(value)}});
}

bool Settings::write() {
  if (path_.empty() || !saving_) return false;

  json doc = json::object();
  for (const auto& entry : values_) std::visit([&](const auto& x) { doc[entry.first] = x; }, entry.second);
  // Strings set from code are not checked for UTF-8; replacing bad bytes beats losing the file.
  const std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

  auto fail = [&](const std::string& what, int err) {
    log("settings: could not save " + path_ + ": " + what + " (" + errnoText(err) +
        "); the change is kept in memory only");
    return false;
  };

  // Empty for a bare file name, which needs no directory created; ec then stays clear.
  const fs::path dir = fs::path(path_).parent_path();
  std::error_code ec;
  if (!dir.empty()) fs::create_directories(dir, ec);
  if (ec) return fail("cannot create " + dir.string(), ec.value());

  // The temporary file sits beside the target because rename() cannot cross file systems.
  // mkstemp() replaces the X characters in tmp, so tmp afterwards holds the real name.
  std::string tmp = path_ + ".tmp-XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return fail("cannot create a temporary file", errno);
  FILE* f = ::fdopen(fd, "w");
  if (!f) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail("cannot open the temporary file", err);
  }
  // The data goes from the stdio buffer to the kernel and then to the disk before the rename.
  // Renaming earlier could leave an incomplete file under the final name after a crash.
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
            ::fsync(::fileno(f)) == 0;
  int err = ok ? 0 : errno;
  // fclose() also closes fd, even on failure, so no separate close follows. An earlier error is
  // kept in preference to this one.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail("cannot write the temporary file", err);
  }
  if (::rename(tmp.c_str(), path_.c_str()) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    return fail("cannot replace the file", err);
  }
  // The rename itself must reach the disk too, or a power cut could bring back the old file.
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place here, so failing to open the directory is not reported as a
  // failed save.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::string defaultSettingsPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty variable fails this test too, as its first character is the terminator.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/bimzel/settings.json";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.local/share/bimzel/settings.json";
  return "bimzel/settings.json";
}

}  // namespace bz

/*
 * Checks the JSON-backed settings store and the layered remote configuration against real files.
 * The fixture gives its tests a fresh temporary directory and swaps in an event sink that collects
 * log texts and setting changes. The tests then drive open, set, get and delete calls and compare
 * return values, file bytes, directory listings and captured events. Several of them damage the
 * file or directory between calls, so the order of statements inside a test matters. The default
 * path test needs neither fixture nor files, just environment variables.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/log.h"
#include "platform/remote_config.h"
#include "tests/test_support.h"

namespace bz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Yields an empty string when the file cannot be opened, so the racing reader below counts a
// briefly missing file as torn.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the caller opens it again.
void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Sorted because directory iteration order is unspecified, and callers compare the whole vector.
// Subdirectories are listed but not entered.
std::vector<std::string> listDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/bz-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ / "settings.json";
    setLogToStderr(false);
    // The sink captures this, so TearDown has to put the old one back before the fixture is
    // destroyed. The vectors have no lock; events must come from one thread at a time.
    oldSink_ = setEventSink([this](const std::string& event, json fields) {
      if (event == "log")
        logs_.push_back(fields["text"]);
      else if (event == "setting")
        settingEvents_.push_back(std::move(fields));
    });
  }
  void TearDown() override {
    setEventSink(oldSink_);
    setLogToStderr(true);
    std::error_code ec;
    // The read-only directory test removes write permission, and without it the entries inside
    // could not be deleted. The error_code overloads keep a cleanup failure from throwing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  fs::path dir_, file_;
  std::vector<std::string> logs_;
  std::vector<json> settingEvents_;
  EventSink oldSink_;
};

TEST_F(SettingsTest, ValuesSurviveReopenAndEveryChangeIsAnnounced) {
  const fs::path nested = dir_ / "a" / "b" / "settings.json";  // directories made on first write
  {
    // The inner scope destroys the first store, so the values checked afterwards must have come
    // from disk.
    Settings s;
    EXPECT_TRUE(s.open(nested.string()));
    EXPECT_FALSE(s.hasKey("volume"));
    s.setInt("volume", 7);
    s.setInt("volume", -3);
    s.setString("name", "Zoë \"the\" kid");
    s.setInt("gone", 1);
    s.deleteKey("gone");
    // Deleting an absent key is not a change: the expected events below hold no entry for it.
    s.deleteKey("never-there");
  }
  Settings s;
  EXPECT_TRUE(s.open(nested.string()));
  EXPECT_EQ(s.getInt("volume", 0), -3);
  EXPECT_EQ(s.getString("name", ""), "Zoë \"the\" kid");
  EXPECT_FALSE(s.hasKey("gone"));
  // A key holding the other type reads as the default.
  EXPECT_TRUE(s.hasKey("name"));
  EXPECT_EQ(s.getInt("name", 42), 42);
  EXPECT_EQ(s.getString("volume", "x"), "x");

  // Events are compared in call order. A deletion is announced with a null value, and reopening
  // the file announces nothing.
  const std::vector<json> expected = {{{"key", "volume"}, {"value", 7}},
                                      {{"key", "volume"}, {"value", -3}},
                                      {{"key", "name"}, {"value", "Zoë \"the\" kid"}},
                                      {{"key", "gone"}, {"value", 1}},
                                      {{"key", "gone"}, {"value", nullptr}}};
  EXPECT_EQ(settingEvents_, expected);
  EXPECT_TRUE(logs_.empty());
}

// A reader racing the writer must only ever see a complete file: an in-place rewrite
// (truncate, then write) shows up here as an empty or cut JSON text.
TEST_F(SettingsTest, FileOnDiskIsAlwaysOneCompleteVersion) {
  Settings s;
  s.open(file_.string());
  // Written before the reader starts, so that a complete file with this key exists from its first
  // read on.
  s.setString("story", "");
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      // With exceptions turned off, bad text gives a discarded value. A throw here would leave the
      // thread function and terminate the process.
      const json doc = json::parse(readFile(file_), nullptr, false);
      if (doc.is_discarded() || !doc.is_object() || !doc.contains("story")) torn++;
      reads++;
    }
  });
  std::string story;
  // The text grows by 17 bytes a round to 5100, so successive versions differ in length and a
  // partial write is easier to catch.
  for (int i = 0; i < 300; ++i) {
    story += "once upon a time ";
    s.setString("story", story);
    s.setInt("page", i);
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";

  EXPECT_EQ(listDir(dir_), std::vector<std::string>{"settings.json"}) << "no temporary file may be left";
  EXPECT_EQ(json::parse(readFile(file_)), (json{{"story", story}, {"page", 299}}));
}

TEST_F(SettingsTest, BadFileIsSetAsideAndUsableKeysAreKept) {
  struct Case {
    const char* what;
    std::string bytes;
    json kept;  // what the store holds afterwards
  };
  // The binary case passes its length, 7, because the leading zero byte would otherwise end the
  // string at once. In the last case 3000000000 and -3000000000 lie outside the range of a 32-bit
  // int, so they are not among the kept keys.
  const Case cases[] = {
      {"truncated JSON", R"({"volume": 3, "name": )", json::object()},
      {"empty file", "", json::object()},
      {"array at top level", "[1, 2, 3]", json::object()},
      {"string at top level", R"("volume")", json::object()},
      {"binary junk", std::string("\x00\xff\x7f{\x01\"\x9c", 7), json::object()},
      {"ill-formed UTF-8", "{\"name\": \"\xc3\x28\"}", json::object()},
      {"number too large for a double", R"({"volume": 3, "speed": 9E999})", json::object()},
      {"values of other types",
       R"({"volume": 3, "speed": 1.5, "muted": true, "name": "Ada", "none": null,
           "list": [1], "obj": {"a": 1}, "big": 3000000000, "small": -3000000000})",
       {{"volume", 3}, {"name", "Ada"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each case makes the set-aside name start again at .corrupt-1.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    logs_.clear();
    writeFile(file_, c.bytes);

    Settings s;
    // The result is false even when some keys were kept, as in the last case.
    EXPECT_FALSE(s.open(file_.string()));
    // The fallback 9 differs from the stored 3: the last case must give 3, while the oversized
    // number case must give 9, because there the whole document is dropped.
    EXPECT_EQ(s.getInt("volume", 9), c.kept.value("volume", 9));
    EXPECT_EQ(s.getString("name", "def"), c.kept.value("name", "def"));
    EXPECT_FALSE(s.hasKey("speed"));
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find(file_.string()), std::string::npos) << logs_[0];

    const fs::path aside = file_.string() + ".corrupt-1";
    EXPECT_EQ(readFile(aside), c.bytes) << "the bad file must be kept as it was";

    // What is in place reopens cleanly with the kept keys, without another complaint.
    logs_.clear();
    // No set call has been made, so any kept keys must have been on disk already when the first
    // open() returned.
    Settings again;
    EXPECT_TRUE(again.open(file_.string()));
    EXPECT_TRUE(logs_.empty());
    EXPECT_EQ(again.getInt("volume", 9), c.kept.value("volume", 9));
    EXPECT_EQ(again.getString("name", "def"), c.kept.value("name", "def"));
  }
}

// With .corrupt-1 taken, "second" goes to .corrupt-2. The same store then writes a good file,
// which is overwritten with "third", and reopening moves that to .corrupt-3.
TEST_F(SettingsTest, EarlierSetAsideFilesAreNeverReplaced) {
  writeFile(file_.string() + ".corrupt-1", "first");
  writeFile(file_, "second");
  Settings s;
  s.open(file_.string());
  s.setInt("volume", 1);
  writeFile(file_, "third");
  s.open(file_.string());

  EXPECT_EQ(readFile(file_.string() + ".corrupt-1"), "first");
  EXPECT_EQ(readFile(file_.string() + ".corrupt-2"), "second");
  EXPECT_EQ(readFile(file_.string() + ".corrupt-3"), "third");
}

TEST_F(SettingsTest, FailedWriteKeepsTheValueInMemory) {
  struct Case {
    const char* what;
    fs::path path;
    // Runs after open() so that opening sees a merely absent file and succeeds. A regular file
    // then stands where a directory is needed, or a non-empty directory where the file should go.
    std::function<void()> breakIt;  // after open(), before the write
  };
  const Case cases[] = {
      {"directory cannot be made", dir_ / "blocker" / "settings.json",
       [&] { writeFile(dir_ / "blocker", "a file"); }},
      {"file cannot be replaced", file_, [&] { fs::create_directories(file_ / "child"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    logs_.clear();

    Settings s;
    EXPECT_TRUE(s.open(c.path.string()));
    c.breakIt();
    // Taken after the breakage, so the later comparison shows just what the failed write left.
    const auto entries = listDir(dir_);
    s.setInt("volume", 5);
    EXPECT_EQ(s.getInt("volume", 0), 5);
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find(c.path.string()), std::string::npos) << logs_[0];
    EXPECT_EQ(listDir(dir_), entries) << "a failed write must leave nothing behind";
  }
}

TEST_F(SettingsTest, ReadOnlyDirectoryKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  Settings s;
  s.open(file_.string());
  s.setInt("volume", 1);
  // Replaces the whole mode: entries can still be read, but none can be created, renamed or
  // removed.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  s.setInt("volume", 2);
  EXPECT_EQ(s.getInt("volume", 0), 2);
  EXPECT_EQ(logs_.size(), 1u);
  // Memory holds 2 while the disk still holds 1, so the failed save must not have touched the old
  // file.
  EXPECT_EQ(json::parse(readFile(file_)), (json{{"volume", 1}}));
}

// A directory (or /dev/null) given as the path is not ours to move or replace.
TEST_F(SettingsTest, PathThatIsNotAFileIsLeftAlone) {
  fs::create_directory(file_);
  Settings s;
  EXPECT_FALSE(s.open(file_.string()));
  s.setInt("volume", 4);
  EXPECT_EQ(s.getInt("volume", 0), 4);
  // One message covers both calls: the set after the refused open() adds no second complaint.
  EXPECT_EQ(logs_.size(), 1u);
  EXPECT_EQ(listDir(dir_), std::vector<std::string>{"settings.json"});
  EXPECT_TRUE(fs::is_directory(file_));
}

// An empty variable counts the same as an unset one. The fallbacks differ by kind, .local/share
// for settings and .config for the remote file.
TEST(DefaultPaths, FollowXdgThenHome) {
  struct Case {
    const char* xdg;
    std::string settings, remote;
  };
  const Case cases[] = {
      {"/xdg", "/xdg/bimzel/settings.json", "/xdg/bimzel/remote.json"},
      {nullptr, "/home/kid/.local/share/bimzel/settings.json", "/home/kid/.config/bimzel/remote.json"},
      {"", "/home/kid/.local/share/bimzel/settings.json", "/home/kid/.config/bimzel/remote.json"},
  };
  test::ScopedEnv home("HOME", "/home/kid");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    test::ScopedEnv data("XDG_DATA_HOME", c.xdg), config("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(defaultSettingsPath(), c.settings);
    EXPECT_EQ(defaultRemoteConfigPath(), c.remote);
  }
}

// Numbers are readable as text, 0.5 giving "0.5", while the boolean falls back to the default and
// is named in the single log message. Neither makes load() fail.
TEST_F(SettingsTest, RemoteConfigLayersOverrideOverFileOverDefault) {
  writeFile(file_, R"({"theme": "night", "rounds": 3, "speed": 0.5, "flag": true, "shadowed": "file"})");
  RemoteConfig rc;
  EXPECT_TRUE(rc.load(file_.string()));
  rc.setOverride("shadowed", "cli");
  rc.setOverride("extra", "cli");

  EXPECT_EQ(rc.getString("theme", "day"), "night");
  EXPECT_EQ(rc.getString("rounds", ""), "3");
  EXPECT_EQ(rc.getString("speed", ""), "0.5");
  EXPECT_EQ(rc.getString("shadowed", ""), "cli");
  EXPECT_EQ(rc.getString("extra", ""), "cli");
  EXPECT_EQ(rc.getString("missing", "def"), "def");
  EXPECT_EQ(rc.getString("flag", "def"), "def");
  ASSERT_EQ(logs_.size(), 1u);
  EXPECT_NE(logs_[0].find("flag"), std::string::npos) << logs_[0];
}

TEST_F(SettingsTest, RemoteConfigIgnoresMalformedAndMissingFiles) {
  RemoteConfig rc;
  // An absent file is a normal state: load() succeeds and logs nothing.
  EXPECT_TRUE(rc.load((dir_ / "absent.json").string()));
  EXPECT_TRUE(logs_.empty());

  // The closing brace is missing, so nothing is taken from the file, not even the complete theme
  // entry. The override set before the failed load survives it.
  writeFile(file_, R"({"theme": "night")");
  rc.setOverride("rounds", "2");
  EXPECT_FALSE(rc.load(file_.string()));
  ASSERT_EQ(logs_.size(), 1u);
  EXPECT_NE(logs_[0].find(file_.string()), std::string::npos) << logs_[0];
  EXPECT_EQ(rc.getString("theme", "day"), "day");
  EXPECT_EQ(rc.getString("rounds", ""), "2");
}

}  // namespace
}  // namespace bz

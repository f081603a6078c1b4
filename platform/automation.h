// The headless runner: options, the script language and the event stream of
// `bimzel --headless` (the contract is docs/automation.md).
//
// Other modules extend it: a command (`tap`, `screenshot`, `autoplay` ...) or an object
// property (`sprite`, `text` ...) registers itself by name, next to the code it drives.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace bz {

class Engine;
class GameObject;

struct RunOptions {
  bool headless = false;
  uint64_t seed = 1;
  int fps = 60;
  int screenW = 1920, screenH = 1080;
  std::optional<std::string> set;  // remote value "Exp_Nmbr"
  std::string settingsFile;        // "" = a new temporary file (headless) / the user's (window)
  std::string scene;
  std::string sceneFile;
  double seconds = 30;
  bool autoplay = false;
  bool quiet = false;
  bool analyticsFail = false;
  std::string analyticsFile;
  std::string contentDir;
  bool fullscreen = false;
  std::string script;  // path, "-" for stdin, "" for none
};

// Parses the command line. Returns "" or the message for a bad option; sets help when asked.
std::string parseOptions(int argc, char** argv, RunOptions& out, bool& help);
const char* usageText();

struct ScriptLine {
  int number = 0;
  std::string text;
  std::string command;
  std::vector<std::string> args;  // as written, quotes kept (unquote() takes them off)
  std::string rest;               // everything after the command (open, openfile)
};

class Runner;

struct CommandInfo {
  int minArgs = 0;
  int maxArgs = 99;
  // Runs the command; returns "" or an error message (the run stops with status 2).
  std::function<std::string(Runner&, const ScriptLine&)> run;
};

void registerCommand(const std::string& name, CommandInfo info);
// A property of `print` / `expect`: returns nullopt when the object does not have it.
void registerProperty(const std::string& name, std::function<std::optional<nlohmann::json>(GameObject&)> get);

class Runner {
 public:
  Runner(Engine& engine, const RunOptions& options);
  Engine& engine() { return engine_; }
  const RunOptions& options() const { return options_; }

  // Advances whole frames.
  void frames(int64_t n);
  void seconds(double s);
  // Runs a whole script; returns the exit status.
  int runScript(const std::vector<ScriptLine>& lines);
  // One property of an object path, or nullopt (unknown property / no object).
  std::optional<nlohmann::json> property(const std::string& path, const std::string& prop,
                                         std::string* error);
  void failExpect() { expectFailed_ = true; }
  // Called after each frame by commands that need to watch (autoplay).
  int exitStatus() const;
  nlohmann::json allProperties(GameObject& o);

 private:
  std::string execute(const ScriptLine& line);
  Engine& engine_;
  RunOptions options_;
  bool expectFailed_ = false;
};

// For commands reading their arguments: a whole argument as a finite number; an argument
// without its surrounding double quotes (when it has them); a number rounded to 1e-6 for
// printing, so times carry no float noise (0.1 + 0.2 ...).
bool parseDouble(const std::string& s, double& v);
std::string unquote(const std::string& arg);
double roundTime(double t);

// Parses a script; on a syntax error returns false with the message (line number included).
bool parseScript(const std::string& text, std::vector<ScriptLine>& out, std::string& error);

// Prints an event line as the headless output does (used by the sink).
std::string formatEvent(int64_t frame, double t, const std::string& event, const nlohmann::json& fields);

// The whole headless run: sets up the engine from options and runs the script or the
// start scene. Returns the process exit status.
int runHeadless(const RunOptions& options);

}  // namespace bz

/*
 * Runs the engine without a window, driven by command-line options and a script, and prints events
 * as JSON lines. Commands and object properties live in two registries filled by static objects
 * before main. The options are read first, then the whole script is parsed and checked against the
 * command registry, and only then is an engine created and a Runner set to execute the lines in
 * order. Commands step the engine by frames, read objects through the property lookup and report
 * through the event sink, which exists only while the engine does. The exit status is 0 for
 * success, 1 for a failed expectation or crash, and 2 for a script or scene that could not be run.
 */
#include "platform/automation.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "platform/app_services.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/scene_file.h"

namespace bz {
using json = nlohmann::json;

namespace {
// A static inside a function is created on the first call, so constructors of global objects in
// other source files can register before this file's own globals are set up.
std::map<std::string, CommandInfo>& commands() {
  static std::map<std::string, CommandInfo> c;
  return c;
}
// Kept in registration order. The getter returns nothing when the property does not apply to the
// object it is given.
std::vector<std::pair<std::string, std::function<std::optional<json>(GameObject&)>>>& properties() {
  static std::vector<std::pair<std::string, std::function<std::optional<json>(GameObject&)>>> p;
  return p;
}

// The whole text has to be a number: "12" passes, while "12x" and "" fail because the end pointer
// must reach the closing zero of a non-empty string.
bool parseInt(const std::string& s, long long& v) {
  char* end = nullptr;
  v = std::strtoll(s.c_str(), &end, 10);
  return !s.empty() && end && *end == 0;
}
// WIDTHxHEIGHT in pixels, each from 16 to 16384.
bool parseScreenSize(const std::string& s, int& w, int& h) {
  // The separator is read as any character and then compared, so "800,600" is refused although all
  // three parts were read.
  char x = 0;
  return std::sscanf(s.c_str(), "%d%c%d", &w, &x, &h) == 3 && x == 'x' && w >= 16 && h >= 16 && w <= 16384 &&
         h <= 16384;
}
}  // namespace

// Like parseInt(), this takes the whole text or nothing. The isfinite test also turns away "inf",
// "nan" and values too large for a double, which strtod accepts or turns into infinity.
bool parseDouble(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == 0 && std::isfinite(v);
}

// Removes one pair of outer quotes and leaves backslashes inside as they are. The size test stops
// a single quote character from counting as both ends.
std::string unquote(const std::string& a) {
  if (a.size() >= 2 && a.front() == '"' && a.back() == '"') return a.substr(1, a.size() - 2);
  return a;
}

// Rounds to a millionth of a second, so 0.016666666 is printed as 0.016667 and small binary
// rounding noise stays out of the output.
double roundTime(double t) { return std::round(t * 1e6) / 1e6; }

// Registering a name again replaces the earlier command.
void registerCommand(const std::string& name, CommandInfo info) { commands()[name] = std::move(info); }

void registerProperty(const std::string& name, std::function<std::optional<json>(GameObject&)> get) {
  properties().push_back({name, std::move(get)});
}

// The defaults in brackets are plain text, so a default changed in the options has to be changed
// here as well.
const char* usageText() {
  return "usage: bimzel [--fullscreen]                 play in a window\n"
         "       (F11 toggles full screen; hold Escape for 3 s to quit, or close the window)\n"
         "       bimzel --headless [OPTIONS] [SCRIPT]  run without a window (SCRIPT: file or -)\n"
         "options:\n"
         "  --seed N           seed of the random source (1)\n"
         "  --fps N            frames per simulated second (60)\n"
         "  --screen WxH       simulated screen in pixels (1920x1080)\n"
         "  --set VALUE        remote value Exp_Nmbr (scene set; default \"1\")\n"
         "  --settings FILE    stored-settings file\n"
         "  --scene NAME       open this catalogue scene at start\n"
         "  --scene-file PATH  open a scene file at start\n"
         "  --seconds S        with no SCRIPT, how long to run (30)\n"
         "  --autoplay         with no SCRIPT, play every game from the selection screen\n"
         "  --quiet            print only print, expect and error lines\n"
         "  --analytics-fail   make the analytics check fail\n"
         "  --analytics-file F append analytics events to F (JSON lines)\n"
         "  --content DIR      content directory (default: next to the binary)\n"
         "  --help             this text\n";
}

// Returns an empty string on success, otherwise the message for the first argument that fails;
// options read before it have already been stored in o. An option given twice keeps its last
// value.
std::string parseOptions(int argc, char** argv, RunOptions& o, bool& help) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument whatever it looks like and moves i past it. In "--seed -1" the "-1"
    // is therefore read as the seed and refused by the range test, not reported as an unknown
    // option.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    long long n;
    double d;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--analytics-fail") {
      o.analyticsFail = true;
    } else if (a == "--seed") {
      if (!value(v) || !parseInt(v, n) || n < 0) return "--seed needs a whole number, e.g. --seed 7";
      o.seed = uint64_t(n);
    } else if (a == "--fps") {
      if (!value(v) || !parseInt(v, n) || n < 1 || n > 1000) return "--fps needs a number from 1 to 1000";
      o.fps = int(n);
    } else if (a == "--screen") {
      int w = 0, h = 0;
      if (!value(v) || !parseScreenSize(v, w, h))
        return "--screen needs WIDTHxHEIGHT in pixels, e.g. --screen 1920x1080";
      o.screenW = w;
      o.screenH = h;
    } else if (a == "--set") {
      if (!value(v)) return "--set needs a value, e.g. --set 2";
      o.set = v;
    } else if (a == "--settings") {
      if (!value(o.settingsFile)) return "--settings needs a file";
    } else if (a == "--scene") {
      if (!value(o.scene)) return "--scene needs a scene name";
    } else if (a == "--scene-file") {
      if (!value(o.sceneFile)) return "--scene-file needs a path";
    } else if (a == "--seconds") {
      if (!value(v) || !parseDouble(v, d) || d < 0) return "--seconds needs a number of seconds";
      o.seconds = d;
    } else if (a == "--analytics-file") {
      if (!value(o.analyticsFile)) return "--analytics-file needs a path";
    } else if (a == "--content") {
      if (!value(o.contentDir)) return "--content needs a directory";
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      // A lone "-" is let through to the script branch, where it means standard input.
      return "unknown option " + a + " (see --help)";
    } else {
      if (!o.script.empty()) return "only one SCRIPT may be given (got " + o.script + " and " + a + ")";
      o.script = a;
    }
  }
  // Tested after the loop because --headless may come after the script on the command line.
  if (!o.headless && !o.script.empty()) return "a SCRIPT needs --headless";
  return {};
}

// --- script ------------------------------------------------------------------------

bool parseScript(const std::string& text, std::vector<ScriptLine>& out, std::string& error) {
  // The whole script is checked before any of it runs, so a misspelt command near the end is
  // reported at once and not after minutes of simulation. On failure error names the line, and out
  // still holds the lines accepted before it.
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Blank lines and comments are counted too, so the numbers in messages match those in a text
    // editor.
    ++number;
    // getline splits at the line feed only, which leaves a carriage return on lines from files
    // with Windows line endings.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    size_t b = raw.find_first_not_of(" \t");
    // A # starts a comment only as the first character after the indentation; further along it
    // belongs to the arguments.
    if (b == std::string::npos || raw[b] == '#') continue;
    ScriptLine l;
    l.number = number;
    l.text = raw.substr(b);
    size_t e = l.text.find_first_of(" \t");
    l.command = l.text.substr(0, e);
    if (e != std::string::npos) {
      size_t r = l.text.find_first_not_of(" \t", e);
      // rest keeps the arguments as written, inner spaces included, because some commands take all
      // of it as one name or path.
      if (r != std::string::npos) l.rest = l.text.substr(r);
      while (!l.rest.empty() && (l.rest.back() == ' ' || l.rest.back() == '\t')) l.rest.pop_back();
    }
    // Arguments: whitespace-separated, "double quoted" values may hold spaces, and a
    // bracketed JSON value ([0, 0, 1]) is one argument.
    const std::string& s = l.rest;
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
      if (i >= s.size()) break;
      std::string arg;
      if (s[i] == '"') {
        size_t j = i + 1;
        while (j < s.size() && s[j] != '"') {
          // A backslash takes the next character with it, so an escaped quote does not end the
          // value.
          if (s[j] == '\\' && j + 1 < s.size()) ++j;
          arg += s[j++];
        }
        if (j >= s.size()) {
          error = "script line " + std::to_string(number) + ": unclosed quote";
          return false;
        }
        // Keep the quotes for values compared as JSON (expect "train").
        arg = s.substr(i, j - i + 1);
        // Reading goes on right after the closing quote, so text that touches it becomes a
        // separate argument: "a"b gives two.
        i = j + 1;
      } else if (s[i] == '[') {
        // The depth finds the bracket that closes the first one. For [[0, 1], 2] it goes 1, 2, 1,
        // 0, and the argument ends at the last bracket, spaces included.
        int depth = 0;
        size_t j = i;
        for (; j < s.size(); ++j) {
          if (s[j] == '[') ++depth;
          if (s[j] == ']' && --depth == 0) break;
        }
        if (j >= s.size()) {
          error = "script line " + std::to_string(number) + ": unclosed [";
          return false;
        }
        arg = s.substr(i, j - i + 1);
        i = j + 1;
      } else {
        size_t j = s.find_first_of(" \t", i);
        arg = s.substr(i, j == std::string::npos ? std::string::npos : j - i);
        i = j == std::string::npos ? s.size() : j;
      }
      l.args.push_back(arg);
    }
    auto it = commands().find(l.command);
    if (it == commands().end()) {
      error = "script line " + std::to_string(number) + ": unknown command \"" + l.command + "\"";
      return false;
    }
    // Both limits are inclusive, and a quoted or bracketed value counts as one argument.
    int n = int(l.args.size());
    if (n < it->second.minArgs || n > it->second.maxArgs) {
      error = "script line " + std::to_string(number) + ": \"" + l.command + "\" takes " +
              (it->second.minArgs == it->second.maxArgs
                   ? std::to_string(it->second.minArgs)
                   : std::to_string(it->second.minArgs) + " to " + std::to_string(it->second.maxArgs)) +
              " arguments, got " + std::to_string(n);
      return false;
    }
    out.push_back(std::move(l));
  }
  return true;
}

// The line is put together by hand so that frame, t and event come first; a json object would sort
// its keys by name. An error before the engine starts looks like
// {"frame":0,"t":0.0,"event":"error","text":"..."}. The frame count is below zero until the first
// frame has run, and is then printed as 0.
std::string formatEvent(int64_t frame, double t, const std::string& event, const json& fields) {
  std::string s = "{\"frame\":" + std::to_string(frame < 0 ? 0 : frame) +
                  ",\"t\":" + json(roundTime(t)).dump() + ",\"event\":" + json(event).dump();
  // The replace handler substitutes bytes that are not valid UTF-8, where a plain dump() would
  // throw in the middle of a run.
  if (fields.is_object())
    for (auto& [k, v] : fields.items())
      s += "," + json(k).dump() + ":" + v.dump(-1, ' ', false, json::error_handler_t::replace);
  s += "}";
  return s;
}

// --- runner ------------------------------------------------------------------------

Runner::Runner(Engine& engine, const RunOptions& options) : engine_(engine), options_(options) {}

void Runner::frames(int64_t n) {
  for (int64_t i = 0; i < n; ++i) engine_.frame();
}

void Runner::seconds(double s) {
  double dt = engine_.deltaTime();
  // Rounds up, so at least s seconds pass: with dt at 1/60, 0.51 s is 30.6 frames and runs 31. The
  // small subtraction keeps a quotient such as 30.000000000000004 at 30 when it would otherwise
  // become 31.
  int64_t n = int64_t(std::ceil(s / dt - 1e-9));
  // Frame 0 happens at t = 0: before it has run, reaching t = s takes one frame more.
  if (engine_.frameCount() < 0 && n > 0) ++n;
  frames(std::max<int64_t>(0, n));
}

// A scene error outranks failed expectations and crashes, so 2 is returned even when both
// happened.
int Runner::exitStatus() const {
  if (engine_.hadSceneError()) return 2;
  if (expectFailed_ || engine_.hadCrash()) return 1;
  return 0;
}

namespace {
// The object's own properties, which a print without names shows ("name" and "tag" are only
// printed when asked for).
struct BasicProperty {
  const char* name;
  json (*get)(GameObject&);
};
// property() looks through this table before the registered properties, so a name added here hides
// a registered one of the same name there. The lambdas capture nothing, which lets them be stored
// as plain function pointers.
const BasicProperty kBasicProperties[] = {
    {"active", [](GameObject& o) { return json(o.activeSelf()); }},
    {"activeInHierarchy", [](GameObject& o) { return json(o.activeInHierarchy()); }},
    {"x", [](GameObject& o) { return json(o.position().x); }},
    {"y", [](GameObject& o) { return json(o.position().y); }},
    {"z", [](GameObject& o) { return json(o.position().z); }},
    {"lx", [](GameObject& o) { return json(o.localPosition().x); }},
    {"ly", [](GameObject& o) { return json(o.localPosition().y); }},
    {"lz", [](GameObject& o) { return json(o.localPosition().z); }},
    {"sx", [](GameObject& o) { return json(o.localScale().x); }},
    {"sy", [](GameObject& o) { return json(o.localScale().y); }},
    {"sz", [](GameObject& o) { return json(o.localScale().z); }},
    {"rot", [](GameObject& o) { return json(o.rotation()); }},
    {"children", [](GameObject& o) { return json(o.childCount()); }},
    {"parent", [](GameObject& o) { return o.parent() ? json(o.parent()->name()) : json(nullptr); }},
};
}  // namespace

json Runner::allProperties(GameObject& o) {
  json j = json::object();
  for (const BasicProperty& b : kBasicProperties) j[b.name] = b.get(o);
  // An empty result leaves the name out, so "playing" is listed only for objects that have an
  // AudioSource.
  for (auto& [name, get] : properties())
    if (auto v = get(o)) j[name] = *v;
  for (auto& b : o.behaviours()) {
    std::string cls = b->className();
    if (j.contains(cls + ".enabled")) continue;  // first behaviour of a class counts
    j[cls + ".enabled"] = b->enabled();
    // Goes up from the behaviour's own class through its parents. Inherited fields are printed
    // under the behaviour's own class name, not under the parent that declares them.
    for (const ClassInfo* c = b->classInfo(); c; c = c->parent)
      for (auto& f : c->fields) j[cls + "." + f.name] = f.read(b.get());
  }
  return j;
}

// Names are tried in a fixed order: "Class::field" for a static field, "exists", the basic table,
// "name" and "tag", registered properties, and last "Class.field" on one of the object's
// behaviours. A static field needs no object, so path is not looked up for it. When nothing is
// returned, error says why; it is written without a test and must not be null.
std::optional<json> Runner::property(const std::string& path, const std::string& prop, std::string* error) {
  auto dc = prop.find("::");
  if (dc != std::string::npos) {
    const ClassInfo* cls = findClass(prop.substr(0, dc));
    if (!cls) {
      *error = "no class " + prop.substr(0, dc);
      return std::nullopt;
    }
    const FieldInfo* f = cls->staticField(prop.substr(dc + 2));
    if (!f) {
      *error = "class " + cls->name + " has no static field " + prop.substr(dc + 2);
      return std::nullopt;
    }
    return f->read(nullptr);
  }
  GameObject* o = engine_.findPath(path);
  // Answered before the check for a missing object, so that a script can expect false here and not
  // get an error.
  if (prop == "exists") return json(o != nullptr);
  if (!o) {
    *error = "no object at " + path;
    return std::nullopt;
  }
  for (const BasicProperty& b : kBasicProperties)
    if (prop == b.name) return b.get(*o);
  if (prop == "name") return json(o->name());
  if (prop == "tag") return json(o->tag());
  for (auto& [name, get] : properties())
    if (name == prop) {
      if (auto v = get(*o)) return v;
      *error = path + " has no " + prop;
      return std::nullopt;
    }
  // Splits at the first dot: "AudioSource.volume" gives the class AudioSource and the field
  // volume.
  auto dot = prop.find('.');
  if (dot != std::string::npos) {
    std::string cls = prop.substr(0, dot), field = prop.substr(dot + 1);
    Behaviour* b = o->getBehaviour(cls);
    if (!b) {
      *error = path + " has no behaviour " + cls;
      return std::nullopt;
    }
    if (field == "enabled") return json(b->enabled());
    const FieldInfo* f = b->classInfo()->field(field);
    if (!f) {
      *error = cls + " has no field " + field;
      return std::nullopt;
    }
    return f->read(b);
  }
  *error = "unknown property " + prop;
  return std::nullopt;
}

// Numbers match within 0.01, so 2.995 passes for 3, and whole and fractional numbers compare
// alike. The extra 1e-9 lets a difference of 0.01 pass when binary rounding makes it slightly
// larger, as with 1.01 and 1. Arrays need equal lengths and are compared element by element under
// the same rule; other values must be equal.
static bool sameValue(const json& got, const json& want) {
  if (got.is_number() && want.is_number())
    return std::fabs(got.get<double>() - want.get<double>()) <= 0.01 + 1e-9;
  if (got.is_array() && want.is_array()) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
      if (!sameValue(got[i], want[i])) return false;
    return true;
  }
  return got == want;
}

// The command has to be one that parseScript() found, since operator[] adds an entry for an
// unknown name and does not report it.
std::string Runner::execute(const ScriptLine& l) { return commands()[l.command].run(*this, l); }

// A command that returns a message ends the run with status 2. A failed expect returns no message,
// so the lines after it still run and the failure shows up in the final status.
int Runner::runScript(const std::vector<ScriptLine>& lines) {
  for (auto& l : lines) {
    std::string err = execute(l);
    if (!err.empty()) {
      emitEvent("error", {{"text", "script line " + std::to_string(l.number) + ": " + err}});
      return 2;
    }
    // Checked after each command because a scene can also fail to load during the frames a command
    // runs, without the command itself returning an error.
    if (engine_.hadSceneError()) return 2;
  }
  return exitStatus();
}

// --- the core commands ---------------------------------------------------------------

namespace {
struct CoreCommands {
  CoreCommands() {
    // The two numbers are the fewest and most arguments parseScript() accepts. A scene name with
    // spaces counts as several arguments, hence the high limit, and the command uses rest to get
    // the name whole.
    registerCommand("open", {1, 99, [](Runner& r, const ScriptLine& l) -> std::string {
                               std::string err = r.engine().loadSceneNow(l.rest);
                               return err.empty() ? "" : "scene \"" + l.rest + "\" not loaded: " + err;
                             }});
    registerCommand("openfile", {1, 99, [](Runner& r, const ScriptLine& l) -> std::string {
                                   std::string path = unquote(l.rest);
                                   std::string err = r.engine().loadSceneFileNow(path);
                                   return err.empty() ? "" : "scene file not loaded: " + err;
                                 }});
    registerCommand("wait", {1, 1, [](Runner& r, const ScriptLine& l) -> std::string {
                               double s;
                               if (!parseDouble(l.args[0], s) || s < 0) return "wait needs seconds";
                               r.seconds(s);
                               return "";
                             }});
    registerCommand("frames", {1, 1, [](Runner& r, const ScriptLine& l) -> std::string {
                                 long long n;
                                 if (!parseInt(l.args[0], n) || n < 0) return "frames needs a count";
                                 r.frames(n);
                                 return "";
                               }});
    registerCommand("screen", {1, 1, [](Runner& r, const ScriptLine& l) -> std::string {
                                 int w = 0, h = 0;
                                 if (!parseScreenSize(l.args[0], w, h))
                                   return "screen needs WIDTHxHEIGHT in pixels, e.g. screen 1024x768";
                                 r.engine().setScreenSize(w, h);
                                 return "";
                               }});
    registerCommand("setting", {2, 2, [](Runner&, const ScriptLine& l) -> std::string {
                                  long long n;
                                  if (!parseInt(l.args[1], n))
                                    return "setting takes KEY and an integer VALUE";
                                  settings().setInt(unquote(l.args[0]), int(n));
                                  return "";
                                }});
    registerCommand("print", {1, 99, [](Runner& r, const ScriptLine& l) -> std::string {
                                std::string path = unquote(l.args[0]);
                                json fields = {{"path", path}};
                                GameObject* o = r.engine().findPath(path);
                                // True when there is at least one name and each of them is a
                                // static "Class::field". Such a print works without an object at
                                // the path.
                                bool staticOnly = l.args.size() > 1;
                                for (size_t i = 1; i < l.args.size(); ++i)
                                  if (l.args[i].find("::") == std::string::npos) staticOnly = false;
                                if (!o && !staticOnly) {
                                  // Nothing but the path and found is printed for a missing
                                  // object, and the script goes on.
                                  fields["found"] = false;
                                } else {
                                  fields["found"] = o != nullptr;
                                  std::vector<std::string> props(l.args.begin() + 1, l.args.end());
                                  // The object exists here: a print with no names is not
                                  // staticOnly, so a missing object has already taken the branch
                                  // above.
                                  if (props.empty()) {
                                    json all = r.allProperties(*o);
                                    for (auto& [k, v] : all.items()) fields[k] = v;
                                  }
                                  for (auto& p : props) {
                                    std::string err;
                                    auto v = r.property(path, p, &err);
                                    // A property that cannot be read is printed as null, and its
                                    // error text is dropped.
                                    fields[p] = v ? *v : json(nullptr);
                                  }
                                }
                                emitEvent("print", fields);
                                return "";
                              }});
    registerCommand(
        "expect", {3, 3, [](Runner& r, const ScriptLine& l) -> std::string {
                     std::string path = unquote(l.args[0]);
                     json want;
                     try {
                       // The argument still has its quotes from parseScript(), so "train" parses
                       // as a JSON string, while a bare train is refused with the message below.
                       want = json::parse(l.args[2]);
                     } catch (...) {
                       return "expect VALUE must be written like a printed value (true, 3, \"text\", "
                              "null, [0, 0, 1]), got " +
                              l.args[2];
                     }
                     std::string err;
                     auto got = r.property(path, l.args[1], &err);
                     // A property that cannot be read fails the expectation even when null was
                     // wanted; the event then carries the reason in "error".
                     bool ok = got && sameValue(*got, want);
                     json fields = {
                         {"line", l.number}, {"ok", ok}, {"got", got ? *got : json(nullptr)}, {"want", want}};
                     if (!got) fields["error"] = err;
                     fields["path"] = path;
                     fields["property"] = l.args[1];
                     // Only marks the run as failed, which makes exitStatus() return 1 at the end.
                     if (!ok) r.failExpect();
                     emitEvent("expect", fields);
                     return "";
                   }});
  }
} g_coreCommands;
}  // namespace

}  // namespace bz

namespace bz {

int runHeadless(const RunOptions& o) {
  setLogToStderr(false);
  EngineConfig cfg;
  cfg.headless = true;
  cfg.fps = o.fps;
  cfg.screenWidth = o.screenW;
  cfg.screenHeight = o.screenH;
  cfg.seed = o.seed;
  cfg.contentDir = o.contentDir;
  cfg.deterministicLoads = true;
  // Seeded before the engine is created and the first scene loads, so code that draws numbers
  // during loading gets the same ones for the same seed.
  rng().seed(o.seed);

  std::vector<ScriptLine> lines;
  std::string scriptError;
  std::string scriptText;
  if (!o.script.empty()) {
    if (o.script == "-") {
      std::stringstream ss;
      // Reads standard input to its end before anything runs, since the script is checked as a
      // whole.
      ss << std::cin.rdbuf();
      scriptText = ss.str();
    } else {
      std::string unread;
      scriptText = readTextFile(o.script, &unread);
      if (!unread.empty()) {
        // The event sink is not set up yet, so errors up to this point are written straight to the
        // output with frame 0 and time 0.
        std::cout << formatEvent(0, 0, "error", {{"text", "cannot read script " + o.script}}) << std::endl;
        return 2;
      }
    }
    if (!parseScript(scriptText, lines, scriptError)) {
      std::cout << formatEvent(0, 0, "error", {{"text", scriptError}}) << std::endl;
      return 2;
    }
  }

  int status = 0;
  {
    Engine engine(cfg);
    bool quiet = o.quiet;
    // The sink holds a reference to the engine for the frame and time of each line, so it has to
    // be removed before the engine's scope ends.
    setEventSink([&engine, quiet](const std::string& ev, json f) {
      if (quiet && ev != "print" && ev != "expect" && ev != "error") return;
      // Quiet runs also drop expectations that passed; an event without "ok" counts as failed and
      // is printed.
      if (quiet && ev == "expect" && f.value("ok", false)) return;
      std::cout << formatEvent(engine.frameCount(), engine.time(), ev, f) << '\n';
    });
    setupServices(engine, o);
    Runner runner(engine, o);

    std::string err;
    if (!o.sceneFile.empty()) {
      // A scene file takes precedence over a scene name, and the catalogue's start scene is used
      // when neither is given.
      err = engine.loadSceneFileNow(o.sceneFile);
    } else {
      std::string name = o.scene.empty() ? engine.catalogue().startScene() : o.scene;
      err = engine.loadSceneNow(name);
      if (!err.empty()) err = "scene \"" + name + "\" not loaded: " + err;
    }
    if (!err.empty()) {
      emitEvent("error", {{"text", err}});
      status = 2;
    } else if (!o.script.empty()) {
      status = runner.runScript(lines);
    } else if (o.autoplay && commands().count("autoplay-all")) {
      // This command is not one of the core commands. If nothing registered it, the run falls
      // through to the plain timed run below.
      ScriptLine l;
      l.command = "autoplay-all";
      // Called directly, without parseScript(), so the argument count is not checked and the
      // command gets no arguments.
      std::string e = commands()["autoplay-all"].run(runner, l);
      if (!e.empty()) {
        emitEvent("error", {{"text", e}});
        status = 1;
      } else {
        status = runner.exitStatus();
      }
    } else {
      runner.seconds(o.seconds);
      status = runner.exitStatus();
    }
    std::cout.flush();
    // The services shut down while the sink and the engine still exist, so events they send on the
    // way out are printed. The sink goes next, and the engine is destroyed at the end of the
    // block.
    shutdownServices();
    setEventSink(nullptr);
  }
  std::cout.flush();
  return status;
}

}  // namespace bz

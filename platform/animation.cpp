/*
 * Loads animation clips and controllers from JSON into shared read-only data, and plays them on
 * objects through Animator. AnimationSystem finds and caches the files and ticks the animators in
 * the engine's animation phase. In a tick each layer advances its time, writes its pose, sends the
 * events it passed and then looks for a transition. Messages can run code that switches the state,
 * replaces the controller or destroys the animator, so the steps after them check for that before
 * touching members.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/automation.h"
#include "platform/graphic_props.h"
#include "platform/log.h"
#include "platform/scene_file.h"

namespace bz {
namespace fs = std::filesystem;

// --- curves --------------------------------------------------------------------------

size_t AnimCurve::keyAt(float t) const {
  // upper_bound finds the first key later than t, and the one before it is in force. With keys at
  // 0, 1 and 2, t = 1 gives index 1. Of several keys at the same time the last wins, and a t
  // before the first key gives 0.
  auto it = std::upper_bound(times.begin(), times.end(), t);
  return it == times.begin() ? 0 : size_t(it - times.begin()) - 1;
}

float AnimCurve::sample(float t) const {
  if (values.empty()) return 0;
  size_t k = keyAt(t);
  // Outside the keys the curve holds its end values: the first before the first key, the last
  // after the last one.
  if (stepped || t <= times[k] || k + 1 >= times.size()) return values[k];
  // Linear between the two keys around t: keys (1, 10) and (3, 20) at t = 1.5 give u = 0.25 and
  // the value 12.5.
  float span = times[k + 1] - times[k];
  float u = span > 0 ? (t - times[k]) / span : 1;
  return values[k] + (values[k + 1] - values[k]) * u;
}

// The index is what conditions store and what Animator uses for its own parameter values, so the
// order of params must not change after parsing.
int AnimController::param(const std::string& n) const {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].name == n) return int(i);
  return -1;
}

// --- reading files -------------------------------------------------------------------

namespace {

// Reads one file's JSON with messages that name its file and line.
class Reader {
 public:
  Reader(const std::string& text, std::string file) : file_(std::move(file)) {
    doc = parseJsonText(text, file_);
    lines_ = std::make_unique<LineMap>(text);
  }

  json doc;

  // Ends the parse by throwing; parseClip and parseController catch the error and turn it into a
  // null result with a message.
  [[noreturn]] void fail(std::string ptr, const std::string& msg) const {
    int line = 0;
    while (!(line = lines_->lineOf(ptr)) && !ptr.empty()) ptr = ptr.substr(0, ptr.rfind('/'));
    throw SceneError(file_ + ":" + std::to_string(line ? line : 1) + ": " + msg);
  }
  std::string where(const std::string& ptr) const {
    int line = lines_->lineOf(ptr);
    return file_ + ":" + std::to_string(line ? line : 1);
  }

  void onlyKeys(const json& j, const std::string& ptr, std::initializer_list<const char*> allowed,
                const char* what) const {
    if (!j.is_object()) fail(ptr, std::string(what) + " must be a JSON object, got " + jsonTypeName(j));
    for (auto& [k, v] : j.items()) {
      // "comment" is accepted in every object checked here. Other unknown keys stop the load, so a
      // misspelt key is reported instead of being ignored.
      bool ok = k == "comment";
      for (const char* a : allowed) ok = ok || k == a;
      if (!ok) {
        std::string list;
        for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
        fail(ptr + "/" + k, "unknown key \"" + k + "\" in " + what + " (it has " + list + ")");
      }
    }
  }
  float number(const json& j, const std::string& ptr, const char* what) const {
    if (!j.is_number()) fail(ptr, std::string(what) + " must be a number, got " + jsonTypeName(j));
    return float(j.get<double>());
  }
  int integer(const json& j, const std::string& ptr, const char* what) const {
    // A number written as 3.0 is a floating-point value in JSON terms and is refused here.
    if (!j.is_number_integer()) fail(ptr, std::string(what) + " must be an integer, got " + jsonTypeName(j));
    return j.get<int>();
  }
  bool boolean(const json& j, const std::string& ptr, const char* what) const {
    if (!j.is_boolean()) fail(ptr, std::string(what) + " must be true or false, got " + jsonTypeName(j));
    return j.get<bool>();
  }
  std::string string(const json& j, const std::string& ptr, const char* what) const {
    if (!j.is_string()) fail(ptr, std::string(what) + " must be a string, got " + jsonTypeName(j));
    return j.get<std::string>();
  }
  const json& list(const json& j, const std::string& ptr, const char* what) const {
    if (!j.is_array()) fail(ptr, std::string(what) + " must be a list, got " + jsonTypeName(j));
    return j;
  }

 private:
  std::string file_;
  std::unique_ptr<LineMap> lines_;
};

// Reads and parses a file once per path; later asks get the same result, a failure included.
template <class T, class Parse>
std::shared_ptr<const T> loadOnce(std::unordered_map<std::string, std::shared_ptr<const T>>& cache,
                                  const std::string& path, const char* what, Parse parse) {
  // An empty path means that no file was found. That is not cached, so a file that appears later
  // can still be loaded.
  if (path.empty()) return nullptr;
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  std::string error;
  std::shared_ptr<const T> loaded = parse(readTextFile(path, nullptr), error);
  if (!loaded) log(std::string(what) + " not loaded: " + error);
  // A null result is stored too, so a broken file is parsed and logged once, not at every request.
  cache[path] = loaded;
  return loaded;
}

// The x, y or z of a position or scale that a property from PosX / ScaleX (`first`) on names.
float& animComponent(Vec3& v, AnimProperty p, AnimProperty first) {
  // Relies on the x, y and z members of AnimProperty being consecutive and in that order. readClip
  // makes the same assumption when it counts up from the first component.
  const int k = int(p) - int(first);
  return k == 0 ? v.x : k == 1 ? v.y : v.z;
}

struct PropName {
  const char* name;
  AnimProperty first;
  int components;  // 0: a number or a vector of 2-3; 1: a single value
};

// Reads a clip that is a whole file (ptr is empty) or sits inside a controller's state (ptr leads
// to it), so that errors point at the right place either way. The clip's name is the one passed
// in; a "name" key is accepted but not read.
AnimClip readClip(const Reader& r, const json& j, const std::string& ptr, const std::string& name,
                  const std::string& file) {
  AnimClip clip;
  clip.name = name;
  clip.file = file;
  r.onlyKeys(j, ptr, {"name", "length", "loop", "curves", "events"}, "a clip");
  // The latest key or event time seen so far, which becomes the clip's length when the file gives
  // none.
  float lastTime = 0;
  if (j.contains("curves")) {
    const json& curves = r.list(j["curves"], ptr + "/curves", "\"curves\"");
    for (size_t ci = 0; ci < curves.size(); ++ci) {
      std::string cp = ptr + "/curves/" + std::to_string(ci);
      const json& c = curves[ci];
      r.onlyKeys(c, cp, {"path", "property", "interpolation", "keys"}, "a curve");
      std::string path = c.contains("path") ? r.string(c["path"], cp + "/path", "\"path\"") : "";
      if (!c.contains("property")) r.fail(cp, "a curve needs a \"property\"");
      std::string prop = r.string(c["property"], cp + "/property", "\"property\"");
      // The vector names "position" and "scale" start at their x component and spread over the
      // following ones; the other names stand for one curve each.
      static const PropName props[] = {
          {"position", AnimProperty::PosX, 0},     {"position.x", AnimProperty::PosX, 1},
          {"position.y", AnimProperty::PosY, 1},   {"position.z", AnimProperty::PosZ, 1},
          {"scale", AnimProperty::ScaleX, 0},      {"scale.x", AnimProperty::ScaleX, 1},
          {"scale.y", AnimProperty::ScaleY, 1},    {"scale.z", AnimProperty::ScaleZ, 1},
          {"rotation", AnimProperty::Rotation, 1}, {"alpha", AnimProperty::Alpha, 1},
          {"sprite", AnimProperty::Sprite, 1},     {"active", AnimProperty::Active, 1},
      };
      const PropName* pn = nullptr;
      for (auto& p : props)
        if (prop == p.name) pn = &p;
      if (!pn)
        r.fail(cp + "/property",
               "unknown property \"" + prop +
                   "\" (position, position.x/y/z, scale, scale.x/y/z, rotation, alpha, sprite, "
                   "active)");
      bool stepped = false;
      if (c.contains("interpolation")) {
        std::string in = r.string(c["interpolation"], cp + "/interpolation", "\"interpolation\"");
        if (in != "linear" && in != "step")
          r.fail(cp + "/interpolation", "interpolation is \"linear\" or \"step\", not \"" + in + "\"");
        stepped = in == "step";
      }
      bool isSprite = pn->first == AnimProperty::Sprite, isActive = pn->first == AnimProperty::Active;
      if (!c.contains("keys")) r.fail(cp, "a curve needs \"keys\": [[time, value], ...]");
      const json& keys = r.list(c["keys"], cp + "/keys", "\"keys\"");
      if (keys.empty()) r.fail(cp + "/keys", "a curve needs at least one key");
      // Vector properties split into one curve per component.
      int comps = pn->components;
      if (comps == 0) {
        // The first key decides how many components the curve has. If that key is malformed this
        // falls back to 1, and the checks below report the error.
        const json& v0 = keys[0].is_array() && keys[0].size() == 2 ? keys[0][1] : json();
        comps = v0.is_array() ? int(v0.size()) : 1;
        if (comps < 1 || comps > 3) r.fail(cp + "/keys/0", "a vector key has 2 or 3 numbers");
      }
      // True when a vector property is keyed with plain numbers. Only "scale" may do that, since
      // one number is no position.
      bool uniform =
          pn->components == 0 && !(keys[0].is_array() && keys[0].size() == 2 && keys[0][1].is_array());
      if (uniform && pn->first == AnimProperty::PosX)
        r.fail(cp + "/keys/0", "position keys are [x, y] or [x, y, z]");
      // The z scale gets no curve in this case: the key [0, 1.5] sets x and y to 1.5 and leaves z
      // as it is.
      int out = uniform ? 2 : comps;  // a number for "scale" sets x and y
      // The new curves start at this index, component k at base + k. For "position", the key [0,
      // [3, 4]] puts 3 in the x curve and 4 in the y curve.
      size_t base = clip.curves.size();
      for (int k = 0; k < out; ++k) {
        AnimCurve curve;
        curve.path = path;
        curve.property = AnimProperty(int(pn->first) + k);
        // Names and on/off values have nothing in between, so these curves step even when the file
        // says "linear".
        curve.stepped = stepped || isSprite || isActive;
        clip.curves.push_back(std::move(curve));
      }
      for (size_t ki = 0; ki < keys.size(); ++ki) {
        std::string kp = cp + "/keys/" + std::to_string(ki);
        const json& key = keys[ki];
        if (!key.is_array() || key.size() != 2) r.fail(kp, "a key is [time, value]");
        float t = r.number(key[0], kp + "/0", "a key's time");
        if (t < 0) r.fail(kp + "/0", "key times start at 0");
        // The component curves share their times, so checking the first is enough. Equal times are
        // allowed and make a jump. keyAt needs the times sorted for its binary search.
        if (!clip.curves[base].times.empty() && t < clip.curves[base].times.back())
          r.fail(kp + "/0", "key times must not go back");
        lastTime = std::max(lastTime, t);
        const json& v = key[1];
        for (int k = 0; k < out; ++k) {
          AnimCurve& curve = clip.curves[base + k];
          curve.times.push_back(t);
          if (isSprite) {
            curve.sprites.push_back(r.string(v, kp + "/1", "a sprite key"));
            // The dummy value keeps values as long as times; the name itself is found in sprites
            // by the same key index.
            curve.values.push_back(0);
          } else if (isActive) {
            // Stored as 1 or 0; Animator::write takes 0.5 and above as active.
            curve.values.push_back(r.boolean(v, kp + "/1", "an active key") ? 1.0f : 0.0f);
          } else if (uniform || pn->components == 1) {
            curve.values.push_back(r.number(v, kp + "/1", "a key's value"));
          } else {
            if (!v.is_array() || int(v.size()) != comps)
              r.fail(kp + "/1", "every key of this curve has " + std::to_string(comps) + " numbers");
            curve.values.push_back(r.number(v[k], kp + "/1/" + std::to_string(k), "a key's value"));
          }
        }
      }
    }
  }
  if (j.contains("events")) {
    const json& events = r.list(j["events"], ptr + "/events", "\"events\"");
    for (size_t ei = 0; ei < events.size(); ++ei) {
      std::string ep = ptr + "/events/" + std::to_string(ei);
      const json& e = events[ei];
      r.onlyKeys(e, ep, {"time", "message", "int", "float", "string"}, "an event");
      AnimEvent ev;
      if (!e.contains("time") || !e.contains("message"))
        r.fail(ep, "an event needs \"time\" and \"message\"");
      ev.time = r.number(e["time"], ep + "/time", "an event's time");
      if (ev.time < 0) r.fail(ep + "/time", "event times start at 0");
      ev.message = r.string(e["message"], ep + "/message", "an event's message");
      // Counts how many of the three argument keys are present, since an event carries a single
      // argument.
      int args = int(e.contains("int")) + int(e.contains("float")) + int(e.contains("string"));
      if (args > 1) r.fail(ep, "an event takes one argument at most (int, float or string)");
      if (e.contains("int")) {
        ev.arg.kind = ArgKind::Int;
        ev.arg.i = r.integer(e["int"], ep + "/int", "\"int\"");
      } else if (e.contains("float")) {
        ev.arg.kind = ArgKind::Float;
        ev.arg.f = r.number(e["float"], ep + "/float", "\"float\"");
      } else if (e.contains("string")) {
        ev.arg.kind = ArgKind::String;
        ev.arg.s = r.string(e["string"], ep + "/string", "\"string\"");
      }
      lastTime = std::max(lastTime, ev.time);
      clip.events.push_back(std::move(ev));
    }
    // fireEvents walks the events in list order and expects ascending times. The stable sort keeps
    // events at the same time in file order.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
  }
  // Without a "length", a clip whose last key is at 1.5 and whose last event is at 2 is 2 seconds
  // long.
  clip.length = j.contains("length") ? r.number(j["length"], ptr + "/length", "\"length\"") : lastTime;
  if (clip.length < 0) r.fail(ptr + "/length", "a clip's length is 0 or more");
  clip.loop = j.contains("loop") && r.boolean(j["loop"], ptr + "/loop", "\"loop\"");
  // fireEvents divides by the length of a looping clip, so a looping clip must have a length above
  // zero.
  if (clip.length <= 0) clip.loop = false;  // nothing to repeat
  return clip;
}

}  // namespace

// --- the system ----------------------------------------------------------------------

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {
  // The callback captures this, so the system must stay at the same address and alive for as long
  // as the engine runs the phase.
  engine.onPhase(Phase::Animation, [this] { update(engine_.deltaTime()); });
}

void AnimationSystem::addDirectory(const std::string& dir) {
  // Directories are searched in the order they were added, and adding one again does not move it.
  if (std::find(dirs_.begin(), dirs_.end(), dir) == dirs_.end()) dirs_.push_back(dir);
}

// Returns the first match in the order of dirs, or an empty string. The result is also the cache
// key, so the path is normalised: "a/../b/x.json" and "b/x.json" share one entry.
std::string AnimationSystem::locate(const std::string& name, const std::vector<std::string>& dirs) const {
  std::error_code ec;
  for (auto& d : dirs) {
    if (d.empty()) continue;
    fs::path p = fs::path(d) / (name + ".json");
    if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
  }
  return {};
}

std::shared_ptr<const AnimClip> AnimationSystem::parseClip(const std::string& text, const std::string& name,
                                                           const std::string& file, std::string& error) {
  try {
    Reader r(text, file);
    return std::make_shared<AnimClip>(readClip(r, r.doc, "", name, file));
  } catch (const SceneError& e) {
    error = e.what();
    return nullptr;
  }
}

std::shared_ptr<const AnimClip> AnimationSystem::clip(const std::string& name, const std::string& nearDir) {
  // The directory next to the asker wins over the shared one, and added directories come last. An
  // empty nearDir is skipped by locate.
  std::vector<std::string> dirs = {nearDir, engine_.contentPath("anims")};
  dirs.insert(dirs.end(), dirs_.begin(), dirs_.end());
  const std::string path = locate(name, dirs);
  return loadOnce(clips_, path, "animation clip", [&](const std::string& text, std::string& error) {
    return parseClip(text, name, path, error);
  });
}

std::shared_ptr<const AnimController> AnimationSystem::controller(const std::string& name,
                                                                  const std::string& sceneFile) {
  // Here the content's own directory comes first, so a controller there wins over one with the
  // same name beside the scene. For clips the nearby directory comes first.
  std::vector<std::string> dirs = {engine_.contentPath("anims")};
  if (!sceneFile.empty()) {
    std::string dir = fs::path(sceneFile).parent_path().string();
    dirs.push_back(dir);
    dirs.push_back(dir + "/anims");
  }
  dirs.insert(dirs.end(), dirs_.begin(), dirs_.end());
  const std::string path = locate(name, dirs);
  return loadOnce(
      controllers_, path, "animation controller",
      [&](const std::string& text, std::string& error) { return parseController(text, name, path, error); });
}

std::shared_ptr<const AnimController> AnimationSystem::parseController(const std::string& text,
                                                                       const std::string& name,
                                                                       const std::string& file,
                                                                       std::string& error) {
  try {
    Reader r(text, file);
    const json& j = r.doc;
    auto ctrl = std::make_shared<AnimController>();
    ctrl->name = name;
    ctrl->file = file;
    r.onlyKeys(j, "", {"name", "parameters", "layers", "states", "transitions", "default"}, "a controller");
    // Clips named by the states are looked for next to the controller's file first.
    std::string dir = fs::path(file).parent_path().string();

    // Read before the layers, because conditions are turned into indexes into this list.
    if (j.contains("parameters")) {
      const json& ps = r.list(j["parameters"], "/parameters", "\"parameters\"");
      for (size_t i = 0; i < ps.size(); ++i) {
        std::string pp = "/parameters/" + std::to_string(i);
        r.onlyKeys(ps[i], pp, {"name", "type", "default"}, "a parameter");
        AnimParam p;
        if (!ps[i].contains("name")) r.fail(pp, "a parameter needs a \"name\"");
        p.name = r.string(ps[i]["name"], pp + "/name", "\"name\"");
        if (ctrl->param(p.name) >= 0) r.fail(pp + "/name", "parameter \"" + p.name + "\" is declared twice");
        std::string type = ps[i].contains("type") ? r.string(ps[i]["type"], pp + "/type", "\"type\"") : "int";
        if (type == "int") {
          p.type = AnimParam::Int;
          if (ps[i].contains("default"))
            p.defaultInt = r.integer(ps[i]["default"], pp + "/default", "\"default\"");
        } else if (type == "bool") {
          p.type = AnimParam::Bool;
          if (ps[i].contains("default"))
            p.defaultBool = r.boolean(ps[i]["default"], pp + "/default", "\"default\"");
        } else if (type == "trigger") {
          // A trigger takes no default from the file, although the key is accepted.
          p.type = AnimParam::Trigger;
        } else {
          r.fail(pp + "/type",
                 "a parameter's type is \"int\", \"bool\" or \"trigger\", not \"" + type + "\"");
        }
        ctrl->params.push_back(p);
      }
    }

    // Reads one layer, either an entry of "layers" or the whole document when the controller has a
    // single layer. In the second case lp is empty and the pointers start at the root.
    auto readLayer = [&](const json& lj, const std::string& lp) {
      AnimLayer layer;
      if (lj.contains("name")) layer.name = r.string(lj["name"], lp + "/name", "\"name\"");
      if (!lj.contains("states")) r.fail(lp, "a layer needs \"states\"");
      const json& states = r.list(lj["states"], lp + "/states", "\"states\"");
      if (states.empty()) r.fail(lp + "/states", "a layer needs at least one state");
      // Searches the states read so far. The loop below uses it to catch duplicates; the default
      // and the transitions use it afterwards, when the list is complete, so they may name states
      // in any order.
      auto stateIndex = [&](const std::string& n) {
        for (size_t i = 0; i < layer.states.size(); ++i)
          if (layer.states[i].name == n) return int(i);
        return -1;
      };
      for (size_t i = 0; i < states.size(); ++i) {
        std::string sp = lp + "/states/" + std::to_string(i);
        r.onlyKeys(states[i], sp, {"name", "clip", "speed"}, "a state");
        AnimState st;
        if (!states[i].contains("name")) r.fail(sp, "a state needs a \"name\"");
        st.name = r.string(states[i]["name"], sp + "/name", "\"name\"");
        if (stateIndex(st.name) >= 0) r.fail(sp + "/name", "state \"" + st.name + "\" is declared twice");
        if (states[i].contains("speed")) st.speed = r.number(states[i]["speed"], sp + "/speed", "\"speed\"");
        if (states[i].contains("clip")) {
          const json& c = states[i]["clip"];
          if (c.is_object()) {
            // An inline clip is named after its state and belongs to this controller alone; it
            // does not enter the clip cache.
            st.clip = std::make_shared<AnimClip>(readClip(r, c, sp + "/clip", st.name, file));
          } else if (!c.is_null()) {
            std::string clipName = r.string(c, sp + "/clip", "\"clip\"");
            st.clip = clip(clipName, dir);
            // Tells a clip that is not there from one that could not be read: loadOnce has already
            // logged the second kind. Either way the state is kept, without a clip.
            if (!st.clip && locate(clipName, {dir, engine_.contentPath("anims")}).empty())
              log(r.where(sp + "/clip") + ": state \"" + st.name + "\": no animation clip \"" + clipName +
                  "\" (the state stays empty)");
          }
        }
        layer.states.push_back(std::move(st));
      }
      if (lj.contains("default")) {
        std::string d = r.string(lj["default"], lp + "/default", "\"default\"");
        layer.defaultState = stateIndex(d);
        if (layer.defaultState < 0) r.fail(lp + "/default", "no state \"" + d + "\" for the default");
      }
      if (lj.contains("transitions")) {
        const json& ts = r.list(lj["transitions"], lp + "/transitions", "\"transitions\"");
        for (size_t i = 0; i < ts.size(); ++i) {
          std::string tp = lp + "/transitions/" + std::to_string(i);
          const json& t = ts[i];
          r.onlyKeys(t, tp, {"from", "to", "conditions", "exitTime", "hasExitTime", "blend"}, "a transition");
          AnimTransition tr;
          // Leaving out "from" means the same as "*". tr.from then keeps its initial value, and
          // checkTransitions takes a negative index as any state.
          std::string from = t.contains("from") ? r.string(t["from"], tp + "/from", "\"from\"") : "*";
          if (from != "*") {
            tr.from = stateIndex(from);
            if (tr.from < 0) r.fail(tp + "/from", "no state \"" + from + "\" (\"*\" is any state)");
          }
          if (!t.contains("to")) r.fail(tp, "a transition needs \"to\"");
          std::string to = r.string(t["to"], tp + "/to", "\"to\"");
          tr.to = stateIndex(to);
          if (tr.to < 0) r.fail(tp + "/to", "no state \"" + to + "\"");
          if (t.contains("hasExitTime"))
            tr.hasExitTime = r.boolean(t["hasExitTime"], tp + "/hasExitTime", "\"hasExitTime\"");
          // Giving an exit time switches it on, even next to "hasExitTime": false, because it is
          // read second. The value is a fraction of the clip's length: 0.5 of a 2-second clip is 1
          // second.
          if (t.contains("exitTime")) {
            tr.hasExitTime = true;
            tr.exitTime = r.number(t["exitTime"], tp + "/exitTime", "\"exitTime\"");
          }
          if (t.contains("blend")) tr.blend = r.number(t["blend"], tp + "/blend", "\"blend\"");
          if (t.contains("conditions")) {
            const json& cs = r.list(t["conditions"], tp + "/conditions", "\"conditions\"");
            for (size_t k = 0; k < cs.size(); ++k) {
              std::string cp = tp + "/conditions/" + std::to_string(k);
              r.onlyKeys(cs[k], cp, {"param", "op", "value"}, "a condition");
              AnimCondition c;
              if (!cs[k].contains("param")) r.fail(cp, "a condition needs a \"param\"");
              std::string pn = r.string(cs[k]["param"], cp + "/param", "\"param\"");
              c.param = ctrl->param(pn);
              if (c.param < 0) r.fail(cp + "/param", "no parameter \"" + pn + "\"");
              const AnimParam& p = ctrl->params[c.param];
              std::string op = cs[k].contains("op") ? r.string(cs[k]["op"], cp + "/op", "\"op\"") : "";
              // The parameter's type decides how a condition is read. A trigger uses neither "op"
              // nor "value", a flag uses only "value" and defaults to true, and an integer needs
              // "value" while "op" defaults to equals.
              if (p.type == AnimParam::Trigger) {
                c.op = AnimCondition::TriggerSet;
              } else if (p.type == AnimParam::Bool) {
                bool v =
                    !cs[k].contains("value") || r.boolean(cs[k]["value"], cp + "/value", "a flag's value");
                c.op = v ? AnimCondition::IsTrue : AnimCondition::IsFalse;
              } else {
                if (op.empty() || op == "equals")
                  c.op = AnimCondition::Equals;
                else if (op == "notEquals")
                  c.op = AnimCondition::NotEquals;
                else if (op == "greater")
                  c.op = AnimCondition::Greater;
                else if (op == "less")
                  c.op = AnimCondition::Less;
                else
                  r.fail(cp + "/op", "op is equals, notEquals, greater or less, not \"" + op + "\"");
                if (!cs[k].contains("value")) r.fail(cp, "an integer condition needs a \"value\"");
                c.value = r.integer(cs[k]["value"], cp + "/value", "\"value\"");
              }
              tr.conditions.push_back(c);
            }
          }
          // With neither, nothing would hold the transition back, and it would be taken at the
          // first check.
          if (tr.conditions.empty() && !tr.hasExitTime)
            r.fail(tp, "a transition needs conditions, an exit time, or both");
          layer.transitions.push_back(std::move(tr));
        }
      }
      return layer;
    };

    if (j.contains("layers")) {
      if (j.contains("states") || j.contains("transitions") || j.contains("default"))
        r.fail("/layers", "give either \"layers\" or one layer's \"states\", not both");
      const json& ls = r.list(j["layers"], "/layers", "\"layers\"");
      for (size_t i = 0; i < ls.size(); ++i) {
        std::string lp = "/layers/" + std::to_string(i);
        r.onlyKeys(ls[i], lp, {"name", "states", "transitions", "default"}, "a layer");
        ctrl->layers.push_back(readLayer(ls[i], lp));
      }
    } else {
      ctrl->layers.push_back(readLayer(j, ""));
    }
    // Catches an empty "layers" list; the single-layer form has added its layer by now.
    if (ctrl->layers.empty()) r.fail("/layers", "a controller needs at least one layer");
    return ctrl;
  } catch (const SceneError& e) {
    error = e.what();
    return nullptr;
  }
}

void AnimationSystem::add(Animator* a) { animators_.push_back(a); }

void AnimationSystem::update(double dt) {
  size_t n = animators_.size();  // animators that wake meanwhile start next frame
  for (size_t i = 0; i < n; ++i) {
    // Fetched by index each time: an earlier animator's events may have destroyed this one, or
    // added animators and moved the vector's storage.
    Animator* a = animators_[i].get();
    if (!a || !a->isActiveAndEnabled() || a->obj().destroyed()) continue;
    engine_.guarded(a, "animation", [&] { a->tick(dt); });
  }
  // Removal waits until the loop is over, so the indexes above stay valid. Disabled animators stay
  // in the list and go on when they are enabled again.
  std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
}

// --- the animator --------------------------------------------------------------------

BZ_REGISTER(Animator) {
  c.field("controller", &Animator::controller);
  c.field("speed", &Animator::speed);
  c.op("Play", &Animator::play);
  c.op("SetTrigger", &Animator::setTrigger);
  c.op("ResetTrigger", &Animator::resetTrigger);
  c.op("Rebind", &Animator::Rebind);
}

namespace {
// Exists for its initialiser, which registers the "anim" property at program start. It reports the
// first layer's state name, and nothing for objects without an animator.
[[maybe_unused]] const bool g_animProperty = [] {
  registerProperty("anim", [](GameObject& o) -> std::optional<json> {
    if (auto* a = o.get<Animator>()) return a->currentStateName();
    return std::nullopt;
  });
  return true;
}();
}  // namespace

void Animator::awake() {
  Engine* e = Engine::current();
  if (!e) return;
  e->service<AnimationSystem>().add(this);
  if (!controller.empty()) setController(controller);
}

// Replaces the controller and starts it from its defaults. bind runs on failure as well, so no
// layers or bindings of the old controller remain beside a null ctrl_.
void Animator::setController(const std::string& name) {
  controller = name;
  ctrl_ = nullptr;
  Engine* e = Engine::current();
  if (!e || name.empty()) {
    bind();
    return;
  }
  Scene* scene = obj().scene();
  ctrl_ = e->service<AnimationSystem>().controller(name, scene ? scene->file() : "");
  if (!ctrl_)
    log("Animator on " + obj().path() + ": no animation controller \"" + name + "\" (looked for anims/" +
        name + ".json in the content and next to the scene)");
  bind();
}

// Rebuilds the run-time state to match ctrl_: params_ and layers_ have the same order as in the
// controller, and curveBindings_ maps each curve of a clip to an entry of bindings_. Curves with
// the same path and property share one binding across clips and layers, so the value from before
// the animation is saved once. Targets are not looked up here but at the first write.
void Animator::bind() {
  layers_.clear();
  params_.clear();
  bindings_.clear();
  curveBindings_.clear();
  if (!ctrl_) return;
  for (auto& p : ctrl_->params) params_.push_back({p.defaultInt, p.defaultBool});
  for (auto& layer : ctrl_->layers)
    for (auto& st : layer.states) {
      // A clip used by several states is mapped once. The raw pointer is a valid key because ctrl_
      // keeps its clips alive.
      if (!st.clip || curveBindings_.count(st.clip.get())) continue;
      std::vector<int>& idx = curveBindings_[st.clip.get()];
      for (auto& curve : st.clip->curves) {
        int found = -1;
        for (size_t b = 0; b < bindings_.size(); ++b)
          if (bindings_[b].path == curve.path && bindings_[b].property == curve.property) found = int(b);
        if (found < 0) {
          found = int(bindings_.size());
          Binding b;
          b.path = curve.path;
          b.property = curve.property;
          bindings_.push_back(std::move(b));
        }
        idx.push_back(found);
      }
    }
  layers_.resize(ctrl_->layers.size());
  for (size_t l = 0; l < layers_.size(); ++l) enter(l, ctrl_->layers[l].defaultState, 0);
}

// Only records the switch; the pose and events follow in the next tick, or at once in
// checkTransitions. fresh lets an event at the very start time fire, and the new serial tells a
// running fireEvents that the state was entered again, even if it is the same one.
void Animator::enter(size_t layer, int state, double time) {
  LayerRun& r = layers_[layer];
  r.state = state;
  r.time = time;
  r.fresh = true;
  ++r.serial;
}

// Maps the layer's running time, which is not wrapped, to a time in the clip: for a 2-second clip,
// t = 5 gives 1 when it loops and 2 when it does not.
double Animator::clipTime(const AnimState& st, double t) const {
  if (!st.clip || st.clip->length <= 0) return 0;
  double len = st.clip->length;
  return st.clip->loop ? std::fmod(t, len) : std::min(t, len);
}

void Animator::tick(double dt) {
  if (!ctrl_) return;
  Ref<Animator> self(this);
  // The copy keeps the old controller, and with it the reference st, alive if an event replaces
  // ctrl_ during this tick.
  auto ctrl = ctrl_;
  // Negative speeds count as 0 here and for the state, so time does not run backwards.
  double step = dt * std::max(0.0f, speed);
  for (size_t l = 0; l < layers_.size(); ++l) {
    const AnimState& st = ctrl->layers[l].states[layers_[l].state];
    double prev = layers_[l].time;
    layers_[l].time += step * std::max(0.0f, st.speed);
    // The pose comes before the events, so a receiver finds the object as it looks at the new
    // time.
    applyPose(l);
    if (!fireEvents(l, prev, layers_[l].time, layers_[l].fresh)) {
      // self is tested first, because after destruction ctrl_ may not be read. With a different
      // controller, the remaining layer indexes no longer match this loop.
      if (!self || ctrl_ != ctrl) return;
      continue;  // an event switched the state
    }
    layers_[l].fresh = false;
    if (checkTransitions(l) && (!self || ctrl_ != ctrl)) return;
  }
}

// Writes every curve of the layer's current clip to its target. Layers are ticked in order, so
// where two animate the same property, the later one's value stays.
void Animator::applyPose(size_t layer) {
  const AnimState& st = ctrl_->layers[layer].states[layers_[layer].state];
  if (!st.clip) return;
  const AnimClip& clip = *st.clip;
  float t = float(clipTime(st, layers_[layer].time));
  const std::vector<int>& idx = curveBindings_[&clip];
  for (size_t c = 0; c < clip.curves.size(); ++c) {
    Binding& b = bindings_[idx[c]];
    GameObject* target = targetOf(b, clip);
    if (!target) continue;
    const AnimCurve& curve = clip.curves[c];
    // Sprite curves take the name of the key in force; the others give a number, which for stepped
    // curves is that key's value.
    if (curve.property == AnimProperty::Sprite)
      write(b, *target, 0, &curve.sprites[curve.keyAt(t)], clip);
    else
      write(b, *target, curve.sample(t), nullptr, clip);
  }
}

// Sends the events between two layer times. The window leaves out its start unless inclusive is
// set: steps 0 to 0.5 and 0.5 to 1 send an event at 0.5 once, in the first step. A false result
// means that a receiver switched the state, changed the controller or destroyed the object, and
// the caller must check which before it uses members.
bool Animator::fireEvents(size_t layer, double from, double to, bool inclusive) {
  const AnimState& st = ctrl_->layers[layer].states[layers_[layer].state];
  if (!st.clip || st.clip->events.empty()) return true;
  const AnimClip& clip = *st.clip;
  Ref<Animator> self(this);
  auto ctrl = ctrl_;
  uint64_t serial = layers_[layer].serial;
  ObjRef me(&obj());
  auto send = [&](const AnimEvent& e) {
    switch (e.arg.kind) {
      case ArgKind::Int:
        sendMessage(&obj(), e.message, e.arg.i);
        break;
      case ArgKind::Float:
        sendMessage(&obj(), e.message, e.arg.f);
        break;
      case ArgKind::String:
        sendMessage(&obj(), e.message, e.arg.s);
        break;
      default:
        sendMessage(&obj(), e.message);
        break;
    }
    // The order matters: when the animator is gone, self stops the expression before any member is
    // read. Comparing the serial also notices a restart of the same state.
    return self && ctrl_ == ctrl && layers_[layer].serial == serial && me && !me->destroyed();
  };
  auto inWindow = [&](double t, double a, double b) { return (inclusive ? t >= a : t > a) && t <= b; };
  double len = clip.length;
  if (!clip.loop) {
    // Once a clip that does not loop has ended, both ends sit at its length and the window is
    // empty, so its final events are not sent again every frame.
    double a = std::min(from, len), b = std::min(to, len);
    for (const AnimEvent& e : clip.events)
      if (inWindow(e.time, a, b) && !send(e)) return false;
    return true;
  }
  // Every pass the window touches, in time order; a huge step is cut to a sane number of passes.
  int64_t first = int64_t(std::floor(from / len)), last = int64_t(std::floor(to / len));
  // Drops the oldest passes and keeps the latest ones.
  if (last - first > 1000) first = last - 1000;
  for (int64_t k = first; k <= last; ++k)
    for (const AnimEvent& e : clip.events) {
      // Event time on the layer's running clock. With length 2 and a window from 3.5 to 4.5,
      // passes 1 and 2 are tried; an event at 0.25 falls at 2.25 and 4.25, and only the second is
      // sent.
      double t = double(k) * len + e.time;
      if (inWindow(t, from, to) && !send(e)) return false;
    }
  return true;
}

// Integers use the i field, while flags and triggers share b. checkTransitions resets b for
// triggers after a transition is taken; flags keep their value.
bool Animator::conditionHolds(const AnimCondition& c) const {
  const ParamValue& v = params_[c.param];
  switch (c.op) {
    case AnimCondition::Equals:
      return v.i == c.value;
    case AnimCondition::NotEquals:
      return v.i != c.value;
    case AnimCondition::Greater:
      return v.i > c.value;
    case AnimCondition::Less:
      return v.i < c.value;
    case AnimCondition::IsTrue:
      return v.b;
    case AnimCondition::IsFalse:
      return !v.b;
    case AnimCondition::TriggerSet:
      return v.b;
  }
  return false;
}

// Takes at most one transition, the first in file order whose exit time and conditions are met,
// and returns whether it took one. Its events are sent from here, so after a true result the
// caller must check that the animator and controller are still the same.
bool Animator::checkTransitions(size_t layer) {
  const AnimLayer& L = ctrl_->layers[layer];
  LayerRun& r = layers_[layer];
  const AnimState& st = L.states[r.state];
  double len = st.clip ? st.clip->length : 0;
  for (const AnimTransition& tr : L.transitions) {
    // An any-state transition is skipped when its target is already playing, or it would restart
    // that state for as long as its conditions hold. A transition that names its source may lead
    // back to itself.
    if (tr.from < 0 ? tr.to == r.state : tr.from != r.state) continue;
    double over = 0;
    if (tr.hasExitTime) {
      // A state without a clip, or with one of length 0, counts as past its exit point at once.
      if (len > 0) {
        // Uses the running time, so a looping state that has passed its exit point stays past it
        // in later loops. A 2-second clip with exit time 0.75 leaves at 1.5; at time 1.6, over is
        // 0.1.
        over = r.time - double(tr.exitTime) * len;
        // The small tolerance absorbs rounding from adding up many frame steps.
        if (over < -1e-6) continue;
      }
    }
    bool ok = true;
    for (const AnimCondition& c : tr.conditions) ok = ok && conditionHolds(c);
    if (!ok) continue;
    // Triggers are used up only by a transition that is taken; if another condition fails, they
    // stay set for a later check.
    for (const AnimCondition& c : tr.conditions)
      if (c.op == AnimCondition::TriggerSet) params_[c.param].b = false;
    // The time past the exit point goes on in the new state, at most this frame's worth.
    const AnimState& next = L.states[tr.to];
    double start = 0;
    // Converts the overshoot from the old state's speed to the new one's: 0.1 past the exit point
    // at speed 1 becomes 0.2 at speed 2.
    if (tr.hasExitTime && st.speed > 0) start = std::max(0.0, over) * double(next.speed) / double(st.speed);
    enter(layer, tr.to, std::max(0.0, std::min(start, r.time)));
    // Poses the new state in the same frame, so the old state's pose is not left on screen until
    // the next tick.
    applyPose(layer);
    Ref<Animator> self(this);
    auto ctrl = ctrl_;
    // Covers the new state from 0 to its start time, both included, so events at time 0 are sent
    // now.
    bool same = fireEvents(layer, 0, layers_[layer].time, true);
    if (!self || ctrl_ != ctrl) return true;
    // Cleared so that the next tick does not send the start events again. If a receiver switched
    // the state, fresh belongs to the newly entered state and must stay set.
    if (same) layers_[layer].fresh = false;
    return true;
  }
  return false;
}

// Finds the animated object by path and remembers it; if it has been destroyed, the path is looked
// up again. A failed lookup marks the binding missing, which keeps the message from repeating
// every frame until rebind or bind clears the mark.
GameObject* Animator::targetOf(Binding& b, const AnimClip& clip) {
  if (b.missing) return nullptr;
  GameObject* t = b.target.get();
  if (t) return t;
  t = b.path.empty() ? &obj() : obj().find(b.path);
  if (!t) {
    log("Animator on " + obj().path() + ": clip \"" + clip.name + "\" animates \"" + b.path +
        "\", which is not below it");
    b.missing = true;
    return nullptr;
  }
  b.target = t;
  return t;
}

// Writes one value to the target. The first write through a binding saves the value found there,
// which is what rebind puts back, so the save must come before the change.
void Animator::write(Binding& b, GameObject& t, float v, const std::string* sprite, const AnimClip& clip) {
  // Marks the binding as missing, so targetOf returns null from now on and this is logged once.
  auto missing = [&](const char* what) {
    log("Animator on " + obj().path() + ": clip \"" + clip.name + "\" animates the " + what + " of " +
        t.path() + ", which has none");
    b.missing = true;
  };
  switch (b.property) {
    case AnimProperty::PosX:
    case AnimProperty::PosY:
    case AnimProperty::PosZ: {
      Vec3 p = t.localPosition();
      float* c = &animComponent(p, b.property, AnimProperty::PosX);
      if (!b.saved) b.savedValue = *c, b.saved = true;
      *c = v;
      t.setLocalPosition(p);
      break;
    }
    case AnimProperty::ScaleX:
    case AnimProperty::ScaleY:
    case AnimProperty::ScaleZ: {
      Vec3 s = t.localScale();
      float* c = &animComponent(s, b.property, AnimProperty::ScaleX);
      if (!b.saved) b.savedValue = *c, b.saved = true;
      *c = v;
      t.setLocalScale(s);
      break;
    }
    case AnimProperty::Rotation:
      if (!b.saved) b.savedValue = t.localRotation(), b.saved = true;
      t.setLocalRotation(v);
      break;
    case AnimProperty::Alpha: {
      ColorProperty* p = findColorProperty(t);
      if (!p) return missing("colour");
      Color c = p->color();
      if (!b.saved) b.savedValue = c.a, b.saved = true;
      c.a = v;
      p->setColor(c);
      break;
    }
    case AnimProperty::Sprite: {
      SpriteProperty* p = findSpriteProperty(t);
      if (!p) return missing("sprite");
      std::string cur = p->spriteName();
      if (!b.saved) b.savedSprite = cur, b.saved = true;
      // Setting the sprite only on a change spares the renderer a repeated assignment in every
      // frame of a step.
      if (sprite && cur != *sprite) p->setSpriteName(*sprite);
      break;
    }
    case AnimProperty::Active:
      if (!b.saved) b.savedValue = t.activeSelf() ? 1 : 0, b.saved = true;
      // Called only on a real change, because switching an object on or off can run hooks.
      if (t.activeSelf() != (v >= 0.5f)) t.setActive(v >= 0.5f);
      break;
  }
}

// Puts the animated properties back to the values saved before the first write, and restarts
// parameters and layers from their defaults. The bindings and layers are reset before any object
// is touched, so a hook that runs during the restore finds the animator already restarted.
void Animator::rebind() {
  if (!ctrl_) return;
  // Restore from a copy: setActive may run hooks that reach back into this animator.
  std::vector<Binding> saved = bindings_;
  for (auto& b : bindings_) {
    // With saved cleared, the next write records the value anew, which by then is the restored
    // one.
    b.saved = false;
    b.target = nullptr;
    b.missing = false;
  }
  for (size_t i = 0; i < params_.size(); ++i)
    params_[i] = {ctrl_->params[i].defaultInt, ctrl_->params[i].defaultBool};
  for (size_t l = 0; l < layers_.size(); ++l) enter(l, ctrl_->layers[l].defaultState, 0);
  for (auto& b : saved) {
    GameObject* t = b.target.get();
    // Bindings that were never written, or whose object is gone, have nothing to restore.
    if (!b.saved || !t) continue;
    switch (b.property) {
      case AnimProperty::PosX:
      case AnimProperty::PosY:
      case AnimProperty::PosZ: {
        // Reads the current position and replaces one component, so an axis that no curve animates
        // keeps its present value.
        Vec3 p = t->localPosition();
        animComponent(p, b.property, AnimProperty::PosX) = b.savedValue;
        t->setLocalPosition(p);
        break;
      }
      case AnimProperty::ScaleX:
      case AnimProperty::ScaleY:
      case AnimProperty::ScaleZ: {
        Vec3 s = t->localScale();
        animComponent(s, b.property, AnimProperty::ScaleX) = b.savedValue;
        t->setLocalScale(s);
        break;
      }
      case AnimProperty::Rotation:
        t->setLocalRotation(b.savedValue);
        break;
      case AnimProperty::Alpha:
        if (ColorProperty* p = findColorProperty(*t)) {
          Color c = p->color();
          c.a = b.savedValue;
          p->setColor(c);
        }
        break;
      case AnimProperty::Sprite:
        if (SpriteProperty* p = findSpriteProperty(*t)) p->setSpriteName(b.savedSprite);
        break;
      case AnimProperty::Active:
        t->setActive(b.savedValue >= 0.5f);
        break;
    }
  }
}

// --- parameters and queries -------------------------------------------------------------

void Animator::warnOnce(const std::string& key, const std::string& msg) const {
  // Remembers the key and not the text, so a call repeated every frame logs once in this
  // animator's life.
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  log("Animator on " + obj().path() + ": " + msg);
}

// Returns -1 for an unknown name or when there is no controller. The key leaves out the calling
// method, so a missing name reported by setBool is not reported again by getBool.
int Animator::paramIndex(const std::string& name, const char* what) const {
  int i = ctrl_ ? ctrl_->param(name) : -1;
  if (i < 0)
    warnOnce(std::string("param:") + name,
             std::string(what) + ": no parameter \"" + name + "\" in controller \"" + controller + "\"");
  return i;
}

// Restarts the named state from time 0, even if it is already playing. The layers are searched in
// order and only the first one that has the state is switched.
void Animator::play(const std::string& state) {
  if (ctrl_)
    for (size_t l = 0; l < ctrl_->layers.size(); ++l)
      for (size_t s = 0; s < ctrl_->layers[l].states.size(); ++s)
        if (ctrl_->layers[l].states[s].name == state) {
          enter(l, int(s), 0);
          return;
        }
  warnOnce("state:" + state, "play: no state \"" + state + "\" in controller \"" + controller + "\"");
}

void Animator::setInteger(const std::string& p, int v) {
  if (int i = paramIndex(p, "setInteger"); i >= 0) params_[i].i = v;
}
void Animator::setBool(const std::string& p, bool v) {
  if (int i = paramIndex(p, "setBool"); i >= 0) params_[i].b = v;
}
void Animator::setTrigger(const std::string& p) {
  // Stays set until a transition uses it up, resetTrigger clears it, or the parameters are reset
  // by rebind or bind.
  if (int i = paramIndex(p, "setTrigger"); i >= 0) params_[i].b = true;
}
void Animator::resetTrigger(const std::string& p) {
  if (int i = paramIndex(p, "resetTrigger"); i >= 0) params_[i].b = false;
}
int Animator::getInteger(const std::string& p) const {
  int i = paramIndex(p, "getInteger");
  // An unknown parameter reads as 0, and as false in getBool.
  return i >= 0 ? params_[i].i : 0;
}
bool Animator::getBool(const std::string& p) const {
  int i = paramIndex(p, "getBool");
  return i >= 0 && params_[i].b;
}

std::string Animator::currentStateName(int layer) const {
  // Covers the time without a controller and a layer number out of range, where indexing would
  // fail.
  if (!ctrl_ || layer < 0 || size_t(layer) >= layers_.size()) return "";
  return ctrl_->layers[layer].states[layers_[layer].state].name;
}

bool Animator::isPlaying(const std::string& state) const {
  for (size_t l = 0; l < layers_.size(); ++l)
    if (currentStateName(int(l)) == state) return true;
  return false;
}

// Counts whole loops as well: a looping 2-second clip at time 5 gives 2.5. A state without a clip
// or with length 0 gives 1, as if it had finished.
float Animator::normalizedTime(int layer) const {
  if (!ctrl_ || layer < 0 || size_t(layer) >= layers_.size()) return 0;
  const AnimState& st = ctrl_->layers[layer].states[layers_[layer].state];
  double len = st.clip ? st.clip->length : 0;
  return len > 0 ? float(layers_[layer].time / len) : 1.0f;
}

}  // namespace bz

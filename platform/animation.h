// Keyframed animation clips, controllers (state machines over clips) and the Animator that
// plays them. The JSON formats are in docs/scene-format.md, "Animation clips".
//
// Files are found by name: content/anims/NAME.json, then next to the scene file of the
// animator's object (and in its anims/ folder), then in directories added with
// AnimationSystem::addDirectory. A clip named by a controller is looked up next to the
// controller first. Files are parsed once per engine and shared.
//
// Animators advance in Phase::Animation, in the order they woke. Per layer and frame: the
// state's time moves on (animator speed x state speed), the pose of the clip at that time is
// written, the events passed on the way are sent, then the first transition whose conditions
// hold switches the state (at most one per layer and frame). Later layers write over earlier
// ones. A transition's blend time is accepted but the switch is instant. Speeds below 0 count
// as 0 (clips do not play backwards).
//
// Events fire exactly once per pass through their time: the window of a frame is (previous
// time, new time], and [0, new time] in the first frame of a state, so an event at 0 fires
// when the state starts, one at the clip's end when the end is reached, and in a looping clip
// each once per loop, however large the frame step.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/registry.h"

namespace bz {

enum class AnimProperty : uint8_t {
  PosX,
  PosY,
  PosZ,
  ScaleX,
  ScaleY,
  ScaleZ,
  Rotation,
  Alpha,
  Sprite,
  Active
};

struct AnimCurve {
  std::string path;  // "" = the animator's object, "Arm/Hand" below it
  AnimProperty property = AnimProperty::PosX;
  bool stepped = false;  // sprite and active keys always are
  std::vector<float> times;
  std::vector<float> values;         // numbers (active: 0 or 1)
  std::vector<std::string> sprites;  // sprite names
  size_t keyAt(float t) const;       // last key at or before t (0 before the first)
  float sample(float t) const;
};

struct AnimEvent {
  float time = 0;
  std::string message;
  MessageArg arg;
};

struct AnimClip {
  std::string name, file;
  float length = 0;
  bool loop = false;
  std::vector<AnimCurve> curves;
  std::vector<AnimEvent> events;  // by time
};

struct AnimParam {
  enum Type { Int, Bool, Trigger };
  std::string name;
  Type type = Int;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct AnimCondition {
  enum Op { Equals, NotEquals, Greater, Less, IsTrue, IsFalse, TriggerSet };
  int param = 0;
  Op op = Equals;
  int value = 0;
};

struct AnimTransition {
  int from = -1;  // -1: from any state (never into the state it is in)
  int to = 0;
  std::vector<AnimCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;  // normalized time of the source state
  float blend = 0;     // accepted, switched instantly
};

struct AnimState {
  std::string name;
  std::shared_ptr<const AnimClip> clip;  // may be null: an empty state
  float speed = 1;
};

struct AnimLayer {
  std::string name;
  std::vector<AnimState> states;
  int defaultState = 0;
  std::vector<AnimTransition> transitions;
};

struct AnimController {
  std::string name, file;
  std::vector<AnimParam> params;
  std::vector<AnimLayer> layers;
  int param(const std::string& n) const;  // -1 when unknown
};

class AnimationSystem : public Service {
 public:
  explicit AnimationSystem(Engine& engine);

  void addDirectory(const std::string& dir);
  // nullptr when missing or malformed (logged once, with file and line).
  std::shared_ptr<const AnimController> controller(const std::string& name, const std::string& sceneFile);
  std::shared_ptr<const AnimClip> clip(const std::string& name, const std::string& nearDir);
  // Parses text as a clip or controller file (`file` only names it in messages).
  std::shared_ptr<const AnimClip> parseClip(const std::string& text, const std::string& name,
                                            const std::string& file, std::string& error);
  std::shared_ptr<const AnimController> parseController(const std::string& text, const std::string& name,
                                                        const std::string& file, std::string& error);

  void add(class Animator* a);
  void update(double dt);

 private:
  std::string locate(const std::string& name, const std::vector<std::string>& firstDirs) const;
  Engine& engine_;
  std::vector<std::string> dirs_;
  std::unordered_map<std::string, std::shared_ptr<const AnimClip>> clips_;  // by path; null: failed
  std::unordered_map<std::string, std::shared_ptr<const AnimController>> controllers_;
  std::vector<Ref<Animator>> animators_;
};

class Animator : public Behaviour {
  BZ_BEHAVIOUR(Animator, Behaviour)
 public:
  std::string controller;  // name of the controller file
  float speed = 1;

  // Starts the state from its beginning (layer 0 first, then the other layers).
  void play(const std::string& state);
  void setInteger(const std::string& param, int v);
  void setBool(const std::string& param, bool v);
  void setTrigger(const std::string& param);
  void resetTrigger(const std::string& param);
  int getInteger(const std::string& param) const;
  bool getBool(const std::string& param) const;  // a trigger reads true while set
  std::string currentStateName(int layer = 0) const;
  bool isPlaying(const std::string& state) const;  // the current state of some layer
  // Time in the current state in clip lengths (1.5: halfway through the second loop).
  float normalizedTime(int layer = 0) const;
  // Puts every property the animator wrote back to its value from before the first write,
  // resets the parameters and goes back to the default state (its pose comes at the next
  // update).
  void rebind();
  void Rebind() { rebind(); }
  // Binds another controller (the pose written so far stays).
  void setController(const std::string& name);
  bool hasController() const { return ctrl_ != nullptr; }

  void tick(double dt);  // the animation phase

 protected:
  void awake() override;

 private:
  struct Binding {
    std::string path;
    AnimProperty property;
    ObjRef target;
    bool missing = false, saved = false;
    float savedValue = 0;
    std::string savedSprite;
  };
  struct LayerRun {
    int state = -1;
    double time = 0;
    bool fresh = true;    // the next event window starts at 0, inclusive
    uint64_t serial = 0;  // bumped at each state change
  };
  struct ParamValue {
    int i = 0;
    bool b = false;
  };
  void bind();
  void enter(size_t layer, int state, double time);
  void applyPose(size_t layer);
  bool fireEvents(size_t layer, double from, double to, bool inclusive);
  bool checkTransitions(size_t layer);
  bool conditionHolds(const AnimCondition& c) const;
  GameObject* targetOf(Binding& b, const AnimClip& clip);
  void write(Binding& b, GameObject& target, float value, const std::string* sprite, const AnimClip& clip);
  int paramIndex(const std::string& name, const char* what) const;
  void warnOnce(const std::string& key, const std::string& msg) const;
  double clipTime(const AnimState& st, double t) const;

  std::shared_ptr<const AnimController> ctrl_;
  std::vector<LayerRun> layers_;
  std::vector<ParamValue> params_;
  std::vector<Binding> bindings_;
  // binding index of each curve, per clip
  std::unordered_map<const AnimClip*, std::vector<int>> curveBindings_;
  mutable std::vector<std::string> warned_;
};

}  // namespace bz

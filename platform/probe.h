// Probe: a diagnostic behaviour for fixture scenes and bug reports. It logs its hooks,
// runs a timed sequence of waits, and can load a scene directly or in the background.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/scheduler.h"

namespace bz {

class Probe : public Behaviour {
  BZ_BEHAVIOUR(Probe, Behaviour)
 public:
  std::string label = "probe";  // prefix of its log lines
  bool logHooks = false;        // log lifecycle, press, trigger and contact hooks (not stays)
  std::vector<float> waits;     // the sequence: after each wait, logs "<label>: step N"
  std::string loadScene;        // direct load of this scene when the sequence ends
  std::string asyncScene;       // background load started on the first frame
  float releaseAt = 0;          // seconds after start when the background load may activate
  ObjRef target;                // deactivated when the sequence ends (optional)
  int steps = 0;                // steps done so far

  void Ping();

  void onPressed() override;
  void onReleased() override;
  void onTriggerEnter(Collider2D& other) override;
  void onTriggerExit(Collider2D& other) override;
  void onContactBegin(Collider2D& other) override;
  void onContactEnd(Collider2D& other) override;

 protected:
  void awake() override;
  void onEnable() override;
  void start() override;
  void update() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  Task run();
  void hook(const std::string& what) const;  // logs "<label>: what" when logHooks is on
  std::shared_ptr<AsyncLoad> load_;
  float lastProgress_ = -1;
  double startedAt_ = 0;
};

}  // namespace bz

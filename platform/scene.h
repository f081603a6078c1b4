// Scenes, the scene catalogue, and direct and background loads.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/object.h"

namespace bz {

class Engine;

// A loaded scene: the roots of its object tree.
class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::string& file() const { return file_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  GameObject* root(const std::string& name) const;

 private:
  friend class Engine;
  friend class GameObject;
  std::string name_;
  std::string file_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// The objects built from a scene file (or a template) before they join the engine.
struct BuiltUnit {
  std::string name;
  std::string file;
  std::vector<std::unique_ptr<GameObject>> roots;
  std::shared_ptr<struct PendingRefs> refs;  // resolved when the unit is registered
  size_t objectCount = 0;
  std::string error;  // non-empty: the build failed with this message
};

// Builds a unit from a scene file. Never throws: errors are in BuiltUnit::error.
// `progress` (optional) goes from 0 to 0.9 while the objects are built.
BuiltUnit buildSceneFile(const std::string& path, const std::string& displayName,
                         std::atomic<float>* progress = nullptr);
BuiltUnit buildSceneText(const std::string& text, const std::string& displayName,
                         const std::string& fileForMessages, std::atomic<float>* progress = nullptr);

// Where builds find content/templates (set by the engine from its content directory).
void setBuildContentDir(const std::string& dir);

// A background load in progress. Progress goes from 0 to 1; it holds at 0.9 until
// allowActivation is set, then the scene replaces the current one between two frames.
class AsyncLoad {
 public:
  ~AsyncLoad();
  float progress() const { return visible_; }
  bool isDone() const { return done_; }
  bool failed() const { return !error_.empty(); }
  const std::string& sceneName() const { return name_; }
  bool allowActivation = true;

 private:
  friend class Engine;
  std::string name_;
  std::string path_;
  std::thread worker_;
  std::atomic<float> built_{0};
  std::atomic<bool> finished_{false};
  BuiltUnit unit_;
  float visible_ = 0;
  bool done_ = false;
  bool deterministic_ = true;
  int64_t startFrame_ = 0;
  std::string error_;
};

// Maps catalogue names to scene files. A set-2 name ("2train") that the catalogue does not
// list uses the file of its set-1 name, but is loaded and reported under its own name.
class SceneCatalogue {
 public:
  bool loadFile(const std::string& path);  // content/catalogue.json
  void add(const std::string& name, const std::string& file);
  std::string fileFor(const std::string& name) const;  // "" when unknown
  const std::string& startScene() const { return start_; }
  std::vector<std::string> names() const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
  std::string start_ = "start";
};

}  // namespace bz

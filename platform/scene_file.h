// Scene files: JSON object trees with behaviours and their field values (docs/scene-format.md).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"
#include "platform/scene.h"

namespace bz {

constexpr int kSceneFormat = 1;

// Line numbers of the values of a JSON text, by JSON pointer ("/objects/0/name").
class LineMap {
 public:
  explicit LineMap(const std::string& text);
  int lineOf(const std::string& pointer) const;  // 0 when unknown
  // The first key written twice in one object ("" when none) and its second line: JSON parsers
  // keep one of the two silently, so the file's author would never see which.
  const std::string& duplicateKey() const { return duplicate_; }
  int duplicateLine() const { return duplicateLine_; }

 private:
  std::unordered_map<std::string, int> lines_;
  std::string duplicate_;
  int duplicateLine_ = 0;
};

// Parses a JSON text read from `file`; throws SceneError "file:line: not valid JSON (...)".
nlohmann::json parseJsonText(const std::string& text, const std::string& file);

// References of a built unit, resolved once its objects are registered.
struct PendingRefs {
  struct Scope {
    // Absolute paths of this scope start at these roots (name as written in the file).
    std::vector<std::pair<std::string, GameObject*>> roots;
  };
  struct Item {
    LoadContext::Deferred d;
    std::shared_ptr<Scope> scope;
  };
  std::vector<Item> items;
  // Throws SceneError on the first reference that names nothing.
  void resolveAll();
};

// Resolves a path against a list of roots ("/A/B": root A, its child B; "./X", "../X"
// relative to `from`). First match in child order at each step.
GameObject* resolvePath(const std::vector<std::pair<std::string, GameObject*>>& roots,
                        const std::string& path, GameObject* from);

// Reads a template or scene file's text; `error` gets "path: cannot open the file".
std::string readTextFile(const std::string& path, std::string* error);

}  // namespace bz

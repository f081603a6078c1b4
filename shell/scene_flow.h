// Scene changes. Every scene load of the app goes through the scene-set rule: in set "1" a
// scene is loaded under its plain name, in any other set under the plain name prefixed with
// "2" ("loading" -> "2loading"). The set is the start scene's `ScenerioNmbr` (splashnew.h).
//
// A scene that cannot be loaded (not in the catalogue, or its file absent) is never asked of
// the engine: these calls write one log line naming it and the current scene stays.
#pragma once

#include <memory>
#include <string>

namespace bz {

class AsyncLoad;

// The scene set of the run: "1", or any other value for the second set.
std::string sceneSet();
// The name `plainName` is loaded under in the set in use.
std::string sceneNameInSet(const std::string& plainName);
// Whether the catalogue names a scene file for `name` and the file is there.
bool sceneExists(const std::string& name);

// Direct load (at the end of this frame) of `plainName` in the set in use. False when that
// scene does not exist.
bool loadBySceneSet(const std::string& plainName);
// Background load in the set in use, with its activation held. nullptr when the scene does
// not exist.
std::shared_ptr<AsyncLoad> loadBySceneSetAsync(const std::string& plainName);

// A scene change asked for by a button: the analytics event "GoToScene" with the plain name
// (once the analytics check has succeeded), then the load in the set in use. A missing scene
// plays wrongEffect instead, and no event is sent.
bool changeSceneWithAnalytics(const std::string& plainName);

}  // namespace bz

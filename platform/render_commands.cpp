// The headless runner's drawing side: the `screenshot FILE` command and the drawing properties of
// print / expect (sprite, sorting, alpha, renderer, text, video.*).
#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "platform/video_player.h"

namespace bz {
namespace {

using json = nlohmann::json;

// Registration happens in the constructor, so the one static instance below adds the command and
// the properties during static initialization, before main runs. A property lambda returns nullopt
// when the object lacks the component it reads.
struct RenderCommands {
  RenderCommands() {
    registerCommand("screenshot", {1, 1, [](Runner& r, const ScriptLine& l) -> std::string {
                                     // The renderer reports failure as text, and an empty string
                                     // means success. The prefix is added only to a real message,
                                     // so an empty result keeps meaning that the command worked.
                                     std::string err =
                                         r.engine().service<Renderer>().screenshot(unquote(l.args[0]));
                                     return err.empty() ? "" : "screenshot: " + err;
                                   }});
    // The order of the lookups decides for an object that has both components: the
    // SpriteRenderer's sprite is reported and the UiImage is not looked at. Sorting and alpha pick
    // their component the same way.
    registerProperty("sprite", [](GameObject& o) -> std::optional<json> {
      if (auto* s = o.get<SpriteRenderer>()) return Codec<Sprite>::toJson(s->sprite);
      if (auto* i = o.get<UiImage>()) return Codec<Sprite>::toJson(i->sprite);
      return std::nullopt;
    });
    registerProperty("sorting", [](GameObject& o) -> std::optional<json> {
      if (auto* s = o.get<SpriteRenderer>()) return json(s->sortingOrder);
      if (auto* c = o.get<Canvas>()) return json(c->sortingOrder);
      return std::nullopt;
    });
    registerProperty("alpha", [](GameObject& o) -> std::optional<json> {
      if (auto* s = o.get<SpriteRenderer>()) return json(s->tint.a);
      if (auto* i = o.get<UiImage>()) return json(i->tint.a);
      if (auto* t = o.get<TextLabel>()) return json(t->tint.a);
      return std::nullopt;
    });
    // A disabled SpriteRenderer still yields a value, json false. Having no SpriteRenderer at all
    // yields nullopt, so a script can tell the two cases apart.
    registerProperty("renderer", [](GameObject& o) -> std::optional<json> {
      if (auto* s = o.get<SpriteRenderer>()) return json(s->enabled());
      return std::nullopt;
    });
    registerProperty("text", [](GameObject& o) -> std::optional<json> {
      if (auto* t = o.get<TextLabel>()) return json(t->text);
      return std::nullopt;
    });
    registerProperty("video.time", [](GameObject& o) -> std::optional<json> {
      if (auto* v = o.get<VideoPlayer>()) return json(roundTime(v->time()));
      return std::nullopt;
    });
    registerProperty("video.length", [](GameObject& o) -> std::optional<json> {
      if (auto* v = o.get<VideoPlayer>()) return json(roundTime(v->length()));
      return std::nullopt;
    });
    registerProperty("video.playing", [](GameObject& o) -> std::optional<json> {
      if (auto* v = o.get<VideoPlayer>()) return json(v->isPlaying());
      return std::nullopt;
    });
  }
} g_renderCommands;

}  // namespace
}  // namespace bz

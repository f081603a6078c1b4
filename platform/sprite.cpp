/*
 * Reads sprites and sorting layers from scene JSON, and turns a SpriteRenderer's fields and its
 * object's transform into one quad for the draw sink. Sprite names are checked when a scene is
 * loaded, against the atlases for that scene file, and when they are assigned later, through the
 * current engine's renderer. In both cases an unknown name stays stored and is reported.
 */
#include "platform/sprite.h"

#include "platform/engine.h"
#include "platform/render.h"

namespace bz {

void Codec<Sprite>::fromJson(const json& j, Sprite& s, LoadContext& c) {
  if (j.is_null()) {
    s = {};
    return;
  }
  if (!j.is_string()) c.fail("expected a sprite name (a string) or null, got " + jsonTypeName(j));
  s.name = j.get<std::string>();
  if (s.name.empty()) return;
  // Builds may run on a worker thread: the atlas indexes are process-wide and immutable.
  auto atlases = atlasesForSceneFile(c.file);
  if (atlases.empty()) return;  // no atlas at all: that was logged once, not once per sprite
  for (auto& a : atlases)
    if (a->find(s.name)) return;
  noteSpriteWarnedAtLoad(s.name);
  c.warn("no sprite \"" + s.name + "\" in the atlas");
}

void Codec<SortingLayer>::fromJson(const json& j, SortingLayer& l, LoadContext& c) {
  static const std::pair<const char*, int> named[] = {
      {"Background", -10}, {"Default", 0}, {"Foreground", 10}, {"UI", 20}};
  if (j.is_string()) {
    std::string n = j.get<std::string>();
    for (auto& [name, v] : named)
      if (n == name) {
        l.value = v;
        return;
      }
    c.fail("unknown sorting layer \"" + n + "\" (use a number or Background, Default, Foreground, UI)");
  }
  int v = 0;
  // Values that are not strings, null included, are left to the integer codec to accept or refuse.
  Codec<int>::fromJson(j, v, c);
  l.value = v;
}

BZ_REGISTER(SpriteRenderer) {
  c.field("sprite", &SpriteRenderer::sprite);
  c.field("color", &SpriteRenderer::tint);
  c.field("flipX", &SpriteRenderer::flipX);
  c.field("flipY", &SpriteRenderer::flipY);
  c.field("sortingLayer", &SpriteRenderer::sortingLayer);
  c.field("sortingOrder", &SpriteRenderer::sortingOrder);
  c.field("maskInteraction", &SpriteRenderer::maskInteraction);
  c.field("size", &SpriteRenderer::size);
}

// The renderer indexes drawables as they join; making it now keeps their creation order.
void SpriteRenderer::awake() {
  if (Engine* e = Engine::current()) e->service<Renderer>();
}

void SpriteRenderer::collectDraws(DrawSink& sink) {
  // An object showing video still emits its quad when it has no sprite name.
  if (sprite.empty() && !showsVideo_) return;
  GameObject& o = obj();
  SpriteQuad q;
  q.sprite = sprite.name;
  q.position = o.position();
  q.rotationDeg = o.rotation();
  Vec3 s = o.lossyScale();
  // The signs are kept, so a negative scale reaches the sink as a mirrored quad.
  q.scale = {s.x, s.y};
  q.size = size;
  q.color = tint;
  q.flipX = flipX;
  q.flipY = flipY;
  q.sortingLayer = sortingLayer;
  q.sortingOrder = sortingOrder;
  q.mask = maskInteraction;
  sink.quad(q);
}

void assignSprite(Sprite& sprite, const std::string& name, const GameObject& owner) {
  // Stored before the check, so the name is kept even when it is not found or no engine is
  // current.
  sprite.name = name;
  if (name.empty()) return;
  if (Engine* e = Engine::current()) {
    Renderer& r = e->service<Renderer>();
    if (!r.findSprite(name)) r.reportMissingSprite(name, owner.path());
  }
}

void SpriteRenderer::setSpriteName(const std::string& name) { assignSprite(sprite, name, obj()); }

BZ_REGISTER(SpriteMask) {
  c.field("sprite", &SpriteMask::sprite);
  c.field("alphaCutoff", &SpriteMask::alphaCutoff);
}

}  // namespace bz

// Properties that tweens and animation clips drive on the drawing components without
// knowing them. A sprite renderer, a UI image and a text label implement ColorProperty; a
// sprite renderer and a UI image SpriteProperty; a UI rectangle AnchoredProperty.
#pragma once

#include <string>

#include "platform/math.h"

namespace bz {

class GameObject;

class ColorProperty {
 public:
  virtual ~ColorProperty() = default;
  virtual Color color() const = 0;
  virtual void setColor(Color c) = 0;
};

class SpriteProperty {
 public:
  virtual ~SpriteProperty() = default;
  virtual std::string spriteName() const = 0;
  virtual void setSpriteName(const std::string& name) = 0;
};

class AnchoredProperty {
 public:
  virtual ~AnchoredProperty() = default;
  virtual Vec2 anchoredPosition() const = 0;
  virtual void setAnchoredPosition(Vec2 p) = 0;
};

// The first behaviour of the object that has the property, or nullptr.
ColorProperty* findColorProperty(const GameObject& o);
SpriteProperty* findSpriteProperty(const GameObject& o);
AnchoredProperty* findAnchoredProperty(const GameObject& o);

}  // namespace bz

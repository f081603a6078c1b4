/*
 * Pairs tweens with timed tasks: the waits in growButtons and close match the tween lengths
 * started beside them, so a duration must be changed in both places. close leaves the pose that
 * the next onEnable animates from, and CrossClick is the way into it.
 */
#include "menus/selection_scene.h"

#include "platform/tween.h"

namespace bz {

BZ_REGISTER(SelectionScene) {
  c.field("NotClickPanel", &SelectionScene::NotClickPanel);
  c.field("_Panel", &SelectionScene::_Panel);
  c.field("AllUiBtns", &SelectionScene::AllUiBtns);
  c.op("CrossClick", &SelectionScene::CrossClick);
}

void SelectionScene::onEnable() {
  if (_Panel) _Panel->obj().setActive(true);
  if (NotClickPanel) tweens().fade(&NotClickPanel->obj(), 0.8f, 0.2f);
  if (_Panel) {
    GameObject* p = &_Panel->obj();
    tweens().anchorPos(p, {0, 0}, 0.7f).setEase(Ease::easeOutBack);
    tweens().scale(p, 1.0f, 0.7f);
    tweens().rotateLocal(p, 0, 0.7f);
  }
  startSequence(growButtons());
}

Task SelectionScene::growButtons() {
  // The panel's tweens take 0.7 s, so the first button starts growing as the panel lands.
  co_await wait(0.7);
  for (size_t i = 0; i < AllUiBtns.size(); ++i) {
    if (GameObject* b = AllUiBtns[i].get()) tweens().scale(b, 1.0f, 0.2f);
    co_await wait(0.05);
  }
}

void SelectionScene::CrossClick() {
  // A close during the opening must not let the opening grow buttons again behind it.
  stopSequences();
  if (_Panel) {
    GameObject* p = &_Panel->obj();
    tweens().anchorPos(p, {-1247, -476}, 0.6f).setEase(Ease::easeInBack);
    tweens().scale(p, 0.76f, 0.6f);
    tweens().rotateLocal(p, 21, 0.6f);
  }
  for (const ObjRef& b : AllUiBtns)
    if (b) tweens().scale(b.get(), 0.0f, 0.2f);
  startSequence(close());
}

Task SelectionScene::close() {
  co_await wait(0.6);
  if (NotClickPanel) tweens().fade(&NotClickPanel->obj(), 0, 0.15f);
  co_await wait(0.15);
  if (_Panel) {
    _Panel->obj().setActive(false);
    // The exit ends at (-1247, -476) and 21 degrees; the mirrored pose makes the next entry come
    // from the opposite side.
    _Panel->setAnchoredPosition({1247, 476});
    _Panel->obj().setLocalScale({0.76f, 0.76f, 0.76f});
    _Panel->obj().setLocalRotation(-21);
  }
  // Comes last, so the object is inactive and its next activation runs onEnable again.
  obj().setActive(false);
}

}  // namespace bz

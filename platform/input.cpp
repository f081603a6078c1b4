/*
 * Turns raw touch, pointer and tilt events into the input state of one frame. The feeding calls
 * only check and store events; update(), hooked to the Input phase, turns them into touches with
 * phases, a pointer with pressed and released flags, and the current tilt. Events that would hide
 * a press or lift stay queued for the next frame, so a quick tap shows both. The desktop calls
 * translate mouse, mirror key, touch screen and tilt keys into the same feeds.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

namespace bz {

Input::Input() = default;

Input::Input(Engine& engine) : engine_(&engine) {
  engine.onPhase(Phase::Input, [this] { update(); });
}

// Without a live engine it hands out one shared instance that no phase updates, so its reported
// state never advances by itself.
Input& Input::get() {
  Engine* e = Engine::current();
  if (!e) {
    static Input idle;
    return idle;
  }
  return e->service<Input>();
}

const Touch& Input::touch(int index) const {
  static const Touch none;
  return index >= 0 && index < int(touches_.size()) ? touches_[index] : none;
}

const Touch* Input::touchById(int finger) const {
  for (const Touch& t : touches_)
    if (t.fingerId == finger) return &t;
  return nullptr;
}

void Input::feed(const RawTouch& e) {
  if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y) || e.finger < 0) return;
  ++fed_;
  pending_.push_back(e);
  // Finger 0 drives the pointer here, so callers feeding it must not queue the pointer event as
  // well.
  if (e.finger == 0) queuePointerFromFinger(e);
}

void Input::queuePointerFromFinger(const RawTouch& e) {
  RawPointer p;
  p.position = e.position;
  p.kind = e.kind == RawTouch::Down   ? RawPointer::Down
           : e.kind == RawTouch::Move ? RawPointer::Move
                                      : RawPointer::Up;
  pendingPointer_.push_back(p);
}

void Input::feedPointer(const RawPointer& e) {
  if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) return;
  ++fed_;
  pendingPointer_.push_back(e);
}

void Input::setAcceleration(Vec3 g) {
  if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) return;
  ++fed_;
  pendingAccel_ = g;
}

void Input::update() {
  // A lifted touch stays visible for exactly one frame; erasing it first also frees its id for a
  // queued new press.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
  });
  const size_t carried = touches_.size();
  std::vector<Vec2> before(carried);
  for (size_t i = 0; i < carried; ++i) before[i] = touches_[i].position;
  std::vector<bool> changed(carried, false);  // began or lifted this frame

  // A finger's down or lift closes its frame: its later events wait for the next one.
  std::vector<int> closed;
  auto isClosed = [&](int f) { return std::find(closed.begin(), closed.end(), f) != closed.end(); };
  std::vector<RawTouch> later;
  // Down, Up, Down of one finger in a single frame gives Began now, Ended next frame and, after
  // the erase, Began again in the third.
  for (const RawTouch& e : pending_) {
    if (isClosed(e.finger)) {
      later.push_back(e);
      continue;
    }
    int idx = -1;
    for (size_t i = 0; i < touches_.size(); ++i)
      if (touches_[i].fingerId == e.finger) idx = int(i);
    if (e.kind == RawTouch::Down && idx < 0) {
      touches_.push_back({e.finger, TouchPhase::Began, e.position, {}, e.position});
      changed.push_back(true);
      closed.push_back(e.finger);
    } else if (idx < 0) {
      // a move or lift of a finger that is not down: nothing to report
    } else if (e.kind == RawTouch::Up || e.kind == RawTouch::Cancel) {
      touches_[idx].phase = e.kind == RawTouch::Up ? TouchPhase::Ended : TouchPhase::Cancelled;
      touches_[idx].position = e.position;
      changed[idx] = true;
      closed.push_back(e.finger);
    } else {
      touches_[idx].position = e.position;  // a move, or a second down of a finger already down
    }
  }
  pending_.swap(later);

  // Only carried touches are compared, so a new one keeps Began. From x 10, moves to 14 and then
  // 12 give Moved with a delta of 2; ending back at 10 gives Stationary.
  for (size_t i = 0; i < carried; ++i) {
    Touch& t = touches_[i];
    t.deltaPosition = t.position - before[i];
    if (!changed[i]) t.phase = t.position == before[i] ? TouchPhase::Stationary : TouchPhase::Moved;
  }

  pointerPressed_ = pointerReleased_ = false;
  bool pointerClosed = false;
  std::vector<RawPointer> laterPointer;
  for (const RawPointer& e : pendingPointer_) {
    // Events after a press or release wait, moves included, so pointerPos_ is where that change
    // happened.
    if (pointerClosed) {
      laterPointer.push_back(e);
      continue;
    }
    pointerPos_ = e.position;
    if (e.kind == RawPointer::Down && !pointerHeld_) {
      pointerHeld_ = pointerPressed_ = pointerClosed = true;
    } else if (e.kind == RawPointer::Up && pointerHeld_) {
      pointerHeld_ = false;
      pointerReleased_ = pointerClosed = true;
    }
  }
  pendingPointer_.swap(laterPointer);

  accel_ = pendingAccel_;
}

// --- desktop window ---------------------------------------------------------------------

bool Input::fingerInUse(int finger) const {
  if (finger == mouseFinger_ || finger == mirrorFinger_) return true;
  for (auto& [key, f] : screenFingers_)
    if (f.id == finger) return true;
  return false;
}

// Ids in use are skipped, so the mouse and a screen finger never share one touch.
int Input::freeFinger(int from) const {
  int f = from;
  while (fingerInUse(f)) ++f;
  return f;
}

namespace {
// A point reflection through the screen centre: on 1920 by 1080, (100, 200) becomes (1820, 880).
Vec2 mirrored(const Engine* e, Vec2 p) {
  if (!e) return p;
  return {float(e->screenWidth()) - p.x, float(e->screenHeight()) - p.y};
}
}  // namespace

void Input::mouseButton(bool down, Vec2 pos) {
  mousePos_ = pos;
  if (down == mouseDown_) {
    mouseMove(pos);
    return;
  }
  mouseDown_ = down;
  if (down) {
    mouseFinger_ = freeFinger(kMouseFinger);
    feed({mouseFinger_, RawTouch::Down, pos});
    if (mouseFinger_ != 0) feedPointer({RawPointer::Down, pos});
    if (mirrorHeld_) mirrorKey(true);
  } else {
    // The lift must be fed before mouseFinger_ is reset, because feed() drops negative ids.
    feed({mouseFinger_, RawTouch::Up, pos});
    if (mouseFinger_ != 0) feedPointer({RawPointer::Up, pos});
    mouseFinger_ = -1;
    if (mirrorFinger_ >= 0) {
      feed({mirrorFinger_, RawTouch::Up, mirrored(engine_, pos)});
      mirrorFinger_ = -1;
    }
  }
}

void Input::mouseMove(Vec2 pos) {
  mousePos_ = pos;
  if (!mouseDown_) {
    feedPointer({RawPointer::Move, pos});
    return;
  }
  feed({mouseFinger_, RawTouch::Move, pos});
  if (mouseFinger_ != 0) feedPointer({RawPointer::Move, pos});
  if (mirrorFinger_ >= 0) feed({mirrorFinger_, RawTouch::Move, mirrored(engine_, pos)});
}

void Input::mirrorKey(bool held) {
  // Remembered even with the button up, so a later press can start the mirrored finger.
  mirrorHeld_ = held;
  if (held && mouseDown_ && mirrorFinger_ < 0) {
    mirrorFinger_ = freeFinger(kMirrorFinger);
    feed({mirrorFinger_, RawTouch::Down, mirrored(engine_, mousePos_)});
  } else if (!held && mirrorFinger_ >= 0) {
    feed({mirrorFinger_, RawTouch::Up, mirrored(engine_, mousePos_)});
    mirrorFinger_ = -1;
  }
}

void Input::screenFinger(int64_t touchDevice, int64_t finger, RawTouch::Kind kind, Vec2 pos) {
  const auto key = std::make_pair(touchDevice, finger);
  auto it = screenFingers_.find(key);
  if (kind == RawTouch::Down && it == screenFingers_.end()) {
    int id = freeFinger(0);
    screenFingers_[key] = {id, pos};
    feed({id, RawTouch::Down, pos});
    return;
  }
  if (it == screenFingers_.end()) return;
  // Copied out because the erase below invalidates the iterator while feed() still needs the id.
  int id = it->second.id;
  it->second.pos = pos;
  if (kind == RawTouch::Up || kind == RawTouch::Cancel) screenFingers_.erase(it);
  feed({id, kind == RawTouch::Down ? RawTouch::Move : kind, pos});
}

// Cancelled touches do not report Ended, but the pointer still gets an Up, so it does not stay
// held.
void Input::focusLost() {
  if (mouseDown_) {
    feed({mouseFinger_, RawTouch::Cancel, mousePos_});
    if (mouseFinger_ != 0) feedPointer({RawPointer::Up, mousePos_});
    if (mirrorFinger_ >= 0) feed({mirrorFinger_, RawTouch::Cancel, mirrored(engine_, mousePos_)});
  }
  mouseDown_ = false;
  mouseFinger_ = mirrorFinger_ = -1;
  for (auto& [key, f] : screenFingers_) feed({f.id, RawTouch::Cancel, f.pos});
  screenFingers_.clear();
}

void Input::keyTilt(bool left, bool right, bool up, bool down) {
  float x = (float(right) - float(left)) * kKeyTilt;
  float y = (float(up) - float(down)) * kKeyTilt;
  // z completes a unit vector: x 0.6 with y 0 gives -0.8, and no keys give -1. The max keeps the
  // square root's argument from going negative.
  setAcceleration({x, y, -std::sqrt(std::max(0.0f, 1 - x * x - y * y))});
}

}  // namespace bz

// Touches, the pointer and the device's tilt, as a phone reports them.
//
// One service per engine (`Input::get()`, or `engine.service<Input>()`). Every source feeds the
// same raw events between frames: the desktop window, the headless commands and tests. The
// state that behaviours read is worked out once per frame, in Phase::Input, before start() and
// update() run, and stays the same for the whole frame.
//
// Touch phases, per frame:
//   began       the finger went down since the last frame (delta 0)
//   moved       it is down and its position changed
//   stationary  it is down and did not move
//   ended       it lifted (position: where it lifted); the touch is gone the next frame
//   cancelled   the system took it away (focus lost, too many fingers); gone the next frame
// Touches are listed in the order of their fingers' first contact. A frame shows at most one
// began or one ended/cancelled per finger: a finger that went down and up between two frames
// shows began in one frame and ended in the next, and nothing between frames is ever lost. A
// down also holds back that finger's later events to the next frame, so `began` always carries
// the position where the finger landed.
//
// The pointer (mouse button 0) follows finger 0: finger 0 going down presses it, moving moves
// it, lifting or cancelling releases it. feedPointer() drives it alone (a mouse hovering, the
// headless `pointer` command). Pressed/released-this-frame obey the same one-change-per-frame
// rule as touches.
//
// Acceleration is in g along the device's axes: x to the right of the screen, y up, z out of
// the screen towards the viewer; lying flat, screen up, it reads (0, 0, -1), the default.
//
// Positions are screen pixels, origin at the top left, y down (Camera::screenToWorld takes
// them as they are).
//
// --- For the desktop window ---------------------------------------------------------------
// The window only translates SDL events; the rules live here:
//   * Turn off SDL's synthetic duplicates: SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0") and
//     SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0") before SDL_Init, and also drop mouse events
//     whose `which` is SDL_TOUCH_MOUSEID and finger events whose touchId is SDL_MOUSE_TOUCHID.
//   * Left button and motion: mouseButton(down, pos) and mouseMove(pos). The mouse is finger 0
//     and the pointer at once (through the rule above, so there are no double events); moving
//     with the button up moves the pointer only.
//   * Shift (either key): mirrorKey(held). While Shift is held with the left button down, a
//     second finger, id 1, touches the point mirrored through the screen's centre, so a grown-up
//     can try two-finger gestures (the parental gate, the piano) with a mouse.
//   * SDL_FINGERDOWN/MOTION/UP: screenFinger(touchId, fingerId, kind, pos) with pos = the
//     event's normalized x, y times the window size. Screen fingers get the lowest free id
//     from 0, as a phone numbers them, so the first finger is finger 0 and drives the pointer;
//     a finger that lands while the mouse holds 0 (or the mirror finger holds 1) gets the next
//     free id.
//   * Lost focus (SDL_WINDOWEVENT_FOCUS_LOST): focusLost() cancels every finger.
//   * Arrow keys: keyTilt(left, right, up, down) whenever one changes, and only when the
//     machine has no accelerometer; each key tilts the device by kKeyTilt g on its axis.
//   * An accelerometer (SDL sensor, m/s^2): setAcceleration(v / 9.81 with the axes above).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"

namespace bz {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

struct Touch {
  int fingerId = -1;
  TouchPhase phase = TouchPhase::Cancelled;
  Vec2 position;       // pixels
  Vec2 deltaPosition;  // pixels since the last frame
  Vec2 startPosition;  // where the finger landed
};

struct RawTouch {
  enum Kind { Down, Move, Up, Cancel };
  int finger = 0;
  Kind kind = Down;
  Vec2 position;
};

struct RawPointer {
  enum Kind { Down, Move, Up };
  Kind kind = Move;
  Vec2 position;
};

class Input : public Service {
 public:
  static constexpr int kMouseFinger = 0;
  static constexpr int kMirrorFinger = 1;
  static constexpr float kKeyTilt = 0.5f;

  explicit Input(Engine& engine);

  // The service of the current engine. Without an engine, an idle one that reads as no input.
  static Input& get();

  // --- state of this frame --------------------------------------------------------------
  int touchCount() const { return int(touches_.size()); }
  // By index, 0 .. touchCount()-1; outside that, a touch with finger id -1, cancelled.
  const Touch& touch(int index) const;
  // The touch of a finger id, or nullptr.
  const Touch* touchById(int finger) const;
  const std::vector<Touch>& touches() const { return touches_; }

  bool pointerHeld() const { return pointerHeld_; }
  bool pointerPressed() const { return pointerPressed_; }    // went down this frame
  bool pointerReleased() const { return pointerReleased_; }  // went up this frame
  Vec2 pointerPosition() const { return pointerPos_; }

  Vec3 acceleration() const { return accel_; }

  // --- raw events (applied at the next frame's Input phase) -----------------------------
  void feed(const RawTouch& e);
  void feedPointer(const RawPointer& e);
  void setAcceleration(Vec3 g);
  // Raw events fed so far (all kinds), for counting.
  uint64_t eventsFed() const { return fed_; }

  // --- desktop window ---------------------------------------------------------------------
  void mouseButton(bool down, Vec2 pos);
  void mouseMove(Vec2 pos);
  void mirrorKey(bool held);
  void screenFinger(int64_t touchDevice, int64_t finger, RawTouch::Kind kind, Vec2 pos);
  void focusLost();
  void keyTilt(bool left, bool right, bool up, bool down);

  // Works out this frame's state from the events fed since the last one (Phase::Input).
  void update();

 private:
  Input();
  void queuePointerFromFinger(const RawTouch& e);
  int freeFinger(int from) const;
  bool fingerInUse(int finger) const;

  Engine* engine_ = nullptr;
  std::vector<Touch> touches_;
  std::vector<RawTouch> pending_;
  std::vector<RawPointer> pendingPointer_;
  bool pointerHeld_ = false, pointerPressed_ = false, pointerReleased_ = false;
  Vec2 pointerPos_;
  Vec3 accel_{0, 0, -1};
  Vec3 pendingAccel_{0, 0, -1};
  uint64_t fed_ = 0;

  // Window glue: which finger ids the window's sources hold right now.
  bool mouseDown_ = false, mirrorHeld_ = false;
  int mouseFinger_ = -1, mirrorFinger_ = -1;
  Vec2 mousePos_;
  struct ScreenFinger {
    int id;
    Vec2 pos;
  };
  std::map<std::pair<int64_t, int64_t>, ScreenFinger> screenFingers_;
};

}  // namespace bz

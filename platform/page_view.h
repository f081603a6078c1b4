// PageView: a page-snapping scroll view in the world, for the selection screens.
//
// The pages are the children of `content`, side by side along x (with layoutPages, page i is put
// at local x = i * pageWidth when the view wakes). A finger that lands inside the view's area
// (`size`, centred on the view's object), and not on a collider outside the pages (an arrow
// button, say: that touch is the button's), drags the content along x, 1:1 with the finger in world
// units of the main camera; past the first and the last page the content follows with
// `edgeResistance`. When the finger lifts, a quick swipe (faster than `flingSpeed`) goes to the
// next or previous page, anything slower to the page nearest the centre; the content eases into
// place over `snapDuration` (a tween, easeOutCubic). A finger landing while it eases catches it.
//
// Positions are in the frame of the content's parent (normally the view's object itself); the
// view's centre is the origin of the view's object in that frame.
//
// Reports. Every frame, a page whose centre is within a tenth of pageWidth of the view's centre
// is "settled"; when it is not the current page, the view calls TargetedPanel(page, current) on
// the page receiver (below) and makes that page current. Crossing several pages in one swipe
// reports each of them in turn. A view reports only to a receiver in its own scene: without one,
// pages change silently.
//
// Each frame in which the content moved (under a finger or easing into place, not the jump to the
// start page) sends `scrollOp` (no argument) to `scrollTarget`, when both are set. After each report,
// `settleOp` goes to `settleTarget` with the new page as its integer argument (to remember the page, say).
//
// Start page. Each time the view becomes active it jumps, without reporting, to the page read from
// the static field named by `startPageFrom` ("Class::field", an integer), or to `startPage` when
// that is empty; out-of-range pages are clamped with a log line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/tween.h"

namespace bz {

// What a page view reports to. The class that owns the shared receiver installs a lookup for it
// once (setPageReceiverLookup); the lookup returns nullptr when there is none.
class PageReceiver {
 public:
  virtual ~PageReceiver() = default;
  virtual void TargetedPanel(int val, int lastval) = 0;
};
// The receiver must also be a Behaviour (the view checks that it lives in its own scene).
// Returns the lookup installed before.
std::function<PageReceiver*()> setPageReceiverLookup(std::function<PageReceiver*()> lookup);

class PageView : public Behaviour {
  BZ_BEHAVIOUR(PageView, Behaviour)
 public:
  ObjRef content;               // moved by the finger; its children are the pages, in order
  float pageWidth = 12;         // distance between page centres (content's parent units)
  bool layoutPages = true;      // put page i at local x = i * pageWidth on waking
  Vec2 size{19.2f, 9.6f};       // touch area, world units, centred on the view's object
  float flingSpeed = 4;         // units per second: a release faster than this changes page
  float snapDuration = 0.35f;   // seconds to ease into place
  float edgeResistance = 0.3f;  // 0..1: how far the content follows the finger past the ends
  ObjRef scrollTarget;          // receives scrollOp in each frame the content moved
  std::string scrollOp;         // e.g. "IsScolered"
  ObjRef settleTarget;          // receives settleOp with the page each time a new page settles
  std::string settleOp;         // e.g. "BAckTo"
  std::string startPageFrom;    // "Class::field": static integer naming the start page
  int startPage = 0;            // used when startPageFrom is empty
  int currentPage = 0;          // the settled page (read it; set it through goToPage)

  int pageCount() const;
  // Moves to a page (clamped): eased, or at once. Reports as usual when it gets there.
  void goToPage(int page, bool animate = true);
  bool isDragging() const { return finger_ >= 0; }
  // Centre of the view in pages (1.5: halfway between page 1 and page 2).
  float scrollPosition() const;

  // Messages for arrow buttons.
  void NextPage() { goToPage(targetPage() + 1); }
  void PreviousPage() { goToPage(targetPage() - 1); }
  void GoToPage(int page) { goToPage(page); }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  struct Sample {
    double t;
    float x;
  };
  // Page centres in the content's parent frame, in page order.
  void pageCentres(std::vector<float>& out) const;
  float viewCentre() const;           // in the content's parent frame
  float toParentX(Vec3 world) const;  // a world point's x in the content's parent frame
  int nearestPage(const std::vector<float>& centres) const;
  bool landsOnOtherCollider(Vec3 world) const;
  int targetPage() const;  // where the content is heading (or is)
  void beginDrag(int finger, Vec3 world);
  void dragTo(Vec3 world);
  void release(bool fling);
  void snapTo(int page, float duration);  // eases over `duration`, or jumps when it is 0
  void checkSettled();
  int readStartPage() const;

  int finger_ = -1;
  float grabX_ = 0;         // finger x at the grab (parent frame)
  float grabContentX_ = 0;  // content x at the grab
  int grabPage_ = 0;
  double lastMove_ = 0;  // when the finger last moved
  float seenX_ = 0;      // content x when the last scroll event went out
  int heading_ = -1;     // page the snap goes to, -1 when none
  std::vector<Sample> samples_;
  TweenHandle snap_;
};

}  // namespace bz

/*
 * Scrolls a row of pages under a finger and eases the chosen page into the centre. Each frame
 * update() feeds one touch through beginDrag, dragTo and release; release picks a page and hands
 * it to snapTo, which starts the tween. Page centres are not cached but derived from the content's
 * current transform whenever they are needed. Drag and tween exclude each other: a grab kills the
 * tween, and goToPage does nothing during a drag. In update(), scroll events and page reports
 * follow the touch handling, so they see the position it produced.
 */
#include "platform/page_view.h"

#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace bz {

namespace {
std::function<PageReceiver*()>& receiverLookup() {
  static std::function<PageReceiver*()> lookup;
  return lookup;
}

// How far back the release speed is measured: long enough to smooth a frame's jitter, short
// enough that a finger which stopped before lifting does not fling.
constexpr double kVelocityWindow = 0.1;
// A finger that has not moved for this long before lifting has stopped: no fling.
constexpr double kStoppedAfter = 0.04;
}  // namespace

// After the swap the parameter holds the previous lookup, so a caller can keep it and put it back
// later.
std::function<PageReceiver*()> setPageReceiverLookup(std::function<PageReceiver*()> lookup) {
  std::swap(receiverLookup(), lookup);
  return lookup;
}

BZ_REGISTER(PageView) {
  c.field("content", &PageView::content);
  c.field("pageWidth", &PageView::pageWidth);
  c.field("layoutPages", &PageView::layoutPages);
  c.field("size", &PageView::size);
  c.field("flingSpeed", &PageView::flingSpeed);
  c.field("snapDuration", &PageView::snapDuration);
  c.field("edgeResistance", &PageView::edgeResistance);
  c.field("scrollTarget", &PageView::scrollTarget);
  c.field("scrollOp", &PageView::scrollOp);
  c.field("settleTarget", &PageView::settleTarget);
  c.field("settleOp", &PageView::settleOp);
  c.field("startPageFrom", &PageView::startPageFrom);
  c.field("startPage", &PageView::startPage);
  c.field("currentPage", &PageView::currentPage);
  c.op("NextPage", &PageView::NextPage);
  c.op("PreviousPage", &PageView::PreviousPage);
  c.op("GoToPage", &PageView::GoToPage);
}

int PageView::pageCount() const { return content ? int(content->childCount()) : 0; }

void PageView::awake() {
  if (!content) {
    log("PageView on " + obj().path() + ": no content set, nothing to scroll");
    return;
  }
  // scrollPosition divides by pageWidth, and the settle and fling tolerances are a tenth of it, so
  // it has to be positive.
  if (pageWidth <= 0) {
    log("PageView on " + obj().path() + ": pageWidth must be above 0, using 1");
    pageWidth = 1;
  }
  if (layoutPages) {
    for (size_t i = 0; i < content->childCount(); ++i) {
      GameObject* p = content->child(i);
      Vec3 lp = p->localPosition();
      p->setLocalPosition({float(i) * pageWidth, lp.y, lp.z});
    }
  }
}

void PageView::onEnable() {
  finger_ = -1;
  samples_.clear();
  heading_ = -1;
  snap_.kill();
  int n = pageCount();
  if (n == 0) return;
  int page = readStartPage();
  if (page < 0 || page >= n) {
    int clamped = std::clamp(page, 0, n - 1);
    log("PageView on " + obj().path() + ": start page " + std::to_string(page) + " is not one of its " +
        std::to_string(n) + " pages, starting at " + std::to_string(clamped));
    page = clamped;
  }
  std::vector<float> centres;
  pageCentres(centres);
  // Adding the gap between view centre and page centre centres the page: with content x 0, view
  // centre 0 and page 2 at 24, x becomes -24. Setting seenX_ and currentPage afterwards keeps the
  // next update from sending scrollOp or reporting this jump.
  Vec3 lp = content->localPosition();
  content->setLocalPosition({lp.x + viewCentre() - centres[page], lp.y, lp.z});
  seenX_ = content->localPosition().x;
  currentPage = page;
}

// Ends a drag without snapping, so the content may be left between two pages; onEnable places it
// again.
void PageView::onDisable() {
  finger_ = -1;
  samples_.clear();
  snap_.kill();
  heading_ = -1;
}

// Runs at each enable, so a changed static takes effect the next time the view opens. A missing
// separator, class or field, or a non-integer value, falls back to startPage.
int PageView::readStartPage() const {
  if (startPageFrom.empty()) return startPage;
  auto sep = startPageFrom.find("::");
  const ClassInfo* cls = sep == std::string::npos ? nullptr : findClass(startPageFrom.substr(0, sep));
  const FieldInfo* f = cls ? cls->staticField(startPageFrom.substr(sep + 2)) : nullptr;
  if (f) {
    json v = f->read(nullptr);
    if (v.is_number_integer()) return v.get<int>();
  }
  log("PageView on " + obj().path() + ": startPageFrom \"" + startPageFrom +
      "\" is not a static integer field (Class::field), starting at page " + std::to_string(startPage));
  return startPage;
}

// A child's x is in the content's own units, hence the scale: content at -12, child at 24 and
// scale 0.5 give a centre of 0.
void PageView::pageCentres(std::vector<float>& out) const {
  out.clear();
  if (!content) return;
  Vec3 lp = content->localPosition();
  float sx = content->localScale().x;
  for (auto& p : content->children()) out.push_back(lp.x + p->localPosition().x * sx);
}

float PageView::toParentX(Vec3 world) const {
  GameObject* parent = content ? content->parent() : nullptr;
  return parent ? parent->inverseTransformPoint(world).x : world.x;
}

float PageView::viewCentre() const { return toParentX(obj().position()); }

// The strict comparison gives a tie to the lower page. An empty list also yields 0, so callers
// make sure there are pages before using it as an index.
int PageView::nearestPage(const std::vector<float>& centres) const {
  float c = viewCentre();
  int best = 0;
  for (int i = 1; i < int(centres.size()); ++i)
    if (std::fabs(centres[i] - c) < std::fabs(centres[best] - c)) best = i;
  return best;
}

// Counts from the page being eased to, so two quick NextPage calls from page 0 lead to page 2.
int PageView::targetPage() const {
  if (heading_ >= 0 && snap_.isActive()) return heading_;
  return currentPage;
}

float PageView::scrollPosition() const {
  std::vector<float> centres;
  pageCentres(centres);
  if (centres.empty()) return 0;
  return (viewCentre() - centres[0]) / pageWidth;
}

void PageView::update() {
  if (!content || pageCount() == 0) return;
  Camera* cam = Camera::main();
  Input& in = Input::get();
  if (cam) {
    if (finger_ < 0) {
      Vec3 centre = obj().position();
      for (const Touch& t : in.touches()) {
        if (t.phase != TouchPhase::Began) continue;
        Vec3 w = cam->screenToWorld(t.position);
        if (std::fabs(w.x - centre.x) > size.x / 2 || std::fabs(w.y - centre.y) > size.y / 2) continue;
        if (landsOnOtherCollider(w)) continue;
        beginDrag(t.fingerId, w);
        break;
      }
    } else if (const Touch* t = in.touchById(finger_)) {
      if (t->phase != TouchPhase::Began) dragTo(cam->screenToWorld(t->position));
      // dragTo has already applied the final position, so the release speed includes the last
      // movement. A cancelled touch, or one no longer listed, snaps to the nearest page without a
      // fling.
      if (t->phase == TouchPhase::Ended) release(true);
      if (t->phase == TouchPhase::Cancelled) release(false);
    } else {
      release(false);
    }
  }
  if (heading_ >= 0 && !snap_.isActive()) heading_ = -1;
  if (float x = content->localPosition().x; x != seenX_) {
    seenX_ = x;
    if (scrollTarget && !scrollOp.empty()) sendMessage(scrollTarget.get(), scrollOp);
  }
  checkSettled();
}

bool PageView::landsOnOtherCollider(Vec3 world) const {
  Collider2D* c = Physics::get().overlapPoint(world.xy());
  if (!c) return false;
  for (GameObject* o = c->gameObject(); o; o = o->parent())
    if (o == content.get()) return false;
  return true;
}

// The tween has to stop first, or it would go on writing the content's x against the finger.
// grabPage_ is the page a fling counts from.
void PageView::beginDrag(int finger, Vec3 world) {
  snap_.kill();
  heading_ = -1;
  finger_ = finger;
  grabX_ = toParentX(world);
  grabContentX_ = content->localPosition().x;
  std::vector<float> centres;
  pageCentres(centres);
  grabPage_ = nearestPage(centres);
  samples_.clear();
  lastMove_ = Engine::current()->time();
  samples_.push_back({lastMove_, grabX_});
}

void PageView::dragTo(Vec3 world) {
  float fx = toParentX(world);
  double now = Engine::current()->time();
  if (fx != samples_.back().x) lastMove_ = now;
  // One sample older than the window is kept so the speed spans all of it: at time 1.00 with
  // samples at 0.85, 0.88 and 0.92, the first is dropped and 0.88 stays.
  samples_.push_back({now, fx});
  while (samples_.size() > 2 && samples_[1].t < now - kVelocityWindow) samples_.erase(samples_.begin());

  std::vector<float> centres;
  pageCentres(centres);
  Vec3 lp = content->localPosition();
  // Content x that centres the first / the last page.
  float hi = lp.x + viewCentre() - centres.front();
  float lo = lp.x + viewCentre() - centres.back();
  // Measured from the grab, not from the last frame, so resistance applies once to the whole
  // overshoot: with hi 0 and edgeResistance 0.3, a raw x of 10 gives 3.
  float x = grabContentX_ + (fx - grabX_);
  if (x > hi) x = hi + (x - hi) * edgeResistance;
  if (x < lo) x = lo + (x - lo) * edgeResistance;
  if (x != lp.x) content->setLocalPosition({x, lp.y, lp.z});
}

void PageView::release(bool mayFling) {
  finger_ = -1;
  float v = 0;
  if (samples_.size() >= 2 && Engine::current()->time() - lastMove_ <= kStoppedAfter) {
    const Sample& a = samples_.front();
    const Sample& b = samples_.back();
    if (b.t > a.t) v = float((b.x - a.x) / (b.t - a.t));
  }
  samples_.clear();

  std::vector<float> centres;
  pageCentres(centres);
  const int n = int(centres.size());
  const float c = viewCentre();
  const float tol = pageWidth / 10;
  int target = nearestPage(centres);
  if (mayFling && std::fabs(v) > flingSpeed) {
    // Looks for the first page not yet dragged past. With pages 12 apart and tol 1.2, a drag of 5
    // from page 0 leaves centres -5, 7, 19 and gives page 1; a drag of 13.5 leaves -13.5, -1.5,
    // 10.5 and gives page 2.
    if (v < 0) {
      // Content moving left: the next page, or further when the finger already dragged past it.
      int k = n - 1;
      for (int i = 0; i < n; ++i)
        if (centres[i] >= c - tol) {
          k = i;
          break;
        }
      // grabPage_ + 1 ensures progress of at least one page; beyond the last page the clamp below
      // brings it back.
      target = std::max(grabPage_ + 1, k);
    } else {
      int k = 0;
      for (int i = n - 1; i >= 0; --i)
        if (centres[i] <= c + tol) {
          k = i;
          break;
        }
      target = std::min(grabPage_ - 1, k);
    }
  }
  snapTo(std::clamp(target, 0, n - 1), snapDuration);
}

void PageView::snapTo(int page, float duration) {
  std::vector<float> centres;
  pageCentres(centres);
  Vec3 lp = content->localPosition();
  float x = lp.x + viewCentre() - centres[page];
  snap_.kill();
  if (std::fabs(x - lp.x) < 1e-4f || duration <= 0) {
    content->setLocalPosition({x, lp.y, lp.z});
    heading_ = -1;
    return;
  }
  heading_ = page;
  snap_ = tweens().moveLocalX(content.get(), x, duration).setEase(Ease::easeOutCubic);
}

// Without animation the page report goes out within this call instead of at the next update.
void PageView::goToPage(int page, bool animate) {
  int n = pageCount();
  if (n == 0 || isDragging()) return;
  snapTo(std::clamp(page, 0, n - 1), animate ? snapDuration : 0);
  if (!animate) checkSettled();
}

void PageView::checkSettled() {
  std::vector<float> centres;
  pageCentres(centres);
  if (centres.empty()) return;
  int page = nearestPage(centres);
  if (std::fabs(centres[page] - viewCentre()) >= pageWidth / 10 || page == currentPage) return;
  int last = currentPage;
  // Updated before the callbacks, so a receiver that reads currentPage or moves the view again
  // does not set off the same report twice.
  currentPage = page;
  PageReceiver* r = receiverLookup() ? receiverLookup()() : nullptr;
  auto* b = dynamic_cast<Behaviour*>(r);
  if (b && b->gameObject() && b->gameObject()->scene() == obj().scene())
    Engine::current()->guarded(b, "TargetedPanel", [&] { r->TargetedPanel(page, last); });
  if (settleTarget && !settleOp.empty()) sendMessage(settleTarget.get(), settleOp, page);
}

}  // namespace bz

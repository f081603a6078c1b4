#include "menus/selection_rotator.h"

#include "menus/language_objects.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "shell/loadscene.h"

namespace bz {

Ref<SelectionRotator> SelectionRotator::instance;

namespace {
// Scroll events further apart than this belong to separate swipes.
constexpr double kSwipeGap = 0.15;
}  // namespace

BZ_REGISTER(SelectionRotator) {
  c.field("pos", &SelectionRotator::pos);
  c.field("textAnim", &SelectionRotator::textAnim);
  c.field("soundsSelection", &SelectionRotator::soundsSelection);
  c.field("soundsSelectionAr", &SelectionRotator::soundsSelectionAr);
  c.field("src", &SelectionRotator::src);
  c.field("left", &SelectionRotator::left);
  c.field("right", &SelectionRotator::right);
  c.field("posch", &SelectionRotator::posch);
  c.field("check", &SelectionRotator::check);
  c.staticField("instance", &SelectionRotator::instance);
  c.op("IsScolered", &SelectionRotator::IsScolered);
}

namespace {
[[maybe_unused]] const bool g_reportsGoHere = [] {
  setPageReceiverLookup([]() -> PageReceiver* { return SelectionRotator::instance.get(); });
  return true;
}();
}  // namespace

void SelectionRotator::onEnable() {
  if (!instance) instance = this;
  if (pos) posch = pos->localPosition();
  raise(Loadscene::levelloaded, "selectiontextup");
  speak(Loadscene::levelloaded);
}

void SelectionRotator::TargetedPanel(int val, int lastval) {
  raise(lastval, "selectiontext");
  raise(val, "selectiontextup");
  speak(val);
}

void SelectionRotator::IsScolered() {
  const double now = Engine::current() ? Engine::current()->time() : 0;
  if (check && pos) {
    const AudioClip& swipe = posch.x > pos->localPosition().x ? left : right;
    // The page view sends this in every frame the pages move: one swipe sound per swipe (a
    // pause in the events starts a new one), and another when they turn back once the first
    // has ended, instead of one per frame.
    auto* own = obj().get<AudioSource>();
    const bool newSwipe = now - lastScroll_ > kSwipeGap;
    const bool turned = &swipe != lastSwipe_ && !(own && own->isPlaying());
    if (own && (newSwipe || turned)) {
      own->clip = swipe;
      own->play();
      lastSwipe_ = &swipe;
    }
  }
  // Also on the silent first call, so that the next one compares with a fresh position.
  if (pos) posch = pos->localPosition();
  check = true;
  lastScroll_ = now;
}

void SelectionRotator::raise(int page, const char* state) {
  if (page < 0 || page >= int(textAnim.size())) {
    log("SelectionRotator on " + obj().path() + ": no title for page " + std::to_string(page) + " (it has " +
        std::to_string(textAnim.size()) + ")");
    return;
  }
  if (Animator* a = textAnim[page].get()) a->play(state);
}

void SelectionRotator::speak(int page) {
  const bool arabic = menusLanguage() != 1 && !soundsSelectionAr.empty();
  const std::vector<AudioClip>& names = arabic ? soundsSelectionAr : soundsSelection;
  if (!src || page < 0 || page >= int(names.size())) return;
  src->clip = names[page];
  src->play();
}

}  // namespace bz

/*
 * Asks a random sum in pictures and takes one answer per opening. onEnable resets the gate and
 * draws the question. ClickParental polls its own collider and sends its number by message name;
 * when that reaches CheckAnswer, the gate locks and the coroutine result starts. result pulses the
 * pictures, opens the guarded object after a right answer and ends in close either way. The lock,
 * answering_, is released only by the next onEnable.
 */
#include "menus/addition_parental_panel.h"

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/tween.h"
#include "shell/utility.h"

namespace bz {

BZ_REGISTER(AdditionParentalPanel) {
  c.field("lhs", &AdditionParentalPanel::lhs);
  c.field("rhs", &AdditionParentalPanel::rhs);
  c.field("ans", &AdditionParentalPanel::ans);
  c.field("btns", &AdditionParentalPanel::btns);
  c.field("imges", &AdditionParentalPanel::imges);
  c.field("ansImg", &AdditionParentalPanel::ansImg);
  c.field("activeObject", &AdditionParentalPanel::activeObject);
  c.field("deActive", &AdditionParentalPanel::deActive);
  c.field("_AllValues", &AdditionParentalPanel::_AllValues);
  c.field("_panel2", &AdditionParentalPanel::_panel2);
  c.field("answer", &AdditionParentalPanel::answer);
  c.staticField("rightAnswers", &AdditionParentalPanel::rightAnswers);
  c.op("CheckAnswer", &AdditionParentalPanel::CheckAnswer);
  c.op("DeativeObj", &AdditionParentalPanel::DeativeObj);
}

BZ_REGISTER(ClickParental) {
  c.field("TragetObject", &ClickParental::TragetObject);
  c.field("SendMessageToTraget", &ClickParental::SendMessageToTraget);
  c.field("IntParameter", &ClickParental::IntParameter);
}

int AdditionParentalPanel::rightAnswers = 0;

namespace {

void addParShow(const ObjRef& o, const std::vector<Sprite>& pics, int index) {
  if (!o) return;
  // A bad index is logged as the number it stood for, and the previous picture stays.
  if (index < 0 || index >= int(pics.size())) {
    log("AdditionParentalPanel: no picture " + std::to_string(index + 1) + " for " + o->path());
    return;
  }
  if (auto* sr = o->get<SpriteRenderer>()) sr->setSpriteName(pics[size_t(index)].name);
}

}  // namespace

void AdditionParentalPanel::onEnable() {
  answering_ = false;
  // A pulse cut short by the last closing would leave its picture grown.
  if (baseScales_.size() != _AllValues.size()) {
    // Recorded at the first opening, before any pulse, and kept while the list's length stays the
    // same. A null entry still takes a place, so the indexes of both lists match.
    baseScales_.clear();
    for (ObjRef& v : _AllValues) baseScales_.push_back(v ? v->localScale() : Vec3::one());
  }
  for (size_t i = 0; i < _AllValues.size(); ++i)
    if (GameObject* v = _AllValues[i].get()) {
      // The tween goes first, or it could write over the scale restored on the next line.
      tweens().kill(v);
      v->setLocalScale(baseScales_[i]);
    }
  if (btns) btns->setActive(true);
  if (ans) ans->setActive(false);
  const int a = rng().range(0, 6);
  addParShow(lhs, imges, a);
  const int b = rng().range(0, 4);
  addParShow(rhs, imges, b);
  // Indexes start at 0 but the pictures at 1: a = 2 and b = 3 show 3 and 4, so the answer is 7,
  // and CheckAnswer(7) shows ansImg[6].
  answer = (a + 1) + (b + 1);
}

void AdditionParentalPanel::CheckAnswer(int val) {
  // A second tap in the frame of the first (two buttons under one palm) is not an answer.
  if (answering_ || !isActiveAndEnabled()) return;
  answering_ = true;
  addParShow(ans, ansImg, val - 1);
  if (ans) ans->setActive(true);
  if (btns) btns->setActive(false);
  startSequence(result(val == answer));
}

Task AdditionParentalPanel::result(bool right) {
  co_await wait(0.2);
  for (ObjRef& v : _AllValues) {
    if (v)
      tweens()
          .scale(v.get(), Vec3{1.3f, 1.3f, 1.3f}, 0.15f)
          .setEase(Ease::linear)
          .setLoops(2, LoopType::Yoyo);
    // Each pulse takes two legs of 0.15 s, so the next one starts while this one is shrinking. A
    // null entry still costs its 0.14 s.
    co_await wait(0.14);
  }
  if (right) {
    ++rightAnswers;
    co_await wait(0.08);
    if (activeObject) activeObject->setActive(true);
  } else {
    // close then comes about 0.21 s after the last pulse began, before its 0.3 s are over, which
    // leaves onEnable a scale to restore.
    co_await wait(0.07);
  }
  close();
}

void AdditionParentalPanel::close() {
  if (_panel2) _panel2->setActive(false);
  if (deActive)
    deActive->setActive(false);
  else
    obj().setActive(false);
}

void AdditionParentalPanel::DeativeObj(GameObject* o) {
  if (o) o->setActive(false);
  if (_panel2) _panel2->setActive(false);
}

void ClickParental::update() {
  if (IntParameter == -1 || !TragetObject) return;
  auto* box = obj().get<BoxCollider2D>();
  if (!box || !Utility::pressTest(box)) return;
  sendMessage(TragetObject.get(), SendMessageToTraget, IntParameter);
}

}  // namespace bz

// Starts the analytics dependency check on its first frame. Events are sent only once a check
// has reported "available" (`isIntialized`); a failed check is logged with its status and a
// later run of this behaviour (its scene opened again) tries again.
#pragma once

#include <atomic>

#include "platform/registry.h"

namespace bz {

// The check may complete on a worker thread; the flag it sets is read on the main thread.
template <>
struct Codec<std::atomic<bool>> {
  static const char* type() { return "bool"; }
  static json toJson(const std::atomic<bool>& v) { return v.load(); }
  static void fromJson(const json& j, std::atomic<bool>& v, LoadContext& c) {
    bool b = false;
    Codec<bool>::fromJson(j, b, c);
    v.store(b);
  }
};

class DeepLinkAnalytics : public Behaviour {
  BZ_BEHAVIOUR(DeepLinkAnalytics, Behaviour)
 public:
  static std::atomic<bool> isIntialized;  // false at launch; never cleared once set

  // Turns the service's collection on after a successful check. The service is main-thread
  // only, so a check that completed on its worker leaves this for the next main-thread caller.
  static void applyPendingCollection();

 protected:
  void start() override;
  void update() override;

 private:
  static std::atomic<bool> collectionPending_;
};

}  // namespace bz

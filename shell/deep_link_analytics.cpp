/*
 * Hands the result of the dependency check to the main thread through two atomic flags. The
 * check's callback sets both, and update consumes the pending one to enable collection.
 */
#include "shell/deep_link_analytics.h"

#include "platform/analytics.h"
#include "platform/log.h"

namespace bz {

std::atomic<bool> DeepLinkAnalytics::isIntialized{false};
std::atomic<bool> DeepLinkAnalytics::collectionPending_{false};

BZ_REGISTER(DeepLinkAnalytics) { c.staticField("isIntialized", &DeepLinkAnalytics::isIntialized); }

void DeepLinkAnalytics::applyPendingCollection() {
  // The exchange reads and clears in one step, so one successful check is not applied twice.
  if (collectionPending_.exchange(false)) analytics().setCollectionEnabled(true);
}

void DeepLinkAnalytics::start() {
  // Captures nothing of this behaviour: the answer may come after its scene is gone.
  analytics().checkDependencies([](const std::string& status) {
    if (status == kStatusAvailable) {
      // Stored before isIntialized, so a caller that sees that flag true can already apply the
      // pending enable.
      collectionPending_.store(true);
      isIntialized.store(true);
    } else {
      log("analytics: could not start, dependency status: " + status);
    }
  });
}

void DeepLinkAnalytics::update() { applyPendingCollection(); }

}  // namespace bz

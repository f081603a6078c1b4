#include "platform/app_services.h"

#include <cstdlib>
#include <unistd.h>

#include "platform/audio_service.h"
#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace bz {
namespace {
std::string g_tempSettings;
// Headless runs complete the analytics check at this frame, so runs replay exactly.
constexpr uint64_t kAnalyticsCheckFrame = 30;
}  // namespace

Settings& settings() {
  static Settings s;
  return s;
}

void setupServices(Engine& engine, const RunOptions& options) {
  std::string path = options.settingsFile;
  if (path.empty() && options.headless) {
    char tmpl[] = "/tmp/bimzel-settings-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) {
      close(fd);
      unlink(tmpl);  // an absent file is an empty store; open() creates it on the first write
      g_tempSettings = tmpl;
      path = tmpl;
    }
  }
  if (path.empty()) path = defaultSettingsPath();
  settings() = Settings();
  settings().open(path);

  remoteConfig() = RemoteConfig();
  remoteConfig().load(defaultRemoteConfigPath());
  if (options.set) remoteConfig().setOverride("Exp_Nmbr", *options.set);

  Analytics& a = analytics();
  a.shutdown();
  if (options.headless) a.setDeterministicFrame(kAnalyticsCheckFrame);
  a.forceFailure(options.analyticsFail ? "unavailable" : "");  // "" clears a failure of an earlier run
  a.setOutputFile(options.analyticsFile);
  engine.onPhase(Phase::Input, [&engine] { analytics().pump(uint64_t(engine.frameCount())); });
  // Sound is ready before the first scene, so every clip the scenes name loads when they open.
  engine.service<AudioService>();
}

void shutdownServices() {
  analytics().shutdown();
  if (!g_tempSettings.empty()) {
    unlink(g_tempSettings.c_str());
    g_tempSettings.clear();
  }
}

}  // namespace bz

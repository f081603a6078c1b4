// The services of one run of the app: stored settings, remote configuration and analytics,
// set up the same way for the window and for headless runs.
#pragma once

#include <string>

#include "platform/analytics.h"
#include "platform/remote_config.h"
#include "platform/settings.h"

namespace bz {

class Engine;
struct RunOptions;

// The stored settings of this run.
Settings& settings();

// Opens settings, reads remote configuration, prepares analytics, and hooks the per-frame
// pumps into the engine. Headless runs use a new temporary settings file unless one is named.
void setupServices(Engine& engine, const RunOptions& options);
// Removes the temporary settings file of a headless run, if one was made.
void shutdownServices();

}  // namespace bz

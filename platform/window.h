// The desktop window: runs the app in real time, drawing every frame.
#pragma once

namespace bz {
struct RunOptions;
// Returns the process exit status (1 when no display is available).
int runWindow(const RunOptions& options);
}  // namespace bz

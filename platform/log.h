// Diagnostic log and the event stream of headless runs.
//
// log() writes one plain line to stderr; in headless runs it is also an event {"event":"log"}.
// emitEvent() hands a structured event (sound, scene, setting, ...) to the sink of the run:
// the headless runner prints them as JSON lines, the window app ignores them.
#pragma once

#include <nlohmann/json.hpp>
#include <functional>
#include <string>

namespace bz {

using EventSink = std::function<void(const std::string& event, nlohmann::json fields)>;

// Installs the sink for events (nullptr: events are dropped). Returns the previous one.
EventSink setEventSink(EventSink sink);

// Sends an event to the current sink, if any. Main thread only.
void emitEvent(const std::string& event, nlohmann::json fields);

// One diagnostic line. Safe from any thread: lines from other threads are queued and
// emitted as events by the main thread at the next flushLog().
void log(const std::string& text);

// Delivers log lines queued by other threads (called by the engine once per frame).
void flushLog();

// When true, log lines are not echoed to stderr (the headless runner prints them itself).
void setLogToStderr(bool on);

}  // namespace bz

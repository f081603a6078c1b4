/*
 * Checks when Analytics lets an event through: the dependency check must have succeeded, start()
 * must have been called and collection must be on. Most tests replace the timed check with a fixed
 * frame and drive it by pump(frame), so the outcome does not depend on the clock. The last ones
 * cover the real worker thread and shutdown with checks still pending. Results are read from the
 * event sink, where both sent events and log lines arrive.
 */
#include "platform/analytics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/log.h"

namespace bz {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Sorts what reaches the event sink into log texts and sent events, so a test can count both.
class AnalyticsTest : public testing::Test {
 protected:
  void SetUp() override {
    setLogToStderr(false);
    // The previous sink is kept for TearDown to put back; this one captures `this` and must not
    // outlive the fixture.
    oldSink_ = setEventSink([this](const std::string& event, json fields) {
      if (event == "log") logs_.push_back(fields["text"]);
      if (event == "analytics") sent_.push_back(std::move(fields));
    });
  }
  void TearDown() override {
    flushLog();  // lines queued by a worker must not leak into later tests
    setEventSink(oldSink_);
    setLogToStderr(true);
  }

  std::vector<std::string> logs_;
  std::vector<json> sent_;
  EventSink oldSink_;
};

TEST_F(AnalyticsTest, DeterministicCheckCompletesAtTheFixedFrameAndGatesEvents) {
  Analytics a;
  a.setDeterministicFrame(5);
  // Starting at -1 keeps "never called" apart from a completion at frame 0.
  int completedAt = -1, calls = 0;
  std::string status;
  int frame = 0;
  a.checkDependencies([&](const std::string& s) {
    status = s;
    completedAt = frame;
    ++calls;
  });
  // Start and collection are both on before the first frame, so the pending check alone holds back
  // fox0 to fox4.
  a.start();
  a.setCollectionEnabled(true);
  for (frame = 0; frame < 8; ++frame) {
    // The pump comes before the event, so the event of frame 5 already finds the check complete
    // and is the first one sent.
    a.pump(frame);
    a.logEvent("pick", kParamCharacter, "fox" + std::to_string(frame));
  }

  EXPECT_EQ(calls, 1);
  EXPECT_EQ(completedAt, 5);
  EXPECT_EQ(status, kStatusAvailable);
  const std::vector<json> expected = {{{"name", "pick"}, {"value", "fox5"}},
                                      {{"name", "pick"}, {"value", "fox6"}},
                                      {{"name", "pick"}, {"value", "fox7"}}};
  EXPECT_EQ(sent_, expected);
  // One line for each of the five events dropped before the check, one for the completion.
  EXPECT_EQ(logs_.size(), 6u);
}

TEST_F(AnalyticsTest, ForcedFailureIsReportedAndNothingIsSent) {
  Analytics a;
  a.forceFailure("unavailable");
  a.setDeterministicFrame(2);
  std::string status;
  a.checkDependencies([&](const std::string& s) { status = s; });
  a.start();
  // With both other conditions met, the failed check is the only thing left that can stop the
  // event.
  a.setCollectionEnabled(true);
  for (int frame = 0; frame < 4; ++frame) a.pump(frame);
  a.logEvent("pick", kParamCharacter, "fox");

  EXPECT_EQ(status, "unavailable");
  EXPECT_TRUE(sent_.empty());
}

TEST_F(AnalyticsTest, EventNeedsStartAndCollection) {
  struct Case {
    bool start, collect, sent;
  };
  for (const Case c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", collect " << c.collect);
    sent_.clear();
    logs_.clear();
    Analytics a;
    // Due at frame 0 and pumped right away, so the check is complete in each row and only the two
    // flags decide.
    a.setDeterministicFrame(0);
    a.checkDependencies(nullptr);
    a.pump(0);
    if (c.start) a.start();
    a.setCollectionEnabled(c.collect);
    // Drops the line written by the finished check, so the count below covers the event alone.
    logs_.clear();
    a.logEvent("pick", kParamCharacter, "owl");
    EXPECT_EQ(sent_.size(), c.sent ? 1u : 0u);
    EXPECT_EQ(logs_.size(), c.sent ? 0u : 1u) << "a dropped event is logged";
  }
}

TEST_F(AnalyticsTest, FileGetsLinesOnlyWhileNamed) {
  // mkdtemp writes the final name into this array, so it has to be writable, and it holds the
  // directory's path afterwards.
  char tmpl[] = "/tmp/bz-analytics-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path file = std::filesystem::path(tmpl) / "events.jsonl";
  // The earlier line shows that naming the file appends and does not truncate. The temporary
  // stream closes at the end of this statement, so the line is on disk before Analytics writes.
  std::ofstream(file) << "{\"earlier\":true}\n";

  Analytics a;
  a.setDeterministicFrame(0);
  a.checkDependencies(nullptr);
  a.pump(0);
  a.start();
  a.setCollectionEnabled(true);
  a.logEvent("before", kParamCharacter, "cat");
  a.setOutputFile(file.string());
  a.logEvent("pick", kParamCharacter, "fox");
  a.logEvent("pick", "level", "2");
  a.setOutputFile("");
  a.logEvent("after", kParamCharacter, "cat");

  std::ifstream in(file);
  std::vector<json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  // File lines also carry the parameter's name, which the sink's fields leave out. "before" and
  // "after" are missing because no file was named when they were logged.
  const std::vector<json> expected = {{{"earlier", true}},
                                      {{"name", "pick"}, {"param", "character"}, {"value", "fox"}},
                                      {{"name", "pick"}, {"param", "level"}, {"value", "2"}}};
  EXPECT_EQ(lines, expected);
  // The sink gets all four events, whether or not a file is named.
  EXPECT_EQ(sent_.size(), 4u);
  std::filesystem::remove_all(tmpl);
}

TEST_F(AnalyticsTest, ThreadedCheckCompletesOnAWorker) {
  Analytics a;
  a.setCheckDelay(20ms);
  // Atomic because the callback sets them on the worker while this thread polls.
  std::atomic<bool> done{false}, onWorker{false};
  const auto mainThread = std::this_thread::get_id();
  a.checkDependencies([&](const std::string& s) {
    // Stored before `done`, so once the main thread sees `done` this value is already final.
    onWorker = std::this_thread::get_id() != mainThread;
    if (s == kStatusAvailable) done = true;
  });
  a.start();
  a.setCollectionEnabled(true);
  // An upper bound for a callback that never comes: the test then fails at the ASSERT and does not
  // hang.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(done);
  EXPECT_TRUE(onWorker);
  a.logEvent("pick", kParamCharacter, "fox");
  EXPECT_EQ(sent_.size(), 1u);
  // The worker's line is only queued until this flush hands it to the sink.
  flushLog();
  // Being the only line, it also shows that "fox" was not dropped, as a dropped event would have
  // logged one more.
  EXPECT_EQ(logs_, std::vector<std::string>{"analytics: dependency check finished: available"});
}

TEST_F(AnalyticsTest, ShutdownDoesNotWaitForAPendingCheck) {
  std::atomic<bool> called{false};
  const auto begin = std::chrono::steady_clock::now();
  {
    Analytics a;
    // Far longer than the 5 s limit below, so a destructor that sat out the delay would fail the
    // test. Two checks are queued so that more than one pending callback is covered.
    a.setCheckDelay(60s);
    a.checkDependencies([&](const std::string&) { called = true; });
    a.checkDependencies([&](const std::string&) { called = true; });
  }  // the destructor stops and joins the worker
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  EXPECT_FALSE(called);
}

TEST_F(AnalyticsTest, ShutdownDropsADeterministicCheckNotYetDue) {
  Analytics a;
  a.setDeterministicFrame(5);
  bool called = false;
  a.checkDependencies([&](const std::string&) { called = true; });
  a.shutdown();  // the callback's owner may be gone from here on
  // Pumps past frame 5, when the check would have been due, to show that shutdown removed it and
  // did not merely postpone it.
  for (int frame = 0; frame < 8; ++frame) a.pump(frame);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace bz

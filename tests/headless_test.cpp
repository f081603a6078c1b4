// The headless runner as a user of `bimzel --headless` sees it: exit statuses, messages, replay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app_run.h"

namespace {

using bz::test::AppRun;

// A run with the app's stderr in its output, where the option and scene errors go.
AppRun run(const std::string& args, const std::string& script = "") {
  return bz::test::runApp(args, script, /*withStderr=*/true);
}

std::string fixture(const std::string& name) { return std::string(BIMZEL_FIXTURES) + "/core/" + name; }

// Each case is its own run of the app. Status 0 means the run ended with no failed expect, 1 that
// at least one expect failed, and 2 that an option, a scene or a script line could not be used.
TEST(Headless, ExitStatusesAndMessages) {
  struct Case {
    const char* name;
    std::string args, script;
    int status;
    // Each one must occur somewhere in the output; their order is not checked.
    std::vector<std::string> want;  // substrings of the output
  };
  std::string probe = "--scene-file " + fixture("probe.json");
  std::vector<Case> cases = {
      {"a run that ends normally",
       probe + " --seconds 1",
       "",
       0,
       {"\"event\":\"scene\"", "director: step 1"}},
      {"a passed and a failed expect",
       probe,
       "wait 2\nexpect /Lamp active false\nexpect /Director Probe.steps 5\n",
       1,
       {"\"ok\":true", "\"ok\":false", "\"got\":2", "\"want\":5"}},
      {"quiet hides passed expects and logs",
       probe + " --quiet",
       "wait 2\nexpect /Lamp active false\nprint /Lamp active\n",
       0,
       {"\"event\":\"print\""}},
      {"bad option", "--seconds many", "", 2, {"--seconds needs"}},
      {"unknown command", probe, "wait 1\njump 3\n", 2, {"script line 2", "unknown command \\\"jump\\\""}},
      {"missing scene", "--scene \"no such\"", "", 2, {"not loaded"}},
      {"bad scene file names file, line and field",
       "--scene-file " + fixture("bad/wrong_type.json"),
       "",
       2,
       {"wrong_type.json:7", "object /Director", "field 'waits'"}},
      {"open of an unknown scene", probe, "open Nowhere Land\n", 2, {"script line 1", "Nowhere Land"}},
      {"static field and missing path",
       probe,
       "print /Nobody\nexpect /Nobody exists false\nexpect / Camera::nothing 1\n",
       1,
       {"\"found\":false", "no static field"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppRun r = run(c.args, c.script);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (auto& w : c.want) EXPECT_NE(r.out.find(w), std::string::npos) << "wanted " << w << " in:\n" << r.out;
  }
  // The table can only ask for text that is present, so what --quiet leaves out is checked in a
  // run of its own.
  AppRun quiet = run(probe + " --quiet", "wait 2\nexpect /Lamp active false\n");
  EXPECT_EQ(quiet.out.find("\"event\":\"log\""), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.out.find("\"ok\":true"), std::string::npos) << quiet.out;
}

TEST(Headless, SameOptionsScriptAndSeedGiveTheSameBytes) {
  std::string args = "--seed 7 --scene-file " + fixture("probe.json");
  std::string script = "wait 1\nprint /Director\nwait 1.5\nprint /Lamp\n";
  // The comparison covers stderr too, so a wall-clock time or a pointer value in a message would
  // break it.
  AppRun a = run(args, script), b = run(args, script);
  EXPECT_EQ(a.status, 0);
  // Without this check, two runs that print nothing would pass as equal.
  EXPECT_FALSE(a.out.empty());
  EXPECT_EQ(a.out, b.out);
}

TEST(Headless, BackgroundLoadInAFixtureGivesItsEventsInOrder) {
  // Two seconds leave room for the switch just after 1 s and for the new scene to wake.
  AppRun r = run("--content " + std::string(BIMZEL_FIXTURES) + "/core/content --scene first --seconds 2");
  EXPECT_EQ(r.status, 0) << r.out;
  // Held at 0.9 until 1 s has passed, then the switch happens between frames.
  size_t held = r.out.find("loader: progress 0.90");
  size_t allowed = r.out.find("loader: activation allowed");
  size_t scene = r.out.find("\"event\":\"scene\",\"name\":\"second\"");
  size_t awake = r.out.find("second: awake");
  // npos is the largest size_t, so a missing "activation allowed" would satisfy held < allowed.
  // These checks have to come before the comparisons.
  ASSERT_NE(held, std::string::npos) << r.out;
  ASSERT_NE(allowed, std::string::npos) << r.out;
  ASSERT_NE(scene, std::string::npos) << r.out;
  EXPECT_LT(held, allowed);
  EXPECT_LT(allowed, scene);
  EXPECT_LT(scene, awake);
  // At 60 frames a second, frame 61 is at 61/60 = 1.016667 s, one frame after the 1 s mark.
  EXPECT_NE(r.out.find("{\"frame\":61,\"t\":1.016667,\"event\":\"scene\",\"name\":\"second\"}"),
            std::string::npos)
      << r.out;
}

}  // namespace

// The way from a child's selection screen to the store, run headless on the real scene: the gear,
// both circles held for a second, "Rate us", the addition question and the store page's button.
#include <gtest/gtest.h>

#include <string>

#include "tests/app_run.h"

namespace bz {
namespace {

const char* kToTheQuestion = R"(open Selection screen
tap /GrownUps/Corner
frames 3
touch 0 began -3.4 -0.9
touch 1 began 3.4 -0.9
wait 1.2
touch 0 ended -3.4 -0.9
touch 1 ended 3.4 -0.9
frames 2
tap /GrownUps/Panel/RateUs
frames 3
print /GrownUps/AddGate AdditionParentalPanel.answer
)";

TEST(MenusGrownUpsFlow, TheRightSumOpensTheStoreLinkAndAWrongOneNever) {
  const std::string args = "--seed 5";
  const test::AppRun ask = test::runApp(args, kToTheQuestion);
  ASSERT_EQ(ask.status, 0) << ask.out;
  const auto* q = ask.find("print");
  ASSERT_NE(q, nullptr) << ask.out;
  const int answer = q->at("AdditionParentalPanel.answer").get<int>();
  ASSERT_GE(answer, 2);
  ASSERT_LE(answer, 10);
  EXPECT_EQ(ask.find("link"), nullptr) << "a link before any answer";

  for (bool right : {true, false}) {
    const int tapped = right ? answer : (answer == 10 ? 9 : answer + 1);
    const std::string script = std::string(kToTheQuestion) + "tap /GrownUps/AddGate/Btns/Answer" +
                               std::to_string(tapped) + "\nwait 1.5\ntap /GrownUps/Rate/Open\nwait 0.5\n";
    const test::AppRun run = test::runApp(args, script);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto* link = run.find("link");
    if (right) {
      ASSERT_NE(link, nullptr) << run.out;
      EXPECT_EQ(link->at("url"), "https://store.example.org/apps/bimzel");
    } else {
      EXPECT_EQ(link, nullptr) << "tapped " << tapped << " for " << answer;
    }
  }
}

}  // namespace
}  // namespace bz

/*
 * Checks video decoding against small WebM fixtures whose colour at a given time is known. Each
 * test opens a clip, asks for the frame at some time and judges it by the colour of a pixel, the
 * frame's own start time or its serial. The clip keeps its position between calls, so the order of
 * requests matters: jumps back and past the end are part of what is tested. Missing and damaged
 * files are opened under a log capture, which must exist before open() to see its message.
 */
#include "platform/video.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "tests/test_support.h"

namespace bz {
namespace {

std::string media(const std::string& file) { return std::string(BIMZEL_FIXTURES) + "/media/" + file; }

using test::LogCapture;

// colours.webm: 64x48 at 10 fps, red for [0, 0.4), green for [0.4, 0.7), blue for [0.7, 1.0),
// keyframes at 0, 0.3, 0.6 and 0.9, so green and blue both start on frames that need their
// keyframe decoded first.
enum class Colour { Red, Green, Blue, Other };

Colour colourAt(const VideoFrame& f, int x, int y) {
  // Pixels are stored row by row as 0xAARRGGBB words.
  uint32_t p = f.pixels[size_t(y) * size_t(f.width) + size_t(x)];
  int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  // The wide margins leave room for the small colour shifts of lossy video coding.
  if (r > 200 && g < 60 && b < 60) return Colour::Red;
  if (g > 200 && r < 60 && b < 60) return Colour::Green;
  if (b > 200 && r < 60 && g < 60) return Colour::Blue;
  return Colour::Other;
}

// Comparing names lets a failed check print a colour instead of a number.
const char* name(Colour c) {
  switch (c) {
    case Colour::Red:
      return "red";
    case Colour::Green:
      return "green";
    case Colour::Blue:
      return "blue";
    default:
      return "other";
  }
}

TEST(VideoClip, ReadsLengthAndSizeFromWebm) {
  VideoClip clip;
  ASSERT_TRUE(clip.open(media("colours.webm")));
  EXPECT_NEAR(clip.length(), 1.0, 0.01);
  EXPECT_EQ(clip.width(), 64);
  EXPECT_EQ(clip.height(), 48);
  EXPECT_DOUBLE_EQ(clip.frameRate(), 10.0);
}

TEST(VideoClip, ShowsTheFrameForEachTimeForwardAndBack) {
  VideoClip clip;
  ASSERT_TRUE(clip.open(media("colours.webm")));
  struct Case {
    double at;
    Colour colour;
    double frameTime;
  } cases[] = {
      {0.0, Colour::Red, 0.0},        {0.35, Colour::Red, 0.3},   {0.4, Colour::Green, 0.4},
      {0.69, Colour::Green, 0.6},     {0.7, Colour::Blue, 0.7},   {0.95, Colour::Blue, 0.9},
      {3.0, Colour::Blue, 0.9},       {0.45, Colour::Green, 0.4}, {0.1, Colour::Red, 0.1},
      {0.75, Colour::Blue, 0.7},      {0.65, Colour::Green, 0.6}, {-1.0, Colour::Red, 0.0},
      {0.3 - 1e-9, Colour::Red, 0.3},  // a time summed from frame steps, a hair short
  };
  // One clip serves the whole table, so the order of the cases creates the seeks: 0.45 after 3.0
  // goes back from the last frame. Times outside the clip give its first or last frame.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    const VideoFrame* f = clip.frameAt(c.at);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->width, 64);
    ASSERT_EQ(f->height, 48);
    ASSERT_EQ(f->pixels.size(), 64u * 48u);
    EXPECT_STREQ(name(colourAt(*f, 32, 24)), name(c.colour));
    EXPECT_STREQ(name(colourAt(*f, 0, 0)), name(c.colour));
    EXPECT_EQ(f->pixels[0] >> 24, 0xFFu);
    EXPECT_NEAR(f->time, c.frameTime, 1e-6);
  }
}

TEST(VideoClip, SerialChangesOnlyWithTheFrame) {
  VideoClip clip;
  ASSERT_TRUE(clip.open(media("colours.webm")));
  uint64_t first = clip.frameAt(0.0)->serial;
  // At 10 fps a frame lasts 0.1 s, so 0.05 still shows the first frame and 0.19 the second.
  EXPECT_EQ(clip.frameAt(0.05)->serial, first);
  uint64_t second = clip.frameAt(0.1)->serial;
  EXPECT_NE(second, first);
  EXPECT_EQ(clip.frameAt(0.19)->serial, second);
}

TEST(VideoClip, UnreadableClipLogsItsFileAndHasNoFrames) {
  for (const char* file : {"no-such-video.webm", "junk.webm"}) {
    SCOPED_TRACE(file);
    LogCapture log;
    VideoClip clip;
    EXPECT_FALSE(clip.open(media(file)));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(media(file)), std::string::npos) << log.lines[0];
    EXPECT_FALSE(clip.isOpen());
    EXPECT_EQ(clip.length(), 0);
    EXPECT_EQ(clip.width(), 0);
    EXPECT_EQ(clip.frameAt(0.0), nullptr);
    EXPECT_EQ(clip.frameAt(0.5), nullptr);
  }
}

TEST(VideoClip, TruncatedClipHoldsItsLastGoodFrame) {
  // The first 700 bytes of colours.webm: frames up to 0.5 s survive.
  LogCapture log;
  VideoClip clip;
  ASSERT_TRUE(clip.open(media("truncated.webm")));
  const VideoFrame* f = clip.frameAt(0.0);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(name(colourAt(*f, 32, 24)), "red");
  // Asks for a time beyond the surviving data. The last frame left starts at 0.5, inside the green
  // stretch.
  f = clip.frameAt(0.95);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(name(colourAt(*f, 32, 24)), "green");
  EXPECT_NEAR(f->time, 0.5, 1e-6);
  // Going back must still work after the reader has run into the broken end.
  f = clip.frameAt(0.2);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(name(colourAt(*f, 32, 24)), "red");
  EXPECT_LE(log.lines.size(), 1u);
}

}  // namespace
}  // namespace bz

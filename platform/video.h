// A video clip (intros, cartoons) decoded on demand with FFmpeg.
//
// Nothing is decoded until frameAt() asks: headless runs that never draw the video never pay
// for it. frameAt() decodes forward from the last frame it returned, and seeks back (to the
// keyframe before the time, then forward) when asked for an earlier time, so playing forward
// costs one decode per new frame. A jump forward decodes every frame in between (clips are
// short intros; no forward seek).
//
// Pixels are ARGB8888 (SDL_PIXELFORMAT_ARGB8888): one uint32_t per pixel, 0xAARRGGBB in
// native byte order, rows packed (pitch = width * 4). Alpha is always opaque.
//
// A clip that is missing or cannot be read logs one line naming the file; it then has
// length 0 and no frames, and every call is safe. A file damaged part way keeps the frames
// before the damage: later times show the last good frame.
//
// Main thread only (one clip may not be used from two threads).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bz {

struct VideoFrame {
  std::vector<uint32_t> pixels;  // width * height, ARGB8888
  int width = 0;
  int height = 0;
  double time = 0;      // when this frame starts showing, seconds from the clip's start
  uint64_t serial = 0;  // changes whenever the pixels do: upload a texture only then
};

class VideoClip {
 public:
  VideoClip();
  ~VideoClip();
  VideoClip(VideoClip&&);  // the moved-from clip is left closed
  VideoClip& operator=(VideoClip&&) noexcept;

  // Opens `path` (closing any clip open before). False, after one log line, when it cannot.
  bool open(const std::string& path);
  void close();
  bool isOpen() const;
  const std::string& path() const;

  // Seconds: the container's duration (WebM streams carry none), else the stream's. 0 when
  // not open.
  double length() const;
  int width() const;
  int height() const;
  // Frames per second as the file declares it; 0 when unknown or not open.
  double frameRate() const;

  // The frame to show at `seconds` (the last one starting at or before it; the first frame
  // for earlier times, the last for times past the end). nullptr when there is none. The
  // frame stays valid, unchanged, until the next frameAt(), close() or open().
  const VideoFrame* frameAt(double seconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bz

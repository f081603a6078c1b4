/*
 * Decodes one video file on demand into packed 32-bit pictures. VideoClip is a thin shell over
 * Impl, which owns the libav objects. frameAt() holds two decoded frames, the one showing and its
 * successor, because only the successor's start tells how long the current one lasts. It pulls
 * frames through decode() until the requested time falls between the two, goes through seekBack()
 * for an earlier time, and ends in convert(), which does no work while the picture is unchanged.
 */
#include "platform/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <utility>

#include "platform/log.h"
#include "platform/video_libav.h"

namespace bz {
namespace {

// Half a millisecond: times built from summed frame steps land a hair off a frame's start.
constexpr double kEpsilon = 0.0005;

}  // namespace

// A null fmt means closed. A failed open() returns to that state through release(), and frameAt()
// then gives nullptr.
struct VideoClip::Impl {
  std::string path;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* cur = nullptr;
  AVFrame* next = nullptr;
  SwsContext* sws = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1};
  int64_t startPts = 0;
  double length = 0;
  double fps = 0;
  int width = 0;
  int height = 0;

  bool haveCur = false;
  bool haveNext = false;
  bool curIsFirst = false;  // no earlier frame can be reached: never seek back from it
  bool atStart = false;     // nothing decoded since the file was opened
  double curTime = 0;
  double nextTime = 0;
  bool inputDone = false;
  bool decoderDone = false;
  bool damageLogged = false;
  double lastTime = 0;

  // Keeps counting across release() and open(), so a picture from a newly opened file does not
  // reuse a serial already handed out. Decoded frames start at 1, which the 0 of a blank
  // VideoFrame cannot match.
  uint64_t serials = 0;
  uint64_t curSerial = 0;
  VideoFrame frame;

  ~Impl() { release(); }

  // Also runs on a half-built Impl, since these libav calls accept null. resetDecode() follows the
  // frees and so finds no frames left to unref. The path is kept, so path() still names the file
  // after a close or a failure.
  void release() {
    sws_freeContext(sws);
    sws = nullptr;
    av_frame_free(&cur);
    av_frame_free(&next);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    stream = -1;
    length = fps = 0;
    width = height = 0;
    lastTime = 0;
    resetDecode();
    frame = VideoFrame{};
  }

  // The end flags must be cleared too: a clip that had reached its end would otherwise decode
  // nothing after a seek back.
  void resetDecode() {
    haveCur = haveNext = curIsFirst = false;
    inputDone = decoderDone = false;
    if (cur) av_frame_unref(cur);
    if (next) av_frame_unref(next);
  }

  bool fail(const std::string& why) {
    log("video: cannot open " + path + ": " + why);
    release();
    return false;
  }

  bool open(const std::string& file) {
    release();
    path = file;
    damageLogged = false;
    quietLibav();
    if (int r = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr); r < 0) return fail(avError(r));
    if (int r = avformat_find_stream_info(fmt, nullptr); r < 0) return fail(avError(r));
    const AVCodec* codec = nullptr;
    stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0) return fail("no video stream");
    if (!codec) return fail("no decoder for its video");
    AVStream* st = fmt->streams[stream];
    dec = avcodec_alloc_context3(codec);
    pkt = av_packet_alloc();
    cur = av_frame_alloc();
    next = av_frame_alloc();
    if (!dec || !pkt || !cur || !next) return fail("out of memory");
    if (int r = avcodec_parameters_to_context(dec, st->codecpar); r < 0) return fail(avError(r));
    if (int r = avcodec_open2(dec, codec, nullptr); r < 0) return fail(avError(r));
    width = dec->width;
    height = dec->height;
    if (width <= 0 || height <= 0) return fail("no picture size");
    timeBase = st->time_base;
    // Timestamps may begin above zero; timeOf() subtracts this so that the clip's time starts at
    // 0.
    startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    length = avDuration(fmt, st).value_or(0);
    // Rates are fractions: 30000/1001 gives about 29.97. Without a usable average the stream's
    // base rate stands in, and failing both fps is 0.
    AVRational rate =
        st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    atStart = true;
    return true;
  }

  void damaged(int code) {
    if (damageLogged) return;
    damageLogged = true;
    log("video: " + path + " is damaged after " + std::to_string(lastTime) + " s (" + avError(code) +
        "); showing the frames before");
  }

  // With a time base of 1/1000 and startPts 40, timestamp 240 gives 0.2 s. A frame with no
  // timestamp is placed one frame step after the last one decoded: at 25 fps, 0.40 is followed by
  // 0.44.
  double timeOf(const AVFrame* f) {
    int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts == AV_NOPTS_VALUE) return lastTime + (fps > 0 ? 1 / fps : 0);
    return double(ts - startPts) * av_q2d(timeBase);
  }

  // Next decoded frame into `out`; false at the end of what can be decoded.
  bool decode(AVFrame* out, double& time) {
    // Counts failed receives since the last packet was read, so a decoder that keeps returning
    // errors cannot hold this loop forever.
    int errors = 0;
    while (!decoderDone) {
      int r = avcodec_receive_frame(dec, out);
      if (r == 0) {
        time = lastTime = timeOf(out);
        return true;
      }
      if (r == AVERROR_EOF || ++errors > 64) break;
      if (r != AVERROR(EAGAIN)) {
        damaged(r);
        continue;
      }
      // The decoder wants more input but the file has none left, so nothing further can come out.
      if (inputDone) break;
      r = av_read_frame(fmt, pkt);
      if (r < 0) {
        if (r != AVERROR_EOF) damaged(r);
        // A null packet starts draining: the decoder then gives up the frames it still holds back
        // for reordering. A read error takes this path too, which keeps the frames before the
        // damage.
        avcodec_send_packet(dec, nullptr);
        inputDone = true;
        continue;
      }
      if (pkt->stream_index == stream) {
        if (int s = avcodec_send_packet(dec, pkt); s < 0) damaged(s);
      }
      av_packet_unref(pkt);
      errors = 0;
    }
    decoderDone = true;
    return false;
  }

  void seekBack(double t) {
    // Rounded down so the target is not past t: 1.5 s at a time base of 1/1000 becomes startPts +
    // 1500.
    auto ts = startPts + int64_t(std::floor(std::max(t, 0.0) / av_q2d(timeBase)));
    if (av_seek_frame(fmt, stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(fmt, stream, startPts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) {
      // A stream that will not seek: start over from the file.
      std::string file = path;
      uint64_t keep = serials;
      if (!open(file)) return;
      serials = keep;
      return;
    }
    // Without the flush the decoder would go on with data from the old position.
    avcodec_flush_buffers(dec);
    resetDecode();
    atStart = false;
  }

  const VideoFrame* frameAt(double t) {
    if (!fmt) return nullptr;
    if (!std::isfinite(t)) t = 0;
    // Going back costs a seek and a fresh decode, so it happens only when t is clearly before the
    // current frame. If the first frame starts at 0.1 s and t is 0, curIsFirst stops a useless
    // seek on every call.
    if (haveCur && t < curTime - kEpsilon && !curIsFirst) {
      seekBack(t);
      if (!fmt) return nullptr;
    }
    if (!haveCur) {
      haveCur = decode(cur, curTime);
      if (!haveCur) return nullptr;
      // After a seek that landed past t, seeking again for an earlier time lands there too.
      curIsFirst = atStart || curTime > t + kEpsilon;
      atStart = false;
      curSerial = ++serials;
    }
    // At 25 fps, t = 0.0399999 still moves on to the frame starting at 0.04, as that is within
    // kEpsilon. At the end decode() fails without touching cur, so the last frame stays up.
    for (;;) {
      if (!haveNext) haveNext = decode(next, nextTime);
      if (!haveNext || nextTime > t + kEpsilon) break;
      // Only the pointers change places; the old picture's buffers are let go by the next decode
      // into that frame.
      std::swap(cur, next);
      curTime = nextTime;
      haveNext = false;
      curIsFirst = false;
      curSerial = ++serials;
    }
    return convert();
  }

  const VideoFrame* convert() {
    if (frame.serial == curSerial && !frame.pixels.empty()) return &frame;
    // The context is rebuilt only if the source size or format changes mid-stream. Output keeps
    // the size found at open(), which the pixel buffer relies on.
    sws = sws_getCachedContext(sws, cur->width, cur->height, AVPixelFormat(cur->format), width, height,
                               AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return nullptr;
    frame.pixels.resize(size_t(width) * size_t(height));
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(frame.pixels.data()), nullptr, nullptr, nullptr};
    int dstStride[4] = {width * 4, 0, 0, 0};
    sws_scale(sws, cur->data, cur->linesize, 0, cur->height, dst, dstStride);
    frame.width = width;
    frame.height = height;
    frame.time = curTime;
    frame.serial = curSerial;
    return &frame;
  }
};

VideoClip::VideoClip() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
VideoClip::~VideoClip() = default;
// The moved-from clip stays usable (closed), hence a fresh Impl rather than a null one.
VideoClip::VideoClip(VideoClip&& other) : impl_(std::make_unique<Impl>()) { std::swap(impl_, other.impl_); }
// The other clip receives this one's old Impl and frees it when it is destroyed.
VideoClip& VideoClip::operator=(VideoClip&& other) noexcept {
  std::swap(impl_, other.impl_);
  return *this;
}

bool VideoClip::open(const std::string& path) { return impl_->open(path); }
void VideoClip::close() { impl_->release(); }
bool VideoClip::isOpen() const { return impl_->fmt != nullptr; }
const std::string& VideoClip::path() const { return impl_->path; }
double VideoClip::length() const { return impl_->length; }
int VideoClip::width() const { return impl_->width; }
int VideoClip::height() const { return impl_->height; }
double VideoClip::frameRate() const { return impl_->fps; }
const VideoFrame* VideoClip::frameAt(double seconds) { return impl_->frameAt(seconds); }

}  // namespace bz

// Small libav helpers shared by the video clips and the sound layer's length probe.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <optional>
#include <string>

namespace bz {

// libav prints its own complaints about damaged files; ours name the file once instead.
inline void quietLibav() {
  static bool done = false;
  if (done) return;
  done = true;
  if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_FATAL);
}

// libav's text for an error code.
inline std::string avError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// Seconds: the container's duration (WebM streams carry none), else the stream's; empty when
// neither is known.
inline std::optional<double> avDuration(const AVFormatContext* fmt, const AVStream* st) {
  if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) return double(fmt->duration) / AV_TIME_BASE;
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return double(st->duration) * av_q2d(st->time_base);
  return std::nullopt;
}

}  // namespace bz

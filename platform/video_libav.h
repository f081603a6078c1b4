// Small libav helpers shared by the video clips and the sound layer's length probe.
#pragma once

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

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

}  // namespace bz

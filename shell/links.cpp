/*
 * Checks an address, then either emits it as an event or starts xdg-open on it. The store link
 * passes through the same check as other addresses. A true result does not mean the page opened:
 * the opener's exit status arrives later, on a detached thread, and is only logged.
 */
#include "shell/links.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "platform/app_services.h"
#include "platform/engine.h"
#include "platform/log.h"

extern char** environ;

namespace bz {

bool isOpenableLink(const std::string& url) {
  static const std::string scheme = "https://";
  // The bare scheme, 8 characters long, is refused because nothing follows it.
  if (url.size() <= scheme.size() || url.size() > 2048 || url.compare(0, scheme.size(), scheme) != 0)
    return false;
  // No spaces or control characters: the opener gets exactly one plain address.
  for (unsigned char ch : url)
    if (ch <= 0x20 || ch == 0x7f) return false;
  return true;
}

bool openLink(const std::string& url) {
  if (!isOpenableLink(url)) {
    log("link refused (only plain https:// addresses are opened): \"" + url + "\"");
    return false;
  }
  Engine* e = Engine::current();
  // Having no current engine counts as headless.
  if (!e || e->config().headless) {
    emitEvent("link", {{"url", url}});
    return true;
  }
  // The argument array takes non-const pointers, hence the local copies.
  std::string arg = url;
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  pid_t pid = 0;
  // Returns the error number directly instead of setting errno.
  int err = posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ);
  if (err != 0) {
    log(std::string("link not opened: cannot start xdg-open: ") + std::strerror(err));
    return false;
  }
  // Reap the opener without holding up the frame.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) log("link: xdg-open did not open the address");
  }).detach();
  return true;
}

bool openStoreLink() { return openLink(settings().getString(kStoreLinkKey, kDefaultStoreLink)); }

}  // namespace bz

// Opening web links (the app's store page) in the system's browser or store.
//
// Only https:// addresses are opened; anything else is refused with a log line. The address is
// handed to the desktop's opener (xdg-open) as one argument, without a shell. Headless runs
// open nothing and emit the event {"event": "link", "url": ...} instead.
#pragma once

#include <string>

namespace bz {

// The stored setting that holds the store page's address, and its default.
inline constexpr const char* kStoreLinkKey = "store_link";
inline constexpr const char* kDefaultStoreLink = "https://store.example.org/apps/bimzel";

// Whether `url` is an address we hand to the opener.
bool isOpenableLink(const std::string& url);
// Opens `url`; false (after a log line) when it is refused or the opener cannot be started.
bool openLink(const std::string& url);
// Opens the store page named by the setting "store_link".
bool openStoreLink();

}  // namespace bz

#pragma once
// Opening a page in the user's web browser.
#include <string>

// Hands an http or https address to xdg-open, started directly (no shell sees the address)
// and not waited for. Any other address is refused with a log line. Reports nothing back.
void ofLaunchBrowser(const std::string& url);

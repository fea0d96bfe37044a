// Opening the user-authorisation page in the user's default browser.
//
// Called on the window thread; returns at once. On Windows the shell's "open" verb runs on a
// short-lived thread of its own (it can take seconds while the browser starts), and when the shell
// reports a failure that thread shows the message box "无法使用API". The thread gets its own copy
// of the address. Natively nothing is opened.
#pragma once

#include "platform/text.h"

namespace nimbo::weibo {

void openInDefaultBrowser(const Text& url);

}  // namespace nimbo::weibo

// The programs that sign users in are Windows programs; native builds only run tests, which give
// the client an opener of their own.
#include "weibo/browser_opener.h"

namespace nimbo::weibo {

void openInDefaultBrowser(const Text&) {}

}  // namespace nimbo::weibo

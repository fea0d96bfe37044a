// The one place where the shell turns its UTF-8 source literals into the system's texts (GBK,
// code page 936). Any thread may call; never fails (see platform/codepage.h).
#pragma once

#include <string_view>

#include "platform/codepage.h"
#include "platform/text.h"

namespace nimbo::shell {

inline Text gbk(std::string_view utf8) { return codepage::utf8ToGbk(utf8); }

}  // namespace nimbo::shell

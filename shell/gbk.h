// The one place where the shell turns its UTF-8 source literals into the system's texts (GBK,
// code page 936). Any thread may call; never fails (see platform/codepage.h).
#pragma once

#include <string_view>

#include "platform/codepage.h"
#include "platform/text.h"

namespace nimbo::shell {

inline Text gbk(std::string_view utf8) { return codepage::utf8ToGbk(utf8); }

inline Text spaces(int n) { return Text(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }

// A notice-strip message: the strip centres its text by the leading and trailing spaces the
// message itself carries.
inline Text padded(int before, std::string_view utf8, int after) { return spaces(before) + gbk(utf8) + spaces(after); }

}  // namespace nimbo::shell

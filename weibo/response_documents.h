// Reading the service's XML answers.
//
// Pure functions on the caller's own XmlDocument; any thread. Nothing throws; an answer that is
// not XML reads as an error (the check) or as an empty record (the readers).
#pragma once

#include <optional>
#include <string_view>

#include "platform/text.h"
#include "xml/xml_document.h"

namespace nimbo::weibo {

// Loads `answer` into `document` (other encodings converted) and says whether it is an error:
// the text to record ("无法接收数据" when nothing could be parsed, else the error element of an
// error document with a non-empty error code), or nothing when the answer is no error.
std::optional<Text> checkXmlAnswer(std::string_view answer, nimbo::XmlDocument& document);

}  // namespace nimbo::weibo

#include "weibo/response_documents.h"

#include "platform/codepage.h"

namespace nimbo::weibo {

std::optional<Text> checkXmlAnswer(std::string_view answer, XmlDocument& document) {
  document.Load(answer, true);
  if (document.ToBytes().empty()) return codepage::utf8ToGbk("无法接收数据");
  Text code;
  if (document.GetText("hash/error_code/", code) && !code.empty()) {
    Text error;
    document.GetText("hash/error/", error);
    return error;
  }
  return std::nullopt;
}

}  // namespace nimbo::weibo

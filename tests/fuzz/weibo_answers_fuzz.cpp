// Whatever the service (or anything posing as it) answers goes through these readers: the token
// exchanges' form answers and the XML documents. No input may crash, hang or leak, and a record
// read from an answer never holds more than the answer did.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "weibo/response_documents.h"
#include "weibo/token_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const nimbo::weibo::TokenAnswer token = nimbo::weibo::checkTokenAnswer(answer);
  if (token.ok && (token.token.empty() || token.tokenSecret.empty())) std::abort();

  nimbo::XmlDocument document;
  nimbo::weibo::checkXmlAnswer(answer, document);
  const nimbo::weibo::UserProfile user = nimbo::weibo::readUserProfile(answer);
  // Fields are pieces of the answer, at most doubled by the GBK form of a UTF-8 text or the
  // readable gender.
  if (user.screen_name.size() > 2 * size + 8) std::abort();
  nimbo::weibo::readUnreadCounts(answer);
  return 0;
}

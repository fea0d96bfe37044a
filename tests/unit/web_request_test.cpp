// The wire form of a Weibo API exchange, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "weibo/web_request.h"

namespace nimbo::weibo {
namespace {

const std::string kAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";

struct SplitRow {
  std::string url;
  std::string host;
  int port;
  std::string path;
  bool secure = false;
};

TEST(WebRequestUrl, SplitsHostPortAndPath) {
  const SplitRow rows[] = {
      {"http://api.example.cn:8080", "api.example.cn", 8080, "/"},
      {"http://API.Example.CN/statuses/unread.xml?with_new_status=1", "api.example.cn", 80,
       "/statuses/unread.xml?with_new_status=1"},
      {"api.example.cn/a/b", "api.example.cn", 80, "/a/b"},  // no scheme: split from the start
      {"http://127.0.0.1:5000/weibo/oauth/request_token", "127.0.0.1", 5000, "/weibo/oauth/request_token"},
      {"http://host:abc/x", "host", 0, "/x"},               // a port that is no number fails later
      {"http://host:99999/x", "host", 0, "/x"},
      {"http://h/x?next=http://other/y", "h", 80, "/x?next=http://other/y"},
      // A double-byte host keeps its bytes (\xC1\x41 is one character whose second byte is "A").
      {"http://\xC1\x41Host/p", "\xC1\x41host", 80, "/p"},
      // A secure root: its own default port, its own port when it names one.
      {"https://API.Example.CN/2/statuses/unread.xml?a=1", "api.example.cn", 443, "/2/statuses/unread.xml?a=1", true},
      {"https://h:8443", "h", 8443, "/", true},
      {"http://h/x?next=https://other/y", "h", 80, "/x?next=https://other/y", false},
  };
  for (const SplitRow& r : rows) {
    const UrlParts parts = splitUrl(r.url);
    EXPECT_EQ(parts.host, r.host) << r.url;
    EXPECT_EQ(parts.port, r.port) << r.url;
    EXPECT_EQ(parts.path, r.path) << r.url;
    EXPECT_EQ(parts.secure, r.secure) << r.url;
  }
}

TEST(WebRequestHeaders, AssemblesTheClientsLines) {
  EXPECT_EQ(addHeaderLine("", "A:1"), "A:1");
  EXPECT_EQ(addHeaderLine("A:1", "B:2"), "A:1\r\nB:2");
  EXPECT_EQ(assembleHeaders("", false), "Accept-Languge:zh-CN\r\nContent-Type:application/x-www-form-urlencoded");
  EXPECT_EQ(assembleHeaders("OAuth oauth_nonce=\"1\"", false),
            "Accept-Languge:zh-CN\r\nAuthorization:OAuth oauth_nonce=\"1\"\r\n"
            "Content-Type:application/x-www-form-urlencoded");
  EXPECT_EQ(assembleHeaders("", true),
            "Accept-Languge:zh-CN\r\nContent-Type: multipart/form-data; boundary=AaB03x");
}

TEST(WebRequestHeaders, CompletionAddsOnlyWhatIsMissing) {
  EXPECT_EQ(completeHeaders("X:1", "http://h/p"),
            "X:1\r\n" + kAccept + "Referer: http://h/p\r\nAccept-Language: zh-cn\r\n");
  EXPECT_EQ(completeHeaders("", "u"), kAccept + "Referer: u\r\nAccept-Language: zh-cn\r\n");
  // Present in any case, nothing is added; the client's misspelt language line does not count.
  EXPECT_EQ(completeHeaders("accept: */*\r\nREFERER: x\r\naccept-language: en\r\n", "u"),
            "accept: */*\r\nREFERER: x\r\naccept-language: en\r\n");
  EXPECT_EQ(completeHeaders("Accept-Languge:zh-CN", "u"),
            "Accept-Languge:zh-CN\r\n" + kAccept + "Referer: u\r\nAccept-Language: zh-cn\r\n");
}

TEST(WebRequestPlan, MethodsAndBodies) {
  const std::string url = "http://api.example.cn/statuses/update.xml";
  const std::string base = "Accept-Languge:zh-CN\r\nContent-Type:application/x-www-form-urlencoded\r\n" + kAccept +
                           "Referer: " + url + "\r\nAccept-Language: zh-cn\r\n";

  auto get = planRequest(url, "", "", false, "status=x");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->method, "GET");
  EXPECT_EQ(get->headers, base);  // a GET sends no body and no length
  EXPECT_EQ(get->body, "");

  auto post = planRequest(url, "POST", "", false, "status=x");
  ASSERT_TRUE(post);
  // Its own form line has no blank after the colon, so the exchange adds the standard one too.
  EXPECT_EQ(post->headers, base + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 8\r\n");
  EXPECT_EQ(post->body, "status=x");

  auto emptyPost = planRequest(url, "POST", "", false, "");
  ASSERT_TRUE(emptyPost);
  EXPECT_EQ(emptyPost->headers, base);

  auto del = planRequest(url, "delete", "", false, "id=1");
  ASSERT_TRUE(del);
  EXPECT_EQ(del->method, "delete");
  EXPECT_NE(del->headers.find("Content-Length: 4\r\n"), std::string::npos);

  EXPECT_FALSE(planRequest(url, "PUT", "", false, "x"));
  EXPECT_FALSE(planRequest(url, "HEAD", "", false, ""));

  // A multipart body goes as a POST whatever was asked, with its own type only, zero bytes and all.
  const Bytes multipart("--AaB03x\r\n\0\0\xFF--AaB03x--\r\n", 25);
  auto upload = planRequest(url, "GET", "OAuth x", true, multipart);
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->method, "POST");
  EXPECT_EQ(upload->headers, "Accept-Languge:zh-CN\r\nAuthorization:OAuth x\r\n"
                             "Content-Type: multipart/form-data; boundary=AaB03x\r\n" +
                                 kAccept + "Referer: " + url + "\r\nAccept-Language: zh-cn\r\nContent-Length: 25\r\n");
  EXPECT_EQ(upload->body, multipart);
}

// A line break anywhere that ends up in the request's head would let the URL or the token's
// signature write header lines of its own; such a request is not sent at all.
TEST(WebRequestPlan, LineBreaksInWhatBecomesAHeaderAreRefused) {
  using namespace std::string_literals;
  struct Row {
    std::string url;
    std::string method;
    std::string authorization;
  };
  const Row rows[] = {
      {"http://h/p\r\nX-Injected: 1", "GET", ""},
      {"http://h/p?a=1\nHost: evil", "GET", ""},
      {"http://h/p\0hidden"s, "GET", ""},
      {"http://h/p", "GET\r\n", ""},
      {"http://h/p", "POST", "OAuth oauth_token=\"t\"\r\nCookie: x=1"},
      {"http://h/p", "GET", "OAuth a=\"1\"\n"},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(planRequest(row.url, row.method, row.authorization, false, "a=1")) << row.url << row.authorization;
  }
  EXPECT_TRUE(planRequest("http://h/p?a=%0D%0A", "GET", "OAuth a=\"%0A\"", false, ""));  // escaped breaks are text
}

TEST(WebRequestReply, BodyStopsAtItsLimitAndNeverHoldsMore) {
  struct Row {
    const char* what;
    std::size_t limit;
    std::vector<std::size_t> pieces;
    bool wantWhole;  // every piece fits
    std::size_t wantSize;
  };
  const Row rows[] = {
      {"exactly the limit", 10000, {2048, 2048, 2048, 2048, 1808}, true, 10000},
      {"one byte past it", 10000, {2048, 2048, 2048, 2048, 1809}, false, 8192},
      {"a single piece past it", 100, {2048}, false, 0},
      {"empty pieces", 0, {0, 0}, true, 0},
      {"the API's limit", kApiBodyLimit, std::vector<std::size_t>(kApiBodyLimit / 2048 + 1, 2048), false, kApiBodyLimit},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes body;
    bool whole = true;
    for (std::size_t n : row.pieces) {
      const std::size_t before = body.size();
      if (!appendWithinLimit(body, std::string(n, 'x'), row.limit)) {
        whole = false;
        EXPECT_EQ(body.size(), before) << "a refused piece changed the body";
        break;
      }
      EXPECT_LE(body.capacity(), std::max<std::size_t>(row.limit, 30)) << "memory past the limit";
    }
    EXPECT_EQ(whole, row.wantWhole);
    EXPECT_EQ(body.size(), row.wantSize);
  }
}

TEST(WebRequestReply, TextStopsAtTheFirstZeroByteAndIsGbk) {
  const Bytes body("<n>\xE6\x96\xB0</n>\0tail", 16);
  EXPECT_EQ(replyText(body), "<n>\xD0\xC2</n>");
  EXPECT_EQ(replyText(""), "");
}

TEST(WebRequestRegistry, TakesTheFirstUnderAKeyOnly) {
  RequestRegistry registry;
  EXPECT_FALSE(registry.take("sina"));
  registry.add("sina", 1);
  registry.add("other", 2);
  registry.add("sina", 3);
  registry.add("sina=3", 4);  // a key holding "=" is its own key, not a prefix of another
  EXPECT_EQ(registry.take("sina"), 1u);
  EXPECT_EQ(registry.take("sina"), 3u);
  EXPECT_FALSE(registry.take("sina"));
  EXPECT_EQ(registry.take("sina=3"), 4u);
  EXPECT_EQ(registry.size(), 1u);
}

}  // namespace
}  // namespace nimbo::weibo

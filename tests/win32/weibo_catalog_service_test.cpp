// Every operation of the endpoint catalog sent over WinINet to devserver's Weibo stand-in, whose
// independent OAuth 1.0a verifier must accept each request; the stand-in echoes what arrived, which
// is compared with what the operation meant to send. Then the picture uploads and the unsigned calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/weibo_catalog_rows.h"
#include "tests/win32/devserver_client.h"
#include "weibo/app_credentials.h"
#include "weibo/response_documents.h"
#include "weibo/script_helpers.h"

namespace nimbo::weibo {
namespace {

using namespace catalog_test;

// The pairs of a query text, values decoded to GBK.
std::vector<std::pair<std::string, std::string>> pairsOf(const std::string& query) {
  // Splits at each '&' and then at the first '=' of each piece, URL-decoding only the value; a
  // piece without '=' keeps its whole text as the name with an empty value, and empty pieces are
  // skipped, so "a=1&&b" gives ("a","1") and ("b","").
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  while (start < query.size()) {
    size_t amp = query.find('&', start);
    if (amp == std::string::npos) amp = query.size();
    const std::string pair = query.substr(start, amp - start);
    const size_t eq = pair.find('=');
    if (!pair.empty()) pairs.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : urlDecode(pair.substr(eq + 1)));
    // When no '&' is left, amp equals the size, so start passes the end and the loop stops.
    start = amp + 1;
  }
  return pairs;
}

// What the stand-in echoed: method, path and the pairs of the query it received.
struct Echo {
  // root stays empty when the answer does not load as XML, so a comparison with "echo" fails
  // instead of the test crashing.
  std::string root, method, path;
  std::vector<std::pair<std::string, std::string>> params;
};
// Returns an empty Echo for a body that does not load; otherwise the pairs keep the order of the
// echo's children, and a child adds a pair only when both its name and its value texts are found.
Echo echoOf(const WebResponse& answer) {
  XmlDocument document;
  Echo echo;
  if (!document.Load(answer.body)) return echo;
  echo.root = document.RootName();
  document.GetText("echo/method/", echo.method);
  document.GetText("echo/path/", echo.path);
  const int children = document.ChildCount("echo/");
  // Child paths are numbered from 1, so "echo/@1/" is the first child.
  for (int i = 1; i <= children; ++i) {
    const std::string at = "echo/@" + std::to_string(i) + "/";
    Text name, value;
    if (document.GetText(at + "name/", name) && document.GetText(at + "value/", value)) echo.params.emplace_back(name, value);
  }
  return echo;
}


class CatalogService : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = nimbo::test::devserverUrl();
    if (server_.empty()) NIMBO_SKIP_OR_FAIL_IN_CI("NIMBO_DEVSERVER is not set");
    control("POST", "reset", "{}");
    control("POST", "tokens", "{\"token\": \"acctok\", \"secret\": \"accsecret\", \"kind\": \"access\"}");
    root_.emplace(server_ + "/weibo/");
    const AppCredentials app = appCredentials();
    client_.create(app.key, app.secret);
    ASSERT_TRUE(client_.loginWithToken("acctok", "accsecret"));
    ASSERT_EQ(client_.responseDocument().RootName(), "user");
  }
  std::string control(const char* method, const std::string& name, const std::string& json = {}) {
    return nimbo::test::devserverRequest(method, server_ + "/_control/" + name, json).body;
  }

  std::string server_;
  // Held in an optional so that it is built only in SetUp, once server_ is known.
  std::optional<nimbo::test::WeiboApiRoot> root_;
  WeiboClient client_;
};

TEST_F(CatalogService, EveryOperationIsAcceptedAndArrivesAsMeant) {
  for (const Row& row : catalogRows()) {
    SCOPED_TRACE(row.what);
    const WebResponse answer = row.call(client_);
    XmlDocument document;
    const std::optional<Text> error = checkXmlAnswer(answer.body, document);
    // An assert here ends the whole loop at the first row whose answer fails the check.
    ASSERT_FALSE(error.has_value()) << *error << "\n" << answer.body;
    // The endpoints the shell reads answer with documents of their own.
    if (row.path == "statuses/friends_timeline.xml" || row.path == "statuses/unread.xml") {
      EXPECT_EQ(document.RootName(), row.path == "statuses/unread.xml" ? "count" : "statuses");
      continue;
    }
    const Echo echo = echoOf(answer);
    EXPECT_EQ(echo.root, "echo");
    // A row with an empty query is expected to arrive as a GET, whatever method the row names.
    EXPECT_EQ(echo.method, row.query.empty() ? "GET" : row.method);
    EXPECT_EQ(echo.path, "/" + row.path);
    // The query form carries only the OAuth parameters.
    std::vector<std::pair<std::string, std::string>> sent;
    // rfind with position 0 tests for the prefix, so every oauth_ pair is dropped and only the
    // operation's own pairs are compared, in order.
    for (const auto& pair : echo.params)
      if (pair.first.rfind("oauth_", 0) != 0) sent.push_back(pair);
    EXPECT_EQ(sent, pairsOf(row.query));
  }
  EXPECT_NE(control("GET", "served").find("\"statuses/friends_timeline.xml\": 2"), std::string::npos)
      << control("GET", "served");
}

TEST_F(CatalogService, PicturesArriveWholeInTheirForm) {
  // The strings are built with explicit lengths (14 and 16 bytes), so the zero bytes inside them
  // are kept.
  const std::string gif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  struct Upload {
    const char* what;
    std::function<WebResponse()> call;
    const char* path;
    const char* filename;
    size_t size;
  };
  const Upload uploads[] = {
      {"status with a picture", [&] { return client_.uploadStatus(kText, gif); }, "/statuses/upload.xml", "tu.gif",
       gif.size()},
      {"picture", [&] { return client_.uploadPicture(png); }, "/statuses/upload_pic.xml", "tu.png", png.size()},
      {"profile image", [&] { return client_.uploadProfileImage(png); }, "/account/update_profile_image.xml", "tu.png",
       png.size()},
  };
  // Each upload must arrive as a POST at its path, named tu.gif or tu.png by its kind, with its
  // exact byte count.
  for (const Upload& upload : uploads) {
    SCOPED_TRACE(upload.what);
    const WebResponse answer = upload.call();
    XmlDocument document;
    ASSERT_TRUE(document.Load(answer.body)) << answer.body;
    ASSERT_EQ(document.RootName(), "echo") << answer.body;
    Text value;
    EXPECT_TRUE(document.GetText("echo/method/", value) && value == "POST");
    EXPECT_TRUE(document.GetText("echo/path/", value) && value == upload.path) << value;
    EXPECT_TRUE(document.GetText("echo/picture/filename/", value) && value == upload.filename) << value;
    EXPECT_TRUE(document.GetText("echo/picture/size/", value) && value == std::to_string(upload.size)) << value;
  }
  // A further status upload checks that the status text arrives unchanged as the echoed parameter
  // value.
  XmlDocument status;
  status.Load(client_.uploadStatus(kText, gif).body);
  Text text;
  EXPECT_TRUE(status.GetText("echo/param/value/", text));
  EXPECT_EQ(text, kText);
}

// emotions is called while logged in; helpTest must still answer after logout.
TEST_F(CatalogService, UnsignedCallsNeedNoToken) {
  XmlDocument emotions;
  ASSERT_TRUE(emotions.Load(client_.emotions("face", "cnname").body));
  EXPECT_EQ(emotions.RootName(), "emotions");
  client_.logout();
  EXPECT_EQ(client_.helpTest().body, "{\"result\":\"ok\"}");
}

}  // namespace
}  // namespace nimbo::weibo

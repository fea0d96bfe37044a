// What a page or an answer may make the program hand to the default browser, and where a
// browser window may go by itself: tables of the addresses an attacker writes.
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/web_address.h"

namespace nimbo {
namespace {

// Each row runs through isWebAddress, and the stream after EXPECT_EQ prints the address of a
// failing row, so a new case is just one more row. Scheme letters may be in any case. Backslashes,
// user info, control bytes, blanks, missing parts and ports outside 1 to 65535 all give false,
// even when the rest is a plain web address.
TEST(WebAddress, OnlyPlainHttpAndHttpsAddressesGoToTheDefaultBrowser) {
  struct Row {
    std::string address;
    // True when the address may be handed to the default browser.
    bool web;
  };
  // The host is turned into GBK, so this row checks that host bytes above 0x7F are taken as they
  // stand rather than refused.
  const std::string gbkHost = codepage::utf8ToGbk("http://中文.example/");
  // A GBK character whose trail byte is "\" (0x5C) or "@" (0x40) is one character, not those.
  const std::string gbkTrailBackslash = "http://example.test/\x81\x5C/x";
  const std::string gbkTrailAt = "http://\x81\x40.example/";
  const Row rows[] = {
      {"http://www.nimbo.com.cn", true},
      {"https://weibo.com/1904178193", true},
      {"HTTP://WWW.EXAMPLE.COM/Path?q=1#top", true},
      {"hTtPs://example.com:8443/", true},
      {"http://127.0.0.1:9/tongji.html", true},
      {"http://[::1]:8080/x", true},
      {"http://xn--fiq228c.example/", true},  // an international name, encoded
      {gbkHost, true},                        // ... and as GBK text
      {gbkTrailBackslash, true},
      {gbkTrailAt, true},
      {codepage::utf8ToGbk("https://service.weibo.com/share/share.php?title=我正在用Nimbo听QQ音乐&pic=x"), true},
      // Local files and shares.
      {"file:///C:/Windows/System32/cmd.exe", false},
      {"FILE://host/share/x.exe", false},
      {"\\\\host\\share\\x.exe", false},
      {"C:\\Windows\\System32\\cmd.exe", false},
      {"C:/Windows/System32/cmd.exe", false},
      // Backslashes, which browsers take for slashes.
      {"http:\\\\evil.test\\x", false},
      {"http:/\\evil.test/", false},
      {"http://good.test\\@evil.test/", false},
      {"http://good.test/a\\b", false},
      // Credentials.
      {"http://user:pw@evil.test/", false},
      {"https://www.nimbo.com.cn@evil.test/", false},
      {"http://@evil.test/", false},
      // Control characters and blanks.
      {"http://evil.test/\r\nX: y", false},
      {std::string("http://evil.test/\0x", 19), false},
      {"http://evil.test/\t", false},
      {"http://evil.test/a b", false},
      {" http://evil.test/", false},
      {"http://evil.test/\x7F", false},
      // Other schemes.
      {"javascript:alert(1)", false},
      {"mailto:a@b.test", false},
      {"ms-its:C:\\x.chm::/x.htm", false},
      {"search-ms:query=x", false},
      {"shell:startup", false},
      {"res://ieframe.dll/navcancl.htm", false},
      {"mk:@MSITStore:x.chm::/y.htm", false},
      {"ftp://files.test/x.exe", false},
      {"httpx://evil.test/", false},
      {"http+s://evil.test/", false},
      // Not an address.
      {"", false},
      {"http:", false},
      {"http://", false},
      {"http:evil.test", false},
      {"http:///path", false},
      {"//evil.test/", false},
      {"www.nimbo.com.cn", false},
      {"http://evil_test%2F/", false},
      {"http://evil.test:0/", false},
      {"http://evil.test:65536/", false},
      {"http://evil.test:/", false},
      {"http://evil.test:80x/", false},
      {"http://[::1/", false},
  };
  // Each row goes through the same call, so any row can be reordered or removed without touching
  // the others.
  for (const Row& row : rows) EXPECT_EQ(web::isWebAddress(row.address), row.web) << row.address;
}

// parseWebAddress lower-cases the scheme but keeps the host's case, and a port is kept as text.
// The query runs up to "#" and keeps its "||", and hasQuery and hasFragment record that those
// parts were present.
TEST(WebAddress, PartsAndPorts) {
  const std::optional<web::WebAddress> a = web::parseWebAddress("HTTPS://Host.Test:8443/a/b?c=d||e#f");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->scheme, "https");
  EXPECT_EQ(a->host, "Host.Test");
  EXPECT_EQ(a->port, "8443");
  EXPECT_EQ(a->path, "/a/b");
  EXPECT_TRUE(a->hasQuery);
  EXPECT_EQ(a->query, "c=d||e");
  EXPECT_TRUE(a->hasFragment);
  EXPECT_EQ(a->fragment, "f");
  EXPECT_EQ(web::effectivePort(*a), 8443);
  EXPECT_EQ(web::effectivePort(*web::parseWebAddress("http://h")), 80);
  EXPECT_EQ(web::effectivePort(*web::parseWebAddress("https://h?x")), 443);
  const std::optional<web::WebAddress> user = web::parseWebAddress("http://a:b@c.test@d.test:81/");
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->hasUserInfo);
  EXPECT_EQ(user->host, "d.test");
  EXPECT_EQ(user->port, "81");
}

// mayNavigate differs from isWebAddress: "about:blank" and "javascript:" in any case pass.
// "vbscript:", "file:" in any spelling, drive paths, shares, "//" paths, other registered schemes,
// a leading blank and the empty string are all refused.
TEST(WebAddress, ABrowserWindowGoesToWebPagesAndScriptsOnly) {
  struct Row {
    const char* url;
    bool allowed;
  };
  const Row rows[] = {
      {"http://www.nimbo.com.cn/sina1/", true},
      {"HTTPS://example.test/", true},
      {"about:blank", true},
      {"javascript:void(0)", true},
      {"JavaScript:go()", true},
      {"file:///C:/Windows/System32/cmd.exe", false},
      {"File:C:/x.exe", false},
      {"\\\\host\\share\\x.exe", false},
      {"//host/share/x.exe", false},
      {"C:\\Windows\\System32\\cmd.exe", false},
      {"c:/x.exe", false},
      {"res://ieframe.dll/navcancl.htm", false},
      {"mk:@MSITStore:C:\\x.chm::/y.htm", false},
      {"ms-its:C:\\x.chm::/x.htm", false},
      {"its:C:\\x.chm::/x.htm", false},
      {"shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false},
      {"search-ms:query=x&crumb=location:\\\\evil\\share", false},
      {"ms-settings:", false},
      {"vbscript:msgbox(1)", false},
      {"mailto:a@b.test", false},
      {"ftp://files.test/", false},
      {" http://x.test/", false},
      {"", false},
  };
  for (const Row& row : rows) EXPECT_EQ(web::mayNavigate(row.url), row.allowed) << row.url;
}

}  // namespace
}  // namespace nimbo

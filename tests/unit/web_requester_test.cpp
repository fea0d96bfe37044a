// The requester against a scripted exchanger: what reaches the wire, what comes back, the request
// key's life and cancelling by key, nested sends included (a window message during a send's wait
// runs another send or a cancel; the script's `during` stands for that message).
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "weibo/web_requester.h"

namespace nimbo::weibo {
namespace {

using namespace std::string_literals;

// Stands in for the network. Each exchange call records the request, its timeout and how it ended,
// then plays the next step of the script. When the script is empty, a default step fails.
class ScriptedExchanger : public HttpExchanger {
 public:
  struct Step {
    Step(std::optional<Bytes> r = std::nullopt, bool h = false, std::function<void()> d = {})
        : reply(std::move(r)), holds(h), during(std::move(d)) {}
    std::optional<Bytes> reply;    // what the exchange gives when it is not held
    bool holds;                    // no reply until cancelled or timed out
    std::function<void()> during;  // runs while the sender waits
  };
  // Outcomes are kept in the order the exchanges started. A nested exchange therefore sits after
  // the outer one, even though it ends first.
  enum class End { Replied, Failed, Cancelled, TimedOut };

  std::deque<Step> script;
  std::vector<WireRequest> wire;
  std::vector<std::chrono::milliseconds> timeouts;
  std::vector<End> ends;

  std::optional<Bytes> exchange(const WireRequest& request, std::chrono::milliseconds timeout,
                                CancelToken& cancel) override {
    wire.push_back(request);
    timeouts.push_back(timeout);
    // The slot is reserved before `during` runs, because `during` may start a nested exchange that
    // pushes its own entry. Writing through ends[index] rather than ends.back() keeps the outer
    // exchange's outcome in its own slot.
    const std::size_t index = ends.size();
    // Failed is the placeholder that stays only if nothing below overwrites it.
    ends.push_back(End::Failed);
    Step step;
    if (!script.empty()) {
      step = std::move(script.front());
      script.pop_front();
    }
    // `during` runs before the cancel check, so a cancel made inside it, directly or from a nested
    // send, turns this very exchange into Cancelled even when its step has a reply.
    if (step.during) step.during();
    if (cancel.cancelled()) {
      ends[index] = End::Cancelled;
      return std::nullopt;
    }
    // A held step never gives its reply: it ends as Cancelled if `during` cancelled it and as
    // TimedOut otherwise.
    if (step.holds) {
      ends[index] = End::TimedOut;
      return std::nullopt;
    }
    ends[index] = step.reply ? End::Replied : End::Failed;
    return step.reply;
  }
};

struct Fixture : ::testing::Test {
  // The fixture keeps its own pointer to the exchanger, so tests can fill the script and read
  // wire, timeouts and ends around each send.
  std::shared_ptr<ScriptedExchanger> exchanger = std::make_shared<ScriptedExchanger>();
  WebRequester requester{exchanger};
  // A plain GET with no authorization, no body and timeout 0; the wire test shows that 0 becomes
  // 30000 ms.
  WebResponse get(std::string_view url = "http://h/p") { return requester.send(url, "GET", "", false, "", 0); }
};
using WebRequesterWire = Fixture;
using WebRequesterReply = Fixture;
using WebRequesterCancel = Fixture;

// The Accept line that header completion adds when the request has none.
const std::string kCompleted =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";

// Each request's headers start with the language line and the Authorization line, followed by
// wantTail. Timeouts of 0 and -1 become 30000 ms, while 5 and 90 seconds become 5000 and 90000 ms.
// An empty method becomes GET and drops its body. Multipart forces POST and keeps the zero byte,
// so its length is 10.
TEST_F(WebRequesterWire, SendsThePlannedRequestByteForByte) {
  struct Row {
    const char* method;
    bool multipart;
    std::string body;
    int timeoutSeconds;
    std::string wantMethod;
    std::string wantTail;  // the header text after the Authorization line
    std::string wantBody;
    long long wantTimeoutMs;
  };
  const std::string form = "Content-Type:application/x-www-form-urlencoded\r\n" + kCompleted +
                           "Referer: http://API.example.cn:81/a/b?c=1\r\nAccept-Language: zh-cn\r\n";
  const Row rows[] = {
      {"", false, "ignored=1", 0, "GET", form, "", 30000},
      {"POST", false, "a=1&b=2", 5, "POST",
       form + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n", "a=1&b=2", 5000},
      {"DELETE", false, "", -1, "DELETE", form, "", 30000},
      {"GET", true, "--AaB03x\0x"s, 90, "POST",
       "Content-Type: multipart/form-data; boundary=AaB03x\r\n" + kCompleted +
           "Referer: http://API.example.cn:81/a/b?c=1\r\nAccept-Language: zh-cn\r\nContent-Length: 10\r\n",
       "--AaB03x\0x"s, 90000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.wantMethod + " " + row.method);
    // Cleared for each row so that wire[0] and timeouts[0] belong to this row's send.
    exchanger->wire.clear();
    exchanger->timeouts.clear();
    requester.send("http://API.example.cn:81/a/b?c=1", row.method, "OAuth k=\"v\"", row.multipart, row.body,
                   row.timeoutSeconds);
    ASSERT_EQ(exchanger->wire.size(), 1u);
    const WireRequest& w = exchanger->wire[0];
    EXPECT_EQ(w.method, row.wantMethod);
    EXPECT_EQ(w.url.host, "api.example.cn");
    EXPECT_EQ(w.url.port, 81);
    EXPECT_EQ(w.url.path, "/a/b?c=1");
    EXPECT_EQ(w.headers, "Accept-Languge:zh-CN\r\nAuthorization:OAuth k=\"v\"\r\n" + row.wantTail);
    EXPECT_EQ(w.body, row.wantBody);
    EXPECT_EQ(exchanger->timeouts[0].count(), row.wantTimeoutMs);
  }
}

// A refused method reaches no exchange, yet it still uses up the key set before it. A later
// cancel("k") therefore finds nothing.
TEST_F(WebRequesterWire, UnsupportedMethodSendsNothing) {
  for (const char* method : {"PUT", "PATCH", "HEAD"}) {
    requester.setRequestKey("k");
    const WebResponse r = requester.send("http://h/p", method, "", false, "x=1", 0);
    EXPECT_TRUE(r.body.empty() && r.text.empty()) << method;
    EXPECT_TRUE(requester.requestKey().empty()) << method;
  }
  EXPECT_TRUE(exchanger->wire.empty());
  EXPECT_FALSE(WebRequester::cancel("k"));
}

// A line break in the URL or in the authorization stops the send before the exchange and uses up
// the key, just as a refused method does.
TEST_F(WebRequesterWire, LineBreakInUrlOrAuthorizationSendsNothing) {
  requester.setRequestKey("k");
  EXPECT_TRUE(requester.send("http://h/p\r\nX: 1", "GET", "", false, "", 0).body.empty());
  EXPECT_TRUE(requester.send("http://h/p", "POST", "OAuth a=\"1\"\r\nX: 1", false, "a=1", 0).body.empty());
  EXPECT_TRUE(exchanger->wire.empty());
  EXPECT_TRUE(requester.requestKey().empty());
}

// A limit of 0 leaves the requester's default, kApiBodyLimit, in place. The limit travels to the
// exchanger in bodyLimit, and a reply one byte over it comes back with empty body and text. 2u <<
// 20 is 2097152 bytes, so a 50 * 50 = 2500 byte reply fits.
TEST_F(WebRequesterReply, ReplyPastTheBodyLimitIsEmpty) {
  struct Row {
    const char* what;
    std::size_t limit;  // 0: the requester's own
    std::size_t replySize;
    bool wantBody;
  };
  const Row rows[] = {
      {"the API's limit, reached", 0, kApiBodyLimit, true},
      {"the API's limit, passed", 0, kApiBodyLimit + 1, false},
      {"an avatar's limit, passed", 2u << 20, (2u << 20) + 1, false},
      {"an avatar's limit, kept", 2u << 20, 50 * 50, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh requester per row, so a limit set in one row does not carry into the next.
    WebRequester limited(exchanger);
    if (row.limit != 0) limited.setBodyLimit(row.limit);
    exchanger->script.push_back({Bytes(row.replySize, '<')});
    const WebResponse r = limited.send("http://h/p", "GET", "", false, "", 0);
    EXPECT_EQ(exchanger->wire.back().bodyLimit, row.limit != 0 ? row.limit : kApiBodyLimit);
    EXPECT_EQ(r.body.size(), row.wantBody ? row.replySize : 0u);
    EXPECT_EQ(r.text.empty(), !row.wantBody);
  }
}

// The body is kept byte for byte. The text is the body turned from UTF-8 into GBK and cut at the
// first zero byte. A failed exchange gives both empty, the same as an empty reply.
TEST_F(WebRequesterReply, BodyAsReceivedTextUpToTheFirstZeroByte) {
  struct Row {
    const char* what;
    std::optional<Bytes> reply;
    Bytes body;
    Text text;
  };
  const Row rows[] = {
      {"error document", "<hash><error_code>401</error_code></hash>"s, "<hash><error_code>401</error_code></hash>"s,
       "<hash><error_code>401</error_code></hash>"s},
      {"UTF-8 turned into GBK", "\xE4\xB8\xAD\xE6\x96\x87"s, "\xE4\xB8\xAD\xE6\x96\x87"s, "\xD6\xD0\xCE\xC4"s},
      {"zero byte", "ok\0\xE4\xB8\xAD tail"s, "ok\0\xE4\xB8\xAD tail"s, "ok"},
      {"empty reply", ""s, "", ""},
      {"failed exchange", std::nullopt, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    exchanger->script.push_back({row.reply});
    const WebResponse r = get();
    EXPECT_EQ(r.body, row.body);
    EXPECT_EQ(r.text, row.text);
  }
}

// setRequestKey tags only the next send, and that send takes the key as it starts: `during`
// already sees it empty. After the send ends, whether it replied, failed or timed out,
// cancel("poll") finds nothing, and a later untagged send cannot be cancelled by the old key.
TEST_F(WebRequesterCancel, KeyTagsTheNextSendOnlyWhateverItsOutcome) {
  struct Row {
    const char* what;
    ScriptedExchanger::Step step;
  };
  const Row rows[] = {
      {"reply", {"x"s}},
      {"failure", {std::nullopt}},
      {"time-out", {std::nullopt, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    requester.setRequestKey("poll");
    bool cancelledDuring = false;
    exchanger->script.push_back(row.step);
    // `during` is set on the copy in the script, not on the row's step.
    exchanger->script.back().during = [&] { EXPECT_TRUE(requester.requestKey().empty()); };
    get();
    EXPECT_TRUE(requester.requestKey().empty());
    EXPECT_FALSE(WebRequester::cancel("poll")) << "the ended send left its key behind";
    get();  // untagged
    exchanger->script.push_back({"y"s, false, [&] { cancelledDuring = WebRequester::cancel("poll"); }});
    get();
    EXPECT_FALSE(cancelledDuring);
  }
}

TEST_F(WebRequesterCancel, UnknownKeyIsFalse) {
  EXPECT_FALSE(WebRequester::cancel("nothing"));
  EXPECT_FALSE(WebRequester::cancel(""));
  // Cancelling the empty key while an untagged send waits finds nothing, so the exchange ends as
  // Replied.
  exchanger->script.push_back({"x"s, false, [] { EXPECT_FALSE(WebRequester::cancel("")); }});
  get();  // an untagged send cannot be cancelled, not even by the empty key
  EXPECT_EQ(exchanger->ends.back(), ScriptedExchanger::End::Replied);
}

// Any requester of the thread cancels: the client cancels what its signer's requester sent.
TEST_F(WebRequesterCancel, CancelStopsTheWaitingSendFromAnotherRequester) {
  // cancel is static. Calling it through `other` reaches the same registry that `requester`'s send
  // entered.
  WebRequester other(exchanger);
  bool found = false;
  // The step holds, so without the cancel the send would end as TimedOut. The cancel inside
  // `during` makes it Cancelled, and the response comes back empty.
  exchanger->script.push_back({"late"s, true, [&] { found = other.cancel("user"); }});
  requester.setRequestKey("user");
  const WebResponse r = get();
  EXPECT_TRUE(found);
  EXPECT_TRUE(r.body.empty() && r.text.empty());
  EXPECT_EQ(exchanger->ends.back(), ScriptedExchanger::End::Cancelled);
  EXPECT_FALSE(WebRequester::cancel("user"));
}

// In the first row the inner send is registered under "k" while the outer one waits, and cancel
// stops the first entry, which is the outer send, so the inner send still replies. In the second
// row the inner send has ended, and its end must remove only its own entry, so the outer send is
// still found and cancelled.
TEST_F(WebRequesterCancel, TwoSendsUnderOneKeyCancelTheOldestRunning) {
  using End = ScriptedExchanger::End;
  struct Row {
    const char* what;
    bool cancelInsideInner;  // else after the inner send has ended
  };
  const Row rows[] = {
      {"both running: the outer one, registered first, stops", true},
      {"the inner one ended: its end must not take the outer's entry", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Cleared per row so that ends[0] is this row's outer exchange and ends[1] its inner one.
    exchanger->ends.clear();
    bool cancelled = false;
    WebResponse inner;
    exchanger->script.push_back({"outer"s, false, [&] {
                                   // Set during the outer send's wait, so the key tags the nested
                                   // inner send.
                                   requester.setRequestKey("k");
                                   inner = get("http://h/inner");
                                   if (!row.cancelInsideInner) cancelled = requester.cancel("k");
                                 }});
    exchanger->script.push_back({"inner"s, false, [&] {
                                   if (row.cancelInsideInner) cancelled = requester.cancel("k");
                                 }});
    requester.setRequestKey("k");
    const WebResponse outer = get("http://h/outer");
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(inner.body, "inner");
    EXPECT_TRUE(outer.body.empty() && outer.text.empty());
    ASSERT_EQ(exchanger->ends.size(), 2u);
    EXPECT_EQ(exchanger->ends[0], End::Cancelled);
    EXPECT_EQ(exchanger->ends[1], End::Replied);
    EXPECT_FALSE(requester.cancel("k"));
  }
}

}  // namespace
}  // namespace nimbo::weibo

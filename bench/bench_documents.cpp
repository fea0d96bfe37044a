/*
 * Builds the benchmark's XML documents from a seeded std::mt19937: a timeline of status elements
 * and several shapes built to stress one parser feature each. Dice supplies every random draw, and
 * CountedText keeps a text's GBK length alongside its UTF-8 bytes. makeTimeline first draws a pool
 * of users with makeUser, then writeStatus appends statuses that take their authors, mentions and
 * replies from that pool. All draws come from one engine in statement order, so moving any draw
 * changes every byte after it. Each shape maker returns a document and reports the root's
 * element-child count through its out parameter.
 */
#include "bench/bench_documents.h"

#include <cstdio>
#include <random>
#include <string_view>

namespace nimbo::bench {
namespace {

// withDeclaration prepends this to every document, and deepNesting subtracts its 39 bytes when
// counting levels.
constexpr std::string_view kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Common characters, all in GBK, so that the conversion never meets an unmappable one and the
// two parsers' texts can be compared byte for byte after converting one of them.
constexpr std::string_view kHan =
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里"
    "后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两"
    "长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业"
    "最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万"
    "市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系"
    "微博转发评论今晚天气真好朋友分享图片视频音乐电影周末快乐生日祝福北京上海广州深圳杭州南京成都武汉";

// The ellipsis entry is two wide characters, so wide() counts 6 UTF-8 bytes as 4 GBK bytes.
constexpr std::string_view kPunctuation[] = {"，", "。", "！", "？", "：", "、", "；", "……", "“", "”"};
constexpr std::string_view kEmotions[] = {"哈哈", "嘻嘻", "爱你", "泪", "威武", "围观", "鼓掌", "晕"};
constexpr std::string_view kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view kLocations[] = {"北京 海淀区", "上海 浦东新区", "广东 广州", "浙江 杭州",
                                           "四川 成都",   "湖北 武汉",     "江苏 南京", "其他"};

struct Source {
  std::string_view url;
  std::string_view name;
};
// statusText never uses these; writeStatus wraps the url and name in a CDATA anchor for the source
// element.
constexpr Source kSources[] = {{"http://weibo.com/", "新浪微博"},
                               {"http://app.weibo.com/t/feed/5yiHuw", "iPhone客户端"},
                               {"http://app.weibo.com/t/feed/4ACxed", "Android客户端"},
                               {"http://desktop.weibo.com/", "微博桌面"}};

// The standard engine's sequence is fixed by the language, unlike the distributions', so draws
// are taken from it directly.
class Dice {
 public:
  // Equal seeds give equal sequences, so equal documents.
  explicit Dice(std::uint32_t seed) : rng_(seed) {}
  // n must be at least 1, and the result lies in [0, n).
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
  // Inclusive at both ends and needs hi >= lo: between(2, 6) draws below(5) and returns 2 through
  // 6.
  std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return lo + below(hi - lo + 1); }
  // chance(30) is true when the draw falls in 0..29.
  bool chance(std::uint32_t percent) { return below(100) < percent; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    // N comes from the array's own extent, so a table can grow without touching the callers.
    return items[below(N)];
  }

 private:
  std::mt19937 rng_;
};

// Every kHan character is three UTF-8 bytes, so i indexes characters, not bytes.
std::string_view hanAt(std::size_t i) { return kHan.substr(i * 3, 3); }
std::size_t hanCount() { return kHan.size() / 3; }

// A text written in UTF-8 whose GBK length is known without converting it.
struct CountedText {
  std::string utf8;
  // The bytes this text would take after conversion to GBK.
  std::size_t gbk = 0;

  void ascii(std::string_view s) {
    utf8 += s;
    gbk += s.size();
  }
  // Every non-ASCII character used here takes three bytes in UTF-8 and two in GBK.
  void wide(std::string_view s) {
    utf8 += s;
    // For example, "回复" adds 6 bytes to utf8 and 4 to gbk.
    gbk += s.size() / 3 * 2;
  }
  void append(const CountedText& other) {
    utf8 += other.utf8;
    gbk += other.gbk;
  }
  void han(Dice& dice, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) wide(hanAt(dice.below(static_cast<std::uint32_t>(hanCount()))));
  }
  // Each wide character adds one more byte to the UTF-8 length than to the GBK one.
  std::size_t characters() const { return 2 * gbk - utf8.size(); }
};

// The first digit is 1 through 9, so ids never start with 0; digits of 1 or less still give one
// character.
void appendDigits(Dice& dice, std::string& out, int digits) {
  out += static_cast<char>('1' + dice.below(9));
  for (int i = 1; i < digits; ++i) out += static_cast<char>('0' + dice.below(10));
}

// Draws one draw per character from the 62 letters and digits.
std::string alnum(Dice& dice, int length) {
  static constexpr std::string_view kAlnum = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s;
  for (int i = 0; i < length; ++i) s += kAlnum[dice.below(static_cast<std::uint32_t>(kAlnum.size()))];
  return s;
}

// Draws are made one statement at a time: the order in which a call's arguments are evaluated
// differs between compilers, and the documents must not.
std::string dateText(Dice& dice, int day) {
  const std::uint32_t hour = dice.below(24);
  const std::uint32_t minute = dice.below(60);
  const std::uint32_t second = dice.below(60);
  const std::uint32_t year = 2010 + dice.below(3);
  char buf[64];
  // day fixes the weekday (day % 7), month ((day / 28) % 12) and day of month (1..28). For
  // example, day 100 gives Wed, Apr, 17.
  std::snprintf(buf, sizeof buf, "%.3s %.3s %02d %02u:%02u:%02u +0800 %u", kWeekdays[day % 7].data(),
                kMonths[(day / 28) % 12].data(), day % 28 + 1, hour, minute, second, year);
  return buf;
}

// The fields a user element needs, drawn once and reused for every status and mention that picks
// this user.
struct User {
  std::string id;
  CountedText screenName;
  std::string domain;
  int province;
  int city;
  std::string_view location;
  CountedText description;
  char gender;
  std::uint32_t followers;
  std::uint32_t friends;
  std::uint32_t statuses;
  std::string createdAt;
  bool verified;
};

User makeUser(Dice& dice) {
  User u;
  appendDigits(dice, u.id, 10);
  // Two to six Han characters, sometimes followed by a number. CountedText keeps mentions of this
  // name countable in both encodings.
  u.screenName.han(dice, dice.between(2, 6));
  if (dice.chance(30)) u.screenName.ascii(std::to_string(dice.between(1, 9999)));
  u.domain = alnum(dice, static_cast<int>(dice.between(5, 12)));
  // Both bounds are inclusive: provinces 11..82, cities 1..20.
  u.province = static_cast<int>(dice.between(11, 82));
  u.city = static_cast<int>(dice.between(1, 20));
  u.location = dice.pick(kLocations);
  u.description.han(dice, dice.between(0, 40));
  u.gender = dice.chance(50) ? 'm' : 'f';
  u.followers = dice.below(2000000);
  u.friends = dice.below(2000);
  u.statuses = dice.below(50000);
  // A day in 0..699, passed to dateText.
  u.createdAt = dateText(dice, static_cast<int>(dice.below(700)));
  u.verified = dice.chance(5);
  return u;
}

// A status text of at most 140 characters: Chinese runs with mentions, topics, emotions, links
// and punctuation; with `withLess`, a few "<" that only a CDATA section can carry.
CountedText statusText(Dice& dice, const std::vector<User>& users, bool withLess) {
  CountedText t;
  // The loop below checks this limit only before each run of Han characters.
  const std::size_t limit = dice.between(8, 140);
  // Appends a random user's name with its GBK count, so characters() stays exact.
  auto mention = [&] {
    t.ascii("@");
    t.append(users[dice.below(static_cast<std::uint32_t>(users.size()))].screenName);
  };
  auto enclosedHan = [&](std::string_view open, std::uint32_t most, std::string_view close) {
    t.ascii(open);
    t.han(dice, dice.between(2, most));
    t.ascii(close);
  };
  // Only the texts that may carry "<" begin with a reply prefix.
  if (withLess) {
    t.wide("回复");
    mention();
    t.ascii(":");
  }
  // characters() is 2 * gbk - utf8 bytes. For "@" followed by two Han characters this is 2 * 5 - 7
  // = 3.
  while (t.characters() < limit) {
    t.han(dice, dice.between(2, 12));
    // With below(6), cases 4 and 5 fall to default punctuation. below(8) adds cases 6 and 7, which
    // write "<" and are drawn only when the caller wraps the text in CDATA.
    switch (dice.below(withLess ? 8 : 6)) {
      case 0:
        t.ascii(" ");
        mention();
        t.ascii(" ");
        break;
      case 1:
        enclosedHan("#", 6, "#");
        break;
      case 2:
        t.ascii("[");
        t.wide(dice.pick(kEmotions));
        t.ascii("]");
        break;
      case 3:
        t.ascii(" http://t.cn/h" + alnum(dice, 6) + " ");
        break;
      case 6: {
        // Drawn in two statements so that left is always the first draw.
        const std::string left = std::to_string(dice.below(100));
        const std::string right = std::to_string(dice.below(100));
        t.ascii(" " + left + "<" + right + " ");
        break;
      }
      case 7:
        enclosedHan("<b>", 5, "</b>");
        break;
      default:
        t.wide(dice.pick(kPunctuation));
        break;
    }
  }
  return t;
}

// Writes text verbatim, without escaping. Callers pass plain text or a complete CDATA section.
void element(std::string& out, std::string_view indent, std::string_view name, std::string_view text) {
  out += indent;
  out += '<';
  out += name;
  out += '>';
  out += text;
  out += "</";
  out += name;
  out += ">\n";
}

// Child elements sit two spaces deeper than the user tag.
void writeUser(std::string& out, const User& u, std::string_view indent) {
  const std::string inner = std::string(indent) + "  ";
  out += indent;
  out += u.verified ? "<user verified_type=\"0\" lang=\"zh-cn\">\n" : "<user verified_type=\"-1\" lang=\"zh-cn\">\n";
  element(out, inner, "id", u.id);
  element(out, inner, "screen_name", u.screenName.utf8);
  element(out, inner, "name", u.screenName.utf8);
  element(out, inner, "province", std::to_string(u.province));
  element(out, inner, "city", std::to_string(u.city));
  element(out, inner, "location", u.location);
  element(out, inner, "description", u.description.utf8);
  element(out, inner, "url", "http://blog.sina.com.cn/" + u.domain);
  // The last path segment is 1 for 'm' and 0 for 'f'.
  element(out, inner, "profile_image_url", "http://tp1.sinaimg.cn/" + u.id + "/50/5600000000/" + (u.gender == 'm' ? "1" : "0"));
  element(out, inner, "domain", u.domain);
  element(out, inner, "gender", std::string(1, u.gender));
  element(out, inner, "followers_count", std::to_string(u.followers));
  element(out, inner, "friends_count", std::to_string(u.friends));
  element(out, inner, "statuses_count", std::to_string(u.statuses));
  // Derived from statuses, so it costs no draw.
  element(out, inner, "favourites_count", std::to_string(u.statuses / 37));
  element(out, inner, "created_at", u.createdAt);
  element(out, inner, "following", "false");
  element(out, inner, "allow_all_act_msg", "false");
  element(out, inner, "geo_enabled", "true");
  element(out, inner, "verified", u.verified ? "true" : "false");
  out += indent;
  out += "</user>\n";
}

// One status element; returns its text so that the caller can count what the parsers must read.
CountedText writeStatus(std::string& out, Dice& dice, const std::vector<User>& users, int day, std::string_view indent,
                        std::string_view name, bool mayRetweet) {
  const std::string inner = std::string(indent) + "  ";
  // Decided before the text is drawn, because it chooses which cases statusText may use.
  const bool withLess = dice.chance(15);
  CountedText text = statusText(dice, users, withLess);
  out += indent;
  out += '<';
  out += name;
  out += ">\n";
  element(out, inner, "created_at", dateText(dice, day));
  std::string id;
  appendDigits(dice, id, 16);
  out += inner + "<id type=\"int64\">" + id + "</id>\n";
  // Only texts that may hold "<" get CDATA, and the CDATA markers stay out of the returned
  // CountedText.
  element(out, inner, "text", withLess ? "<![CDATA[" + text.utf8 + "]]>" : text.utf8);
  const Source& source = dice.pick(kSources);
  element(out, inner, "source",
          "<![CDATA[<a href=\"" + std::string(source.url) + "\" rel=\"nofollow\">" + std::string(source.name) + "</a>]]>");
  element(out, inner, "favorited", dice.chance(3) ? "true" : "false");
  element(out, inner, "truncated", "false");
  // Without a reply the three reply elements are still written, empty.
  const bool reply = dice.chance(20);
  std::string replyStatus, replyUser, replyName;
  if (reply) {
    appendDigits(dice, replyStatus, 16);
    const User& to = users[dice.below(static_cast<std::uint32_t>(users.size()))];
    replyUser = to.id;
    replyName = to.screenName.utf8;
  }
  element(out, inner, "in_reply_to_status_id", replyStatus);
  element(out, inner, "in_reply_to_user_id", replyUser);
  element(out, inner, "in_reply_to_screen_name", replyName);
  if (dice.chance(25)) {
    const std::string pic = alnum(dice, 16) + ".jpg";
    element(out, inner, "thumbnail_pic", "http://ww1.sinaimg.cn/thumbnail/" + pic);
    element(out, inner, "bmiddle_pic", "http://ww1.sinaimg.cn/bmiddle/" + pic);
    element(out, inner, "original_pic", "http://ww1.sinaimg.cn/large/" + pic);
  }
  if (dice.chance(5)) {
    out += inner + "<geo type=\"Point\">\n";
    // Each coordinate is a fixed prefix followed by 0..999, drawn latitude first.
    const std::string latitude = "39.9" + std::to_string(dice.below(1000));
    const std::string longitude = "116.3" + std::to_string(dice.below(1000));
    element(out, inner + "  ", "coordinates", latitude + " " + longitude);
    out += inner + "</geo>\n";
  } else {
    out += inner + "<geo/>\n";
  }
  element(out, inner, "mid", id);
  writeUser(out, users[dice.below(static_cast<std::uint32_t>(users.size()))], inner);
  // The nested status passes mayRetweet false, so nesting stops at one level. Its text is dropped
  // and not counted in the caller's totals.
  if (mayRetweet && dice.chance(20)) writeStatus(out, dice, users, day, inner, "retweeted_status", false);
  out += indent;
  out += "</";
  out += name;
  out += ">\n";
  return text;
}

std::string withDeclaration(std::size_t reserve) {
  std::string s;
  // The 64 extra bytes leave room for the closing tag written past the target.
  s.reserve(reserve + 64);
  s += kUtf8Declaration;
  return s;
}

// Repeats `unit` between `open` and `close` until the document reaches about `targetBytes`.
std::string repeated(std::size_t targetBytes, std::string_view open, std::string_view unit, std::string_view close,
                     int& count) {
  std::string s = withDeclaration(targetBytes);
  s += open;
  count = 0;
  // Stops before a unit that would push the document past the target with the closing tag added.
  // count == 0 forces one unit even when the target is too small.
  while (s.size() + unit.size() + close.size() <= targetBytes || count == 0) {
    s += unit;
    ++count;
  }
  s += close;
  return s;
}

std::string deepNesting(std::size_t targetBytes, int& rootChildren) {
  // Each level costs 13 bytes, so 1,000,000 bytes give (1,000,000 - 39) / 13 = 76,920 levels and a
  // document of exactly 1,000,000 bytes. targetBytes must be at least the declaration's size.
  const std::size_t levels = (targetBytes - kUtf8Declaration.size()) / (sizeof "<node></node>" - 1);
  std::string s = withDeclaration(targetBytes);
  for (std::size_t i = 0; i < levels; ++i) s += "<node>";
  s += 'x';
  for (std::size_t i = 0; i < levels; ++i) s += "</node>";
  // The outermost node is the root, and it has one element child only when there is a second
  // level.
  rootChildren = levels > 1 ? 1 : 0;
  return s;
}

std::string flatRoot(std::size_t targetBytes, int& rootChildren) {
  return repeated(targetBytes, "<r>", "<c>1</c>", "</r>", rootChildren);
}

std::string spacesBeforeEquals(std::size_t targetBytes, int& rootChildren) {
  std::string s = withDeclaration(targetBytes);
  s += "<r a";
  // Keeps 32 bytes for the rest of the document and writes at least one space.
  s.append(targetBytes > s.size() + 32 ? targetBytes - s.size() - 32 : 1, ' ');
  s += "=\"1\"><c>x</c></r>";
  rootChildren = 1;
  return s;
}

std::string manyCdataChildren(std::size_t targetBytes, int& rootChildren) {
  return repeated(targetBytes, "<r>", "<c><![CDATA[a<b]]></c>", "</r>", rootChildren);
}

std::string cdataRunInOneText(std::size_t targetBytes, int& rootChildren) {
  int sections = 0;
  // The section count is discarded: every section sits in one c element, so the root has one
  // child.
  std::string s = repeated(targetBytes, "<r><c>", "<![CDATA[<x>]]>", "</c></r>", sections);
  rootChildren = 1;
  return s;
}

std::string oneHugeText(std::size_t targetBytes, int& rootChildren) {
  std::string s = withDeclaration(targetBytes);
  s += "<r>";
  // A fixed seed, independent of the caller's. The loop keeps room for one more 3-byte character
  // plus the 4-byte "</r>".
  Dice dice(7);
  while (s.size() + 3 + 4 <= targetBytes) s += hanAt(dice.below(static_cast<std::uint32_t>(hanCount())));
  s += "</r>";
  rootChildren = 0;
  return s;
}

std::string manyAttributes(std::size_t targetBytes, int& rootChildren) {
  std::string s = withDeclaration(targetBytes);
  s += "<r";
  // Numbered names a1, a2, … keep every attribute distinct, as XML requires, and stop within 32
  // bytes of the target.
  for (int i = 1; s.size() + 32 < targetBytes; ++i) s += " a" + std::to_string(i) + "=\"v\"";
  s += "><c/></r>";
  rootChildren = 1;
  return s;
}

}  // namespace

Timeline makeTimeline(std::size_t targetBytes, std::uint32_t seed) {
  Dice dice(seed);
  std::vector<User> users;
  // The 500 users are drawn before any status, so the pool depends only on the seed.
  for (int i = 0; i < 500; ++i) users.push_back(makeUser(dice));
  Timeline t;
  t.xml = withDeclaration(targetBytes);
  t.xml += "<statuses>\n";
  const std::string_view close = "</statuses>\n";
  // A status is appended whenever the document plus the closing tag is still short of the target,
  // so the last one can overshoot.
  while (t.xml.size() + close.size() < targetBytes) {
    ++t.statuses;
    // Statuses share a day value in groups of 200, going back as the document grows: statuses
    // 1–199 get day 10000 and status 200 gets 9999.
    const CountedText text = writeStatus(t.xml, dice, users, 10000 - t.statuses / 200, "  ", "status", true);
    t.textUtf8Bytes += text.utf8.size();
    t.textGbkBytes += text.gbk;
  }
  t.xml += close;
  return t;
}

const std::vector<Shape>& pathologicalShapes() {
  // Built once, on the first call. Entries without a third field keep figure as null, so runShapes
  // reports no ratio for them.
  static const std::vector<Shape> shapes = {
      {"deep nesting", deepNesting, "xml_deep_ratio"},
      {"flat root", flatRoot, "xml_flat_ratio"},
      {"spaces before =", spacesBeforeEquals},
      {"many CDATA children", manyCdataChildren, "xml_cdata_ratio"},
      {"CDATA run in one text", cdataRunInOneText},
      {"one huge text", oneHugeText},
      {"many attributes", manyAttributes, "xml_attrs_ratio"},
  };
  return shapes;
}

}  // namespace nimbo::bench

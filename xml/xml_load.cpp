// XmlDocument::Load: the encoding step, the lifting of CDATA sections and the piece loop.
#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <utility>

#include "platform/codepage.h"
#include "xml/xml_bytes.h"
#include "xml/xml_scan.h"
#include "xml/xml_document.h"

namespace nimbo {
namespace {

using namespace xml_bytes;

constexpr int kMarkerDraws = 100;

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of the first case-insensitive (ASCII letters) occurrence of `needle`, or npos.
size_t findAsciiNoCase(std::string_view hay, std::string_view needle) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  const char first = asciiLower(needle[0]);
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    if (asciiLower(hay[i]) != first) continue;
    size_t k = 1;
    while (k < needle.size() && asciiLower(hay[i + k]) == asciiLower(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// The declared encoding decides whether UTF-8 is converted: "gb2312" never, "utf-8" always,
// anything else (also no declaration) only when the caller asks for it.
bool shouldConvert(std::string_view bytes, bool convertEncodings) {
  const size_t at = findAsciiNoCase(bytes, "encoding");
  if (at == std::string_view::npos) return convertEncodings;
  std::string_view rest = bytes.substr(at + 8);
  const size_t end = rest.find("?>");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  std::string value;
  value.reserve(rest.size() < 64 ? rest.size() : 64);
  for (char c : rest)
    if (c != '=' && c != '"') value.push_back(asciiLower(c));
  // Strip ASCII spaces and the full-width space (GBK A1A1, UTF-8 E3 80 80) at both ends.
  std::string_view v = value;
  for (bool changed = true; changed;) {
    changed = false;
    for (std::string_view sp : {std::string_view(" "), std::string_view("\xA1\xA1"), std::string_view("\xE3\x80\x80")}) {
      while (v.substr(0, sp.size()) == sp) v.remove_prefix(sp.size()), changed = true;
      while (v.size() >= sp.size() && v.substr(v.size() - sp.size()) == sp) v.remove_suffix(sp.size()), changed = true;
    }
  }
  if (v == "gb2312") return false;
  if (v == "utf-8") return true;
  return convertEncodings;
}

// The CDATA marker: "@" and five capital letters not found in the bytes, or empty when a hundred
// draws all occur. The generator is per thread so that documents on different threads never
// share state; it is seeded from the clock.
std::string drawMarker(std::string_view bytes) {
  thread_local std::minstd_rand rng(static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^
      std::hash<std::thread::id>{}(std::this_thread::get_id())));
  std::uniform_int_distribution<int> letter(0, 25);
  for (int draw = 0; draw < kMarkerDraws; ++draw) {
    std::string marker = "@";
    for (int i = 0; i < 5; ++i) marker.push_back(static_cast<char>('A' + letter(rng)));
    if (bytes.find(marker) == std::string_view::npos) return marker;
  }
  return {};
}

// Position of the first "<![CDATA[" at or after `from`, or npos. It looks for the "!", which is
// rare in documents, where "<" is everywhere.
size_t findCdataOpen(std::string_view s, size_t from) {
  while (from + kCdataOpen.size() <= s.size()) {
    const void* p = std::memchr(s.data() + from + 1, '!', s.size() - from - 1);
    if (!p) return std::string_view::npos;
    const size_t bang = static_cast<size_t>(static_cast<const char*>(p) - s.data());
    if (s[bang - 1] == '<' && s.compare(bang - 1, kCdataOpen.size(), kCdataOpen) == 0) return bang - 1;
    from = bang;
  }
  return std::string_view::npos;
}

bool isSkippedInClosingTag(char c) { return isWhite(c) || c == '/' || c == '>'; }

// Position of the last `c` in [begin, end), or end.
const char* findLast(const char* begin, const char* end, char c) {
  for (const char* p = end; p != begin;)
    if (*--p == c) return p;
  return end;
}

// A stack that grows in fixed blocks: a deeply nested document keeps every ancestor open at
// once, and doubling one array would copy them all again and again.
template <typename T>
class BlockStack {
 public:
  bool empty() const { return size_ == 0; }
  T& back() { return blocks_[(size_ - 1) / kBlock][(size_ - 1) % kBlock]; }
  void push(const T& value) {
    if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique<T[]>(kBlock));
    blocks_[size_ / kBlock][size_ % kBlock] = value;
    ++size_;
  }
  void pop() { --size_; }

 private:
  static constexpr size_t kBlock = 1024;
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};

}  // namespace

// Parses one document into the records of `doc`, working in place on doc.store_: tags are
// normalised and attribute values unquoted inside their own bytes, so every name, text and value
// ends up as a span of the store and nothing is allocated per element.
class XmlDocument::Loader {
 public:
  Loader(XmlDocument& doc, size_t mainLength, std::vector<size_t> markers)
      : doc_(doc), end_(mainLength), markers_(std::move(markers)) {}

  // Lifts the CDATA sections of doc.store_ out, leaving "<marker>,<n>." in their place; their
  // contents follow the main text, whose new length goes to `mainLength`, and `markers` gets the
  // positions of the markers in it, in order. False when a section has no end: a broken (usually
  // cut-off) document, refused instead of guessing where its text ends.
  static bool liftCdata(XmlDocument& doc, size_t firstSection, size_t& mainLength, std::vector<size_t>& markers) {
    std::string& store = doc.store_;
    const std::string& marker = doc.marker_;
    char digits[24];
    auto numberOf = [&](size_t n) {
      return std::string_view(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
    };
    // First pass: the sections' number and contents' size, and whether the main text can shrink in
    // place, which it can as long as no replacement written so far outgrows the sections it
    // replaced. Otherwise it is rebuilt in a copy.
    size_t sections = 0;
    size_t contentBytes = 0;
    size_t saved = 0;
    bool inPlace = true;
    for (size_t at = firstSection; at != std::string::npos;) {
      const size_t closeAt = store.find(kCdataClose, at + kCdataOpen.size());
      if (closeAt == std::string::npos) return false;
      ++sections;
      contentBytes += closeAt - at - kCdataOpen.size();
      saved += closeAt + kCdataClose.size() - at;
      const size_t replacement = marker.size() + 2 + numberOf(sections).size();
      inPlace = inPlace && saved >= replacement;
      saved -= inPlace ? replacement : 0;
      at = findCdataOpen(store, closeAt + kCdataClose.size());
    }
    markers.clear();
    markers.reserve(sections);
    doc.cdata_.reserve(sections);
    std::string contents;
    contents.reserve(contentBytes);
    std::string original;
    if (!inPlace) {
      original = std::move(store);
      store.clear();
      store.reserve(original.size() + sections * (marker.size() + 2 + numberOf(sections).size()));
    }
    const std::string& from = inPlace ? store : original;
    char* const to = inPlace ? store.data() : nullptr;
    size_t written = 0;
    auto put = [&](const char* bytes, size_t n) {
      if (inPlace) std::memmove(to + written, bytes, n);
      else store.append(bytes, n);
      written += n;
    };
    // Each section's content is set aside before its replacement can overwrite it.
    size_t read = 0;
    size_t n = 0;
    for (size_t at = firstSection; at != std::string::npos;) {
      const size_t contentAt = at + kCdataOpen.size();
      const size_t closeAt = from.find(kCdataClose, contentAt);
      doc.cdata_.push_back(Span{contents.size(), closeAt - contentAt});
      contents.append(from, contentAt, closeAt - contentAt);
      put(from.data() + read, at - read);
      markers.push_back(written);
      put(marker.data(), marker.size());
      put(",", 1);
      const std::string_view number = numberOf(++n);
      put(number.data(), number.size());
      put(".", 1);
      read = closeAt + kCdataClose.size();
      at = findCdataOpen(from, read);
    }
    put(from.data() + read, from.size() - read);
    store.resize(written);
    mainLength = written;
    for (Span& content : doc.cdata_) content.off += written;
    store += contents;
    return true;
  }

  bool run(bool quoteAwareSplit) {
    reserve();
    const char* const base = doc_.store_.data();
    size_t start = 0;
    bool quoted = false;
    const std::string_view main(base, end_);
    while (true) {
      size_t lt = start;
      size_t gt = 0;
      if (!quoteAwareSplit) {
        const PieceBounds bounds = scanPiece(main, start);
        lt = bounds.end;
        gt = bounds.lastGt;
      } else {
        for (; lt < end_; ++lt) {
          if (base[lt] == '"') quoted = !quoted;
          else if (base[lt] == '<' && !quoted) break;
        }
        gt = static_cast<size_t>(findLast(base + start, base + lt, '>') - base);
      }
      if (!piece(start, lt, gt)) return false;
      if (lt >= end_) break;
      start = lt + 1;
    }
    doc_.root_ = counter_;
    return true;
  }

 private:
  // An element between its opening and its closing tag: its record, which gets its id when the
  // element ends, and where its children start among the pending ids.
  struct Open {
    std::uint32_t index;
    std::uint32_t firstPendingChild;
  };

  // The tables are sized from a count of the tags and "=" signs before parsing, so that they are
  // written once instead of being copied each time they double. The counts are upper bounds
  // (every element starts at a "<" not followed by "/", every attribute holds a "="); only the
  // part that is used is ever touched.
  void reserve() {
    const XmlCensus census = countTags(std::string_view(doc_.store_.data(), end_));
    doc_.nodes_.reserve(census.elementsAtMost);
    doc_.indexOf_.reserve(census.elementsAtMost);
    doc_.children_.reserve(census.elementsAtMost);
    doc_.attributes_.reserve(census.attributesAtMost);
  }

  char* at(size_t i) { return doc_.store_.data() + i; }

  // One piece: [begin, end), whose last ">" is at `gt` (`end` when it has none).
  bool piece(size_t begin, size_t end, size_t gt) {
    if (begin == end) return true;
    const char first = *at(begin);
    if (first == '?' || first == '!') return true;
    if (isWhite(first) && isBlank(std::string_view(at(begin), end - begin))) return true;
    if (gt == end) return false;
    const bool closing = first == '/';
    const bool selfClosing = gt > begin && *at(gt - 1) == '/';
    if (closing && selfClosing) return false;
    if (closing) return close(begin, end);
    if (doc_.nodes_.size() >= kMaxRun) return false;
    Record record;
    if (!parseTag(begin, gt, record)) return false;
    const Open open{static_cast<std::uint32_t>(doc_.nodes_.size()), static_cast<std::uint32_t>(pending_.size())};
    if (!selfClosing) record.text = restoreCdata(Span{gt + 1, end - gt - 1});
    doc_.nodes_.push_back(record);
    if (selfClosing) return finish(open);
    open_.push(open);
    return true;
  }

  bool close(size_t begin, size_t end) {
    if (open_.empty()) return false;
    const Open innermost = open_.back();
    Record& record = doc_.nodes_[innermost.index];
    const std::string_view expect = doc_.View(record.name);
    const char* p = at(begin + 1);
    // White space, "/" and ">" are dropped anywhere in a closing tag, so a name holding one of
    // them is never matched; the usual "/name>" compares in one go.
    if (static_cast<size_t>(at(end) - p) >= expect.size() && std::memcmp(p, expect.data(), expect.size()) == 0) {
      for (char c : expect)
        if (isSkippedInClosingTag(c)) return false;
      p += expect.size();
    } else {
      p = at(begin);
      size_t k = 0;
      for (; p != at(end); ++p) {
        const char c = *p;
        if (isSkippedInClosingTag(c)) continue;
        if (k >= expect.size() || expect[k] != c) return false;
        ++k;
      }
      if (k != expect.size()) return false;
    }
    for (; p != at(end); ++p)
      if (!isSkippedInClosingTag(*p)) return false;
    open_.pop();
    if (isBlank(doc_.View(record.text))) record.text = Span{};
    return finish(innermost);
  }

  // Gives the element that ends the next id; its children are the ids pending since it opened.
  bool finish(const Open& element) {
    if (counter_ == kMaxId) return false;
    const XmlNodeId id = ++counter_;
    const size_t firstChild = element.firstPendingChild;
    const size_t kids = pending_.size() - firstChild;
    std::vector<XmlNodeId>& children = doc_.children_;
    if (children.size() + kids > kMaxRun) return false;
    const auto childrenAt = static_cast<std::uint32_t>(children.size());
    for (size_t i = firstChild; i < pending_.size(); ++i) {
      doc_.At(pending_[i]).parent = id;
      children.push_back(pending_[i]);
    }
    pending_.resize(firstChild);
    Record& r = doc_.nodes_[element.index];
    r.children = Run{childrenAt, static_cast<std::uint32_t>(kids), static_cast<std::uint32_t>(kids)};
    r.id = id;
    doc_.indexOf_.push_back(element.index);
    if (!open_.empty()) pending_.push_back(id);
    return true;
  }

  // Removes white space next to "=" in place; returns the tag's new end.
  size_t closeUpEquals(size_t begin, size_t end) {
    bool needed = false;
    for (size_t i = begin; i < end && !needed; ++i)
      needed = *at(i) == '=' && ((i > begin && isWhite(*at(i - 1))) || (i + 1 < end && isWhite(*at(i + 1))));
    if (!needed) return end;
    size_t w = begin;
    size_t r = begin;
    while (r < end) {
      const char c = *at(r);
      if (c == '=') {
        while (w > begin && isWhite(*at(w - 1))) --w;
        *at(w++) = '=';
        ++r;
        while (r < end && isWhite(*at(r))) ++r;
      } else {
        *at(w++) = c;
        ++r;
      }
    }
    return w;
  }

  // The tag splits into tokens at spaces outside double quotes (empty tokens included); the first
  // token is the name, the first token that is neither blank nor "/" stands for it, and every
  // later such token is an attribute.
  bool parseTag(size_t begin, size_t end, Record& element) {
    const auto firstAttribute = static_cast<std::uint32_t>(doc_.attributes_.size());
    // Most tags are a bare name: without a space there is a single token, and without "=" there
    // is nothing to close up.
    size_t i = begin;
    while (i < end && *at(i) != ' ' && *at(i) != '=') ++i;
    if (i == end) {
      if (end > begin && *at(end - 1) == '/') --end;
      element.name = Span{begin, end - begin};
      return true;
    }
    end = closeUpEquals(begin, end);
    if (end > begin && *at(end - 1) == '/') --end;  // the trailing "/" is a token of its own
    bool quoted = false;
    bool named = false;
    bool nameSkipped = false;
    size_t tokenBegin = begin;
    for (i = begin; i <= end; ++i) {
      if (i < end) {
        const char c = *at(i);
        if (c == '"') quoted = !quoted;
        if (c != ' ' || quoted) continue;
      }
      const size_t tokenEnd = i;
      if (!named) {
        element.name = Span{tokenBegin, tokenEnd - tokenBegin};
        named = true;
      }
      const std::string_view token(at(tokenBegin), tokenEnd - tokenBegin);
      if (!isBlank(token) && token != "/") {
        if (!nameSkipped) {
          nameSkipped = true;
        } else if (!attribute(tokenBegin, tokenEnd)) {
          return false;
        }
      }
      tokenBegin = i + 1;
    }
    if (doc_.attributes_.size() > kMaxRun) return false;
    const auto count = static_cast<std::uint32_t>(doc_.attributes_.size() - firstAttribute);
    element.attributes = Run{firstAttribute, count, count};
    return true;
  }

  bool attribute(size_t begin, size_t end) {
    const void* eqp = std::memchr(at(begin), '=', end - begin);
    if (!eqp) return false;
    const size_t eq = static_cast<size_t>(static_cast<const char*>(eqp) - at(0));
    // Every double quote of the value goes; the common `"v"` needs no rewriting.
    size_t valueBegin = eq + 1;
    size_t valueEnd = end;
    if (valueEnd - valueBegin >= 2 && *at(valueBegin) == '"' && *at(valueEnd - 1) == '"' &&
        !std::memchr(at(valueBegin + 1), '"', valueEnd - valueBegin - 2)) {
      ++valueBegin;
      --valueEnd;
    } else if (std::memchr(at(valueBegin), '"', valueEnd - valueBegin)) {
      size_t w = valueBegin;
      for (size_t r = valueBegin; r < valueEnd; ++r)
        if (*at(r) != '"') *at(w++) = *at(r);
      valueEnd = w;
    }
    doc_.attributes_.push_back(AttributeRecord{Span{begin, eq - begin}, Span{valueBegin, valueEnd - valueBegin}});
    return true;
  }

  // A text that holds the marker becomes the CDATA entry the marker names. The marker occurs in
  // the main text only where it was put (it was drawn so that the input does not hold it, and it
  // starts with its only "@"), and texts come in order, so the first occurrence in a text is the
  // next put marker that lies in it.
  Span restoreCdata(Span text) {
    const size_t textEnd = text.off + text.len;
    while (nextMarker_ < markers_.size() && markers_[nextMarker_] < text.off) ++nextMarker_;
    if (nextMarker_ == markers_.size() || markers_[nextMarker_] >= textEnd) return text;
    const std::string& marker = doc_.marker_;
    const std::string_view t = doc_.View(text);
    const size_t found = markers_[nextMarker_] - text.off;
    const size_t dot = t.find('.', found + marker.size());
    const size_t numberAt = found + 7;
    long long n = 0;
    if (dot != std::string_view::npos && dot >= numberAt &&
        parseDecimal(t.substr(numberAt, dot - numberAt), static_cast<long long>(doc_.cdata_.size()), n) && n >= 1)
      return doc_.cdata_[static_cast<size_t>(n) - 1];
    return text;
  }

  XmlDocument& doc_;
  const size_t end_;
  const std::vector<size_t> markers_;  // where the CDATA markers stand in the main text
  size_t nextMarker_ = 0;
  BlockStack<Open> open_;
  std::vector<XmlNodeId> pending_;  // ids of closed elements whose parent is still open
  XmlNodeId counter_ = 0;
};

bool XmlDocument::Load(std::string_view input, bool convertEncodings, bool quoteAwareSplit) {
  Clear();
  if (shouldConvert(input, convertEncodings)) store_ = codepage::utf8ToGbk(input);
  else store_.assign(input);

  size_t mainLength = store_.size();
  std::vector<size_t> markers;
  const size_t firstSection = findCdataOpen(store_, 0);
  if (firstSection != std::string::npos) {
    // The marker only ever stands in for CDATA sections; without any, no text can hold it.
    // Without a marker they could not be put back: refuse the input rather than lose their text.
    marker_ = drawMarker(store_);
    if (marker_.empty() || !Loader::liftCdata(*this, firstSection, mainLength, markers)) {
      Clear();
      return false;
    }
  }
  Loader loader(*this, mainLength, std::move(markers));
  if (!loader.run(quoteAwareSplit)) {
    Clear();
    return false;
  }
  return true;
}

}  // namespace nimbo

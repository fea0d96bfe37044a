#include "xml/xml_document.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <utility>

#include "platform/codepage.h"
#include "platform/files.h"

namespace nimbo {
namespace {

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";
constexpr int kMarkerDraws = 100;
constexpr XmlNodeId kMaxId = std::numeric_limits<XmlNodeId>::max();

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isBlank(std::string_view s) {
  for (char c : s)
    if (!isWhite(c)) return false;
  return true;
}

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

// Parses a non-empty run of decimal digits; false on anything else or on overflow.
bool parseDecimal(std::string_view s, long long limit, long long& out) {
  if (s.empty()) return false;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > limit) return false;
  }
  out = v;
  return true;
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

constexpr std::uint64_t kMaxRun = std::numeric_limits<std::uint32_t>::max();

// Position of the last `c` in [begin, end), or end.
const char* findLast(const char* begin, const char* end, char c) {
  for (const char* p = end; p != begin;)
    if (*--p == c) return p;
  return end;
}

}  // namespace

// Parses one document into the records of `doc`, working in place on doc.store_: tags are
// normalised and attribute values unquoted inside their own bytes, so every name, text and value
// ends up as a span of the store and nothing is allocated per element.
class XmlDocument::Loader {
 public:
  Loader(XmlDocument& doc, size_t mainLength) : doc_(doc), end_(mainLength) {}

  bool run(bool quoteAwareSplit) {
    const char* const base = doc_.store_.data();
    size_t start = 0;
    bool quoted = false;
    while (true) {
      size_t lt = start;
      if (!quoteAwareSplit) {
        const void* p = std::memchr(base + start, '<', end_ - start);
        lt = p ? static_cast<size_t>(static_cast<const char*>(p) - base) : end_;
      } else {
        for (; lt < end_; ++lt) {
          if (base[lt] == '"') quoted = !quoted;
          else if (base[lt] == '<' && !quoted) break;
        }
      }
      if (!piece(start, lt)) return false;
      if (lt >= end_) break;
      start = lt + 1;
    }
    doc_.root_ = counter_;
    return true;
  }

 private:
  struct Open {
    Record record;
    size_t firstPendingChild;
  };

  char* at(size_t i) { return doc_.store_.data() + i; }

  bool piece(size_t begin, size_t end) {
    if (begin == end) return true;
    const char first = *at(begin);
    if (first == '?' || first == '!') return true;
    if (isWhite(first) && isBlank(std::string_view(at(begin), end - begin))) return true;
    const char* gtp = findLast(at(begin), at(end), '>');
    if (gtp == at(end)) return false;
    const size_t gt = static_cast<size_t>(gtp - at(0));
    const bool closing = first == '/';
    const bool selfClosing = gt > begin && *at(gt - 1) == '/';
    if (closing && selfClosing) return false;
    if (closing) return close(begin, end);
    Record record;
    if (!parseTag(begin, gt, record)) return false;
    if (selfClosing) return store(std::move(record), pending_.size());
    record.text = restoreCdata(Span{gt + 1, end - gt - 1});
    open_.push_back(Open{record, pending_.size()});
    return true;
  }

  bool close(size_t begin, size_t end) {
    if (open_.empty()) return false;
    const std::string_view expect = doc_.View(open_.back().record.name);
    size_t k = 0;
    for (const char* p = at(begin); p != at(end); ++p) {
      const char c = *p;
      if (isWhite(c) || c == '/' || c == '>') continue;
      if (k >= expect.size() || expect[k] != c) return false;
      ++k;
    }
    if (k != expect.size()) return false;
    Open closed = open_.back();
    open_.pop_back();
    if (isBlank(doc_.View(closed.record.text))) closed.record.text = Span{};
    return store(std::move(closed.record), closed.firstPendingChild);
  }

  // Gives the element the next id; its children are the ids pending since it opened.
  bool store(Record&& record, size_t firstChild) {
    if (counter_ == kMaxId) return false;
    const XmlNodeId id = ++counter_;
    const size_t kids = pending_.size() - firstChild;
    if (doc_.children_.size() + kids > kMaxRun) return false;
    record.children = Run{static_cast<std::uint32_t>(doc_.children_.size()), static_cast<std::uint32_t>(kids),
                          static_cast<std::uint32_t>(kids)};
    for (size_t i = firstChild; i < pending_.size(); ++i) {
      doc_.nodes_[static_cast<size_t>(pending_[i]) - 1].parent = id;
      doc_.children_.push_back(pending_[i]);
    }
    pending_.resize(firstChild);
    doc_.nodes_.push_back(record);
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
  bool parseTag(size_t begin, size_t end, Record& record) {
    end = closeUpEquals(begin, end);
    if (end > begin && *at(end - 1) == '/') --end;  // the trailing "/" is a token of its own
    const std::uint32_t firstAttribute = static_cast<std::uint32_t>(doc_.attributes_.size());
    bool quoted = false;
    bool named = false;
    bool nameSkipped = false;
    size_t tokenBegin = begin;
    for (size_t i = begin; i <= end; ++i) {
      if (i < end) {
        const char c = *at(i);
        if (c == '"') quoted = !quoted;
        if (c != ' ' || quoted) continue;
      }
      const size_t tokenEnd = i;
      if (!named) {
        record.name = Span{tokenBegin, tokenEnd - tokenBegin};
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
    const size_t count = doc_.attributes_.size() - firstAttribute;
    if (doc_.attributes_.size() > kMaxRun) return false;
    record.attributes = Run{firstAttribute, static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(count)};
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

  // A text that holds the marker becomes the CDATA entry the marker names.
  Span restoreCdata(Span text) const {
    const std::string& marker = doc_.marker_;
    if (marker.empty() || doc_.cdata_.empty()) return text;
    const std::string_view t = doc_.View(text);
    const size_t found = t.find(marker);
    if (found == std::string_view::npos) return text;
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
  std::vector<Open> open_;
  std::vector<XmlNodeId> pending_;  // ids of closed elements whose parent is still open
  XmlNodeId counter_ = 0;
};

void XmlDocument::Clear() {
  store_.clear();
  nodes_.clear();
  attributes_.clear();
  children_.clear();
  root_ = 0;
  freeIds_.clear();
  cdata_.clear();
  marker_.clear();
}

bool XmlDocument::Load(std::string_view input, bool convertEncodings, bool quoteAwareSplit) {
  Clear();
  std::string converted;
  std::string_view bytes = input;
  if (shouldConvert(bytes, convertEncodings)) {
    converted = codepage::utf8ToGbk(bytes);
    bytes = converted;
  }

  size_t sectionAt = bytes.find(kCdataOpen);
  size_t mainLength = bytes.size();
  // The marker only ever stands in for CDATA sections; without any, no text can hold it.
  if (sectionAt != std::string_view::npos) marker_ = drawMarker(bytes);
  if (sectionAt == std::string_view::npos) {
    if (converted.empty()) store_.assign(bytes);
    else store_ = std::move(converted);
  } else {
    // Lift the CDATA sections out, leaving "<marker>,<n>." in their place; their contents follow
    // the main text in the store. Without a marker they could not be put back: refuse the input
    // rather than lose their text.
    if (marker_.empty()) return false;
    std::vector<std::pair<size_t, size_t>> sections;  // section start and content end in `bytes`
    while (sectionAt != std::string_view::npos) {
      const size_t closeAt = bytes.find(kCdataClose, sectionAt + kCdataOpen.size());
      // An unterminated section is a broken (usually cut-off) document: refuse it instead of
      // guessing where its text ends.
      if (closeAt == std::string_view::npos) {
        Clear();
        return false;
      }
      sections.emplace_back(sectionAt, closeAt);
      sectionAt = bytes.find(kCdataOpen, closeAt + kCdataClose.size());
    }
    const std::string count = std::to_string(sections.size());
    store_.reserve(bytes.size() + sections.size() * (marker_.size() + count.size() + 2));
    size_t copied = 0;
    for (size_t n = 0; n < sections.size(); ++n) {
      store_.append(bytes.substr(copied, sections[n].first - copied));
      store_ += marker_;
      store_ += ',';
      store_ += std::to_string(n + 1);
      store_ += '.';
      copied = sections[n].second + kCdataClose.size();
    }
    store_.append(bytes.substr(copied));
    mainLength = store_.size();
    for (const auto& [start, closeAt] : sections) {
      const size_t contentAt = start + kCdataOpen.size();
      cdata_.push_back(Span{store_.size(), closeAt - contentAt});
      store_.append(bytes.substr(contentAt, closeAt - contentAt));
    }
  }
  Loader loader(*this, mainLength);
  if (!loader.run(quoteAwareSplit)) {
    Clear();
    return false;
  }
  return true;
}

std::vector<Text> XmlDocument::CdataTable() const {
  std::vector<Text> table;
  for (Span s : cdata_) table.emplace_back(View(s));
  return table;
}

XmlDocument::Span XmlDocument::Keep(std::string_view s) {
  const Span span{store_.size(), s.size()};
  store_.append(s);
  return span;
}

template <typename T>
bool XmlDocument::Grow(std::vector<T>& table, Run& run) {
  if (run.count < run.room) return true;
  const std::uint64_t room = run.room < 2 ? 4 : 2ull * run.room;
  if (table.size() + room > kMaxRun) return false;
  const size_t newAt = table.size();
  table.resize(newAt + static_cast<size_t>(room));
  std::copy(table.begin() + run.at, table.begin() + run.at + run.count, table.begin() + static_cast<std::ptrdiff_t>(newAt));
  run.at = static_cast<std::uint32_t>(newAt);
  run.room = static_cast<std::uint32_t>(room);
  return true;
}

bool XmlDocument::IsLive(XmlNodeId id) const {
  return id >= 1 && static_cast<size_t>(id) <= nodes_.size() && !nodes_[static_cast<size_t>(id) - 1].freed;
}

bool XmlDocument::GetNode(XmlNodeId id, XmlNode& node) const {
  const Record* r = Node(id);
  if (!r) return false;
  node = XmlNode();
  node.name = View(r->name);
  node.text = View(r->text);
  for (std::uint32_t i = 0; i < r->attributes.count; ++i) {
    const AttributeRecord& a = attributes_[r->attributes.at + i];
    node.attributes.push_back(XmlAttribute{Text(View(a.name)), Text(View(a.value))});
  }
  node.children.assign(Children(*r), Children(*r) + r->children.count);
  node.parent = r->parent;
  node.id = id;
  return true;
}

const XmlDocument::Record* XmlDocument::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  if (path.back() == '/') path.remove_suffix(1);  // a trailing "/" adds no segment
  const Record* cur = nullptr;
  size_t pos = 0;
  while (true) {
    const size_t slash = path.find('/', pos);
    const std::string_view seg = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (seg.empty()) return nullptr;
    long long n = 0;
    if (seg.size() >= 2 && seg[0] == '@' && seg[1] == '#') {
      const std::string_view digits = seg.substr(2);
      if (!parseDecimal(digits, kMaxId, n)) return nullptr;
      if (n == 0 && digits != "0") return nullptr;
      cur = Node(n == 0 ? root_ : static_cast<XmlNodeId>(n));
    } else if (seg[0] == '@' && (seg.size() == 1 || parseDecimal(seg.substr(1), kMaxId, n))) {
      if (seg.size() == 1) return nullptr;
      if (!cur) {
        cur = n == 1 ? Node(root_) : nullptr;
      } else {
        cur = (n >= 1 && n <= cur->children.count) ? Node(Children(*cur)[n - 1]) : nullptr;
      }
    } else if (!cur) {
      const Record* root = Node(root_);
      cur = (root && View(root->name) == seg) ? root : nullptr;
    } else {
      const Record* match = nullptr;
      for (std::uint32_t i = 0; i < cur->children.count && !match; ++i) {
        const Record* c = Node(Children(*cur)[i]);
        if (c && View(c->name) == seg) match = c;
      }
      cur = match;
    }
    if (!cur) return nullptr;
    if (slash == std::string_view::npos) return cur;
    pos = slash + 1;
  }
}

Text XmlDocument::ToText() const {
  const Record* root = Node(root_);
  if (!root || root->name.len == 0) return {};
  Text out(kDeclaration);
  // Iterative walk: (element, index of the next child to write).
  std::vector<std::pair<const Record*, std::uint32_t>> stack;
  auto open = [&](const Record& n) {
    out += '<';
    out += View(n.name);
    for (std::uint32_t i = 0; i < n.attributes.count; ++i) {
      const AttributeRecord& a = attributes_[n.attributes.at + i];
      out += ' ';
      out += View(a.name);
      out += "=\"";
      out += View(a.value);
      out += '"';
    }
    out += '>';
    const std::string_view text = View(n.text);
    if (text.find('<') != std::string_view::npos) {
      out += kCdataOpen;
      out += text;
      out += kCdataClose;
    } else {
      out += text;
    }
    stack.emplace_back(&n, 0);
  };
  open(*root);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next < node->children.count) {
      const Record* child = Node(Children(*node)[next++]);
      if (child) open(*child);
    } else {
      out += "</";
      out += View(node->name);
      out += '>';
      stack.pop_back();
    }
  }
  return out;
}

Bytes XmlDocument::ToBytes() const { return ToText(); }

bool XmlDocument::SaveToFile(const std::filesystem::path& path) const {
  return files::replaceFileContents(path, ToBytes());
}

bool XmlDocument::GetRootName(Text& name) const {
  const Record* root = Node(root_);
  name = root ? Text(View(root->name)) : Text();
  return root != nullptr;
}

Text XmlDocument::RootName(bool* found) const {
  Text name;
  const bool ok = GetRootName(name);
  if (found) *found = ok;
  return name;
}

bool XmlDocument::GetText(std::string_view path, Text& text) const {
  const Record* n = Find(path);
  text = n ? Text(View(n->text)) : Text();
  return n != nullptr;
}

bool XmlDocument::GetAttribute(std::string_view path, std::string_view name, Text& value) const {
  const Record* n = Find(path);
  if (!n) return false;
  for (std::uint32_t i = 0; i < n->attributes.count; ++i) {
    const AttributeRecord& a = attributes_[n->attributes.at + i];
    if (View(a.name) == name) {
      value = View(a.value);
      return true;
    }
  }
  return false;
}

bool XmlDocument::GetChildCount(std::string_view path, int& count) const {
  const Record* n = Find(path);
  count = n ? static_cast<int>(n->children.count) : 0;
  return n != nullptr;
}

int XmlDocument::ChildCount(std::string_view path, bool* found) const {
  int count = 0;
  const bool ok = GetChildCount(path, count);
  if (found) *found = ok;
  return count;
}

bool XmlDocument::GetChildNames(std::string_view path, std::vector<Text>& names) const {
  names.clear();
  const Record* n = Find(path);
  if (!n) return false;
  for (std::uint32_t i = 0; i < n->children.count; ++i)
    if (const Record* c = Node(Children(*n)[i])) names.emplace_back(View(c->name));
  return true;
}

bool XmlDocument::GetAttributeNames(std::string_view path, std::vector<Text>& names) const {
  names.clear();
  const Record* n = Find(path);
  if (!n) return false;
  for (std::uint32_t i = 0; i < n->attributes.count; ++i) names.emplace_back(View(attributes_[n->attributes.at + i].name));
  return true;
}

int XmlDocument::AttributeCount(std::string_view path, bool* found) const {
  const Record* n = Find(path);
  if (found) *found = n != nullptr;
  return n ? static_cast<int>(n->attributes.count) : 0;
}

bool XmlDocument::CreateRoot(std::string_view name) {
  if (name.empty()) return false;
  const char c = name[0];
  if (c == '@' || c == '<' || isWhite(c)) return false;
  Clear();
  Record root;
  root.name = Keep(name);
  nodes_.push_back(root);
  root_ = 1;
  return true;
}

bool XmlDocument::AddChild(std::string_view path, std::string_view name, std::string_view text) {
  Record* target = Find(path);
  if (!target) return false;
  const XmlNodeId parentId = IdOf(target);
  if (freeIds_.empty() && nodes_.size() >= static_cast<size_t>(kMaxId)) return false;
  if (!Grow(children_, target->children)) return false;
  XmlNodeId id;
  if (freeIds_.empty()) {
    nodes_.emplace_back();
    id = static_cast<XmlNodeId>(nodes_.size());
  } else {
    id = freeIds_.front();
    freeIds_.pop_front();
  }
  Record& node = nodes_[static_cast<size_t>(id) - 1];  // a reused record starts empty
  node = Record();
  node.parent = parentId;
  node.name = Keep(name);
  node.text = Keep(text);
  Record& parent = nodes_[static_cast<size_t>(parentId) - 1];
  children_[parent.children.at + parent.children.count++] = id;
  return true;
}

bool XmlDocument::DeleteNode(std::string_view path) {
  const Record* target = Find(path);
  if (!target) return false;
  const XmlNodeId id = IdOf(target);
  if (id == root_) return true;
  const XmlNodeId parentId = target->parent == 0 ? root_ : target->parent;
  if (IsLive(parentId)) {
    Run& run = nodes_[static_cast<size_t>(parentId) - 1].children;
    const auto first = children_.begin() + run.at;
    const auto last = first + run.count;
    const auto it = std::find(first, last, id);
    if (it != last) {
      std::copy(it + 1, last, it);
      --run.count;
    }
  }
  // Free the element, then its descendants in depth-first order, each before its children.
  std::vector<XmlNodeId> stack{id};
  while (!stack.empty()) {
    const XmlNodeId cur = stack.back();
    stack.pop_back();
    if (!IsLive(cur)) continue;
    Record& r = nodes_[static_cast<size_t>(cur) - 1];
    r.freed = true;
    freeIds_.push_back(cur);
    for (std::uint32_t i = r.children.count; i > 0; --i) stack.push_back(children_[r.children.at + i - 1]);
  }
  return true;
}

XmlDocument::AttributeRecord* XmlDocument::FindAttribute(Record& r, std::string_view name) {
  for (std::uint32_t i = 0; i < r.attributes.count; ++i) {
    AttributeRecord& a = attributes_[r.attributes.at + i];
    if (View(a.name) == name) return &a;
  }
  return nullptr;
}

bool XmlDocument::AddAttribute(std::string_view path, std::string_view name, std::string_view value) {
  Record* n = Find(path);
  if (!n || !Grow(attributes_, n->attributes)) return false;
  const AttributeRecord a{Keep(name), Keep(value)};
  attributes_[n->attributes.at + n->attributes.count++] = a;
  return true;
}

bool XmlDocument::DeleteAttribute(std::string_view path, std::string_view name) {
  Record* n = Find(path);
  AttributeRecord* a = n ? FindAttribute(*n, name) : nullptr;
  if (!a) return false;
  AttributeRecord* last = attributes_.data() + n->attributes.at + n->attributes.count;
  std::copy(a + 1, last, a);
  --n->attributes.count;
  return true;
}

bool XmlDocument::SetName(std::string_view path, std::string_view name) {
  Record* n = Find(path);
  if (!n) return false;
  n->name = Keep(name);
  return true;
}

bool XmlDocument::SetText(std::string_view path, std::string_view text) {
  Record* n = Find(path);
  if (!n) return false;
  n->text = Keep(text);
  return true;
}

bool XmlDocument::RenameAttribute(std::string_view path, std::string_view name, std::string_view newName) {
  Record* n = Find(path);
  AttributeRecord* a = n ? FindAttribute(*n, name) : nullptr;
  if (!a) return false;
  a->name = Keep(newName);
  return true;
}

bool XmlDocument::SetAttribute(std::string_view path, std::string_view name, std::string_view value) {
  Record* n = Find(path);
  AttributeRecord* a = n ? FindAttribute(*n, name) : nullptr;
  if (!a) return false;
  a->value = Keep(value);
  return true;
}

}  // namespace nimbo

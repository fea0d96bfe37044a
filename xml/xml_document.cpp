#include "xml/xml_document.h"

#include <chrono>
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

// Drops white space next to "=" signs so that `name = "v"` reads as `name="v"`.
void closeUpEquals(std::string_view tag, std::string& out) {
  out.clear();
  out.reserve(tag.size());
  size_t i = 0;
  while (i < tag.size()) {
    const char c = tag[i];
    if (c == '=') {
      while (!out.empty() && isWhite(out.back())) out.pop_back();
      out.push_back('=');
      ++i;
      while (i < tag.size() && isWhite(tag[i])) ++i;
    } else {
      out.push_back(c);
      ++i;
    }
  }
}

// Splits at spaces outside double quotes; empty tokens stay. A trailing "/" becomes a token of
// its own.
void tokenize(std::string_view tag, std::vector<std::string_view>& tokens) {
  tokens.clear();
  bool slash = !tag.empty() && tag.back() == '/';
  if (slash) tag.remove_suffix(1);
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (tag[i] == '"') {
      quoted = !quoted;
    } else if (tag[i] == ' ' && !quoted) {
      tokens.push_back(tag.substr(start, i - start));
      start = i + 1;
    }
  }
  tokens.push_back(tag.substr(start));
  if (slash) tokens.push_back("/");
}

// Scratch buffers reused across the tags of one load.
struct TagScratch {
  std::string closed;
  std::vector<std::string_view> tokens;
};

bool parseTag(std::string_view tag, XmlNode& node, TagScratch& scratch) {
  std::string_view t = tag;
  if (tag.find('=') != std::string_view::npos) {
    closeUpEquals(tag, scratch.closed);
    t = scratch.closed;
  }
  tokenize(t, scratch.tokens);
  node.name.assign(scratch.tokens.front());
  bool nameSkipped = false;
  for (size_t i = 0; i < scratch.tokens.size(); ++i) {
    std::string_view tok = scratch.tokens[i];
    if (isBlank(tok) || tok == "/") continue;
    if (!nameSkipped) {
      nameSkipped = true;  // the first candidate stands for the element name
      continue;
    }
    const size_t eq = tok.find('=');
    if (eq == std::string_view::npos) return false;
    XmlAttribute attr;
    attr.name.assign(tok.substr(0, eq));
    for (char c : tok.substr(eq + 1))
      if (c != '"') attr.value.push_back(c);
    node.attributes.push_back(std::move(attr));
  }
  return true;
}

}  // namespace

void XmlDocument::Clear() {
  nodes_.clear();
  freed_.clear();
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

  // Lift the CDATA sections out, leaving "<marker>,<n>." in their place.
  marker_ = drawMarker(bytes);
  std::string lifted;
  size_t sectionAt = bytes.find(kCdataOpen);
  if (sectionAt != std::string_view::npos) {
    // Without a marker the sections could not be put back; refuse rather than lose their text.
    if (marker_.empty()) return false;
    lifted.reserve(bytes.size());
    size_t copied = 0;
    while (sectionAt != std::string_view::npos) {
      const size_t contentAt = sectionAt + kCdataOpen.size();
      const size_t closeAt = bytes.find(kCdataClose, contentAt);
      // An unterminated section is a broken (usually cut-off) document: refuse it instead of
      // guessing where its text ends.
      if (closeAt == std::string_view::npos) {
        Clear();
        return false;
      }
      cdata_.emplace_back(bytes.substr(contentAt, closeAt - contentAt));
      lifted.append(bytes.substr(copied, sectionAt - copied));
      lifted += marker_;
      lifted += ',';
      lifted += std::to_string(cdata_.size());
      lifted += '.';
      copied = closeAt + kCdataClose.size();
      sectionAt = bytes.find(kCdataOpen, copied);
    }
    lifted.append(bytes.substr(copied));
    bytes = lifted;
  }

  std::vector<XmlNode> open;
  TagScratch scratch;
  XmlNodeId counter = 0;
  bool ok = true;

  auto store = [&](XmlNode&& node) -> bool {
    if (counter == kMaxId) return false;
    node.id = ++counter;
    if (!open.empty()) open.back().children.push_back(node.id);
    for (XmlNodeId child : node.children) nodes_[static_cast<size_t>(child) - 1].parent = node.id;
    nodes_.push_back(std::move(node));
    return true;
  };

  auto handlePiece = [&](std::string_view piece) -> bool {
    if (isBlank(piece) || piece[0] == '?' || piece[0] == '!') return true;
    const size_t gt = piece.rfind('>');
    if (gt == std::string_view::npos) return false;
    const bool closing = piece[0] == '/';
    const bool selfClosing = gt > 0 && piece[gt - 1] == '/';
    if (closing && selfClosing) return false;
    if (closing) {
      if (open.empty()) return false;
      const std::string& expect = open.back().name;
      size_t k = 0;
      for (char c : piece) {
        if (isWhite(c) || c == '/' || c == '>') continue;
        if (k >= expect.size() || expect[k] != c) return false;
        ++k;
      }
      if (k != expect.size()) return false;
      XmlNode node = std::move(open.back());
      open.pop_back();
      if (isBlank(node.text)) node.text.clear();
      return store(std::move(node));
    }
    XmlNode node;
    if (!parseTag(piece.substr(0, gt), node, scratch)) return false;
    if (selfClosing) return store(std::move(node));
    node.text = RestoreCdata(piece.substr(gt + 1));
    open.push_back(std::move(node));
    return true;
  };

  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < bytes.size() && ok; ++i) {
    const char c = bytes[i];
    if (quoteAwareSplit && c == '"') {
      quoted = !quoted;
    } else if (c == '<' && !quoted) {
      ok = handlePiece(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  if (ok) ok = handlePiece(bytes.substr(start));
  if (!ok) {
    Clear();
    return false;
  }
  freed_.assign(nodes_.size(), false);
  root_ = counter;
  return true;
}

Text XmlDocument::RestoreCdata(std::string_view text) const {
  if (marker_.empty()) return Text(text);
  const size_t at = text.find(marker_);
  if (at == std::string_view::npos) return Text(text);
  const size_t dot = text.find('.', at + marker_.size());
  const size_t numberAt = at + 7;
  long long n = 0;
  if (dot != std::string_view::npos && dot >= numberAt &&
      parseDecimal(text.substr(numberAt, dot - numberAt), static_cast<long long>(cdata_.size()), n) && n >= 1)
    return cdata_[static_cast<size_t>(n) - 1];
  return Text(text);
}

bool XmlDocument::IsLive(XmlNodeId id) const {
  return id >= 1 && static_cast<size_t>(id) <= nodes_.size() && !freed_[static_cast<size_t>(id) - 1];
}

bool XmlDocument::GetNode(XmlNodeId id, XmlNode& node) const {
  const XmlNode* n = Node(id);
  if (!n) return false;
  node = *n;
  return true;
}

const XmlNode* XmlDocument::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  if (path.back() == '/') path.remove_suffix(1);  // a trailing "/" adds no segment
  const XmlNode* cur = nullptr;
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
        cur = (n >= 1 && static_cast<size_t>(n) <= cur->children.size()) ? Node(cur->children[static_cast<size_t>(n) - 1]) : nullptr;
      }
    } else if (!cur) {
      const XmlNode* root = Node(root_);
      cur = (root && root->name == seg) ? root : nullptr;
    } else {
      const XmlNode* match = nullptr;
      for (XmlNodeId child : cur->children) {
        const XmlNode* c = Node(child);
        if (c && c->name == seg) {
          match = c;
          break;
        }
      }
      cur = match;
    }
    if (!cur) return nullptr;
    if (slash == std::string_view::npos) return cur;
    pos = slash + 1;
  }
}

Text XmlDocument::ToText() const {
  const XmlNode* root = Node(root_);
  if (!root || root->name.empty()) return {};
  Text out(kDeclaration);
  // Iterative walk: (element, index of the next child to write).
  std::vector<std::pair<const XmlNode*, size_t>> stack;
  auto open = [&](const XmlNode& n) {
    out += '<';
    out += n.name;
    for (const XmlAttribute& a : n.attributes) {
      out += ' ';
      out += a.name;
      out += "=\"";
      out += a.value;
      out += '"';
    }
    out += '>';
    if (n.text.find('<') != Text::npos) {
      out += kCdataOpen;
      out += n.text;
      out += kCdataClose;
    } else {
      out += n.text;
    }
    stack.emplace_back(&n, 0);
  };
  open(*root);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next < node->children.size()) {
      const XmlNode* child = Node(node->children[next++]);
      if (child) open(*child);
    } else {
      out += "</";
      out += node->name;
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
  const XmlNode* root = Node(root_);
  name = root ? root->name : Text();
  return root != nullptr;
}

Text XmlDocument::RootName(bool* found) const {
  Text name;
  const bool ok = GetRootName(name);
  if (found) *found = ok;
  return name;
}

bool XmlDocument::GetText(std::string_view path, Text& text) const {
  const XmlNode* n = Find(path);
  text = n ? n->text : Text();
  return n != nullptr;
}

bool XmlDocument::GetAttribute(std::string_view path, std::string_view name, Text& value) const {
  const XmlNode* n = Find(path);
  if (!n) return false;
  for (const XmlAttribute& a : n->attributes) {
    if (a.name == name) {
      value = a.value;
      return true;
    }
  }
  return false;
}

bool XmlDocument::GetChildCount(std::string_view path, int& count) const {
  const XmlNode* n = Find(path);
  count = n ? static_cast<int>(n->children.size()) : 0;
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
  const XmlNode* n = Find(path);
  if (!n) return false;
  for (XmlNodeId child : n->children)
    if (const XmlNode* c = Node(child)) names.push_back(c->name);
  return true;
}

bool XmlDocument::GetAttributeNames(std::string_view path, std::vector<Text>& names) const {
  names.clear();
  const XmlNode* n = Find(path);
  if (!n) return false;
  for (const XmlAttribute& a : n->attributes) names.push_back(a.name);
  return true;
}

int XmlDocument::AttributeCount(std::string_view path, bool* found) const {
  const XmlNode* n = Find(path);
  if (found) *found = n != nullptr;
  return n ? static_cast<int>(n->attributes.size()) : 0;
}

bool XmlDocument::CreateRoot(std::string_view name) {
  if (name.empty()) return false;
  const char c = name[0];
  if (c == '@' || c == '<' || isWhite(c)) return false;
  Clear();
  XmlNode root;
  root.id = 1;
  root.name.assign(name);
  nodes_.push_back(std::move(root));
  freed_.push_back(false);
  root_ = 1;
  return true;
}

bool XmlDocument::AddChild(std::string_view path, std::string_view name, std::string_view text) {
  const XmlNode* target = Find(path);
  if (!target) return false;
  const XmlNodeId parentId = target->id;
  XmlNodeId id;
  if (freeIds_.empty()) {
    if (nodes_.size() >= static_cast<size_t>(kMaxId)) return false;
    nodes_.emplace_back();
    freed_.push_back(false);
    id = static_cast<XmlNodeId>(nodes_.size());
  } else {
    id = freeIds_.front();
    freeIds_.pop_front();
    freed_[static_cast<size_t>(id) - 1] = false;
  }
  XmlNode& node = nodes_[static_cast<size_t>(id) - 1];
  node = XmlNode();
  node.id = id;
  node.parent = parentId;
  node.name.assign(name);
  node.text.assign(text);
  nodes_[static_cast<size_t>(parentId) - 1].children.push_back(id);
  return true;
}

bool XmlDocument::DeleteNode(std::string_view path) {
  const XmlNode* target = Find(path);
  if (!target) return false;
  const XmlNodeId id = target->id;
  if (id == root_) return true;
  const XmlNodeId parentId = target->parent == 0 ? root_ : target->parent;
  if (IsLive(parentId)) {
    auto& siblings = nodes_[static_cast<size_t>(parentId) - 1].children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
      if (*it == id) {
        siblings.erase(it);
        break;
      }
    }
  }
  // Free the element, then its descendants in depth-first order, each before its children.
  std::vector<XmlNodeId> stack{id};
  while (!stack.empty()) {
    const XmlNodeId cur = stack.back();
    stack.pop_back();
    if (!IsLive(cur)) continue;
    freed_[static_cast<size_t>(cur) - 1] = true;
    freeIds_.push_back(cur);
    const auto& kids = nodes_[static_cast<size_t>(cur) - 1].children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return true;
}

bool XmlDocument::DeleteAttribute(std::string_view path, std::string_view name) {
  XmlNode* n = Find(path);
  if (!n) return false;
  for (auto it = n->attributes.begin(); it != n->attributes.end(); ++it) {
    if (it->name == name) {
      n->attributes.erase(it);
      return true;
    }
  }
  return false;
}

bool XmlDocument::SetName(std::string_view path, std::string_view name) {
  XmlNode* n = Find(path);
  if (!n) return false;
  n->name.assign(name);
  return true;
}

bool XmlDocument::SetText(std::string_view path, std::string_view text) {
  XmlNode* n = Find(path);
  if (!n) return false;
  n->text.assign(text);
  return true;
}

bool XmlDocument::RenameAttribute(std::string_view path, std::string_view name, std::string_view newName) {
  XmlNode* n = Find(path);
  if (!n) return false;
  for (XmlAttribute& a : n->attributes) {
    if (a.name == name) {
      a.name.assign(newName);
      return true;
    }
  }
  return false;
}

bool XmlDocument::SetAttribute(std::string_view path, std::string_view name, std::string_view value) {
  XmlNode* n = Find(path);
  if (!n) return false;
  for (XmlAttribute& a : n->attributes) {
    if (a.name == name) {
      a.value.assign(value);
      return true;
    }
  }
  return false;
}

bool XmlDocument::AddAttribute(std::string_view path, std::string_view name, std::string_view value) {
  XmlNode* n = Find(path);
  if (!n) return false;
  n->attributes.push_back(XmlAttribute{Text(name), Text(value)});
  return true;
}
}  // namespace nimbo

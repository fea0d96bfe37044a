/*
 * Implements the document's queries, edits and writer over a table of element records whose names,
 * texts and values are offset spans into one byte store. An id reaches its record through
 * indexOf_, and the record counts as live only while its own id field matches. Every query and
 * edit first resolves its path with Find. Edits append new bytes to the store instead of rewriting
 * old ones. Attribute and child lists are runs that Grow relocates when full, and deleted ids wait
 * in freeIds_ until AddChild reuses them.
 */
#include "xml/xml_document.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "xml/xml_bytes.h"

namespace nimbo {
namespace {

using namespace xml_bytes;

// The writer always declares gb2312, since every text the document holds is a GBK byte string.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";

}  // namespace

void XmlDocument::Clear() {
  store_.clear();
  nodes_.clear();
  indexOf_.clear();
  attributes_.clear();
  children_.clear();
  root_ = 0;
  freeIds_.clear();
  cdata_.clear();
  marker_.clear();
}

std::vector<Text> XmlDocument::CdataTable() const {
  std::vector<Text> table;
  for (Span s : cdata_) table.emplace_back(View(s));
  return table;
}

// Spans are offsets, so they survive the reallocation an append may cause; string_views obtained
// from View before a Keep do not.
XmlDocument::Span XmlDocument::Keep(std::string_view s) {
  const Span span{store_.size(), s.size()};
  store_.append(s);
  return span;
}

// Example: a full run at 10 with room 4 in a table of 20 gets room 8, the table grows to 28,
// entries 10..13 are copied to 20..23 and at becomes 20; the old slots stay unused. Loaded runs
// have room equal to count, so the first addition to a loaded element always relocates.
template <typename T>
bool XmlDocument::Grow(std::vector<T>& table, Run& run) {
  if (run.count < run.room) return true;
  // Room 0 (a new record) and room 1 (a loaded element with one child) both jump to 4.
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
  // Deleted records, and records a load left open, hold id 0, so a stale id fails the last test.
  return id >= 1 && static_cast<size_t>(id) <= indexOf_.size() && At(id).id == id;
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

// Segments apply left to right from no current element: a name matches the root first, then the
// first child so named. "@n" picks the n-th child, and "@#n" jumps to any live id.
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
      // "@#0" means the root, but "@#00" or "@#" is refused.
      if (n == 0 && digits != "0") return nullptr;
      cur = Node(n == 0 ? root_ : static_cast<XmlNodeId>(n));
    } else if (seg[0] == '@' && (seg.size() == 1 || parseDecimal(seg.substr(1), kMaxId, n))) {
      if (seg.size() == 1) return nullptr;
      if (!cur) {
        // At the top level the root is the only element, so only "@1" resolves.
        cur = n == 1 ? Node(root_) : nullptr;
      } else {
        cur = (n >= 1 && n <= cur->children.count) ? Node(Children(*cur)[n - 1]) : nullptr;
      }
    } else if (!cur) {
      const Record* root = Node(root_);
      cur = (root && View(root->name) == seg) ? root : nullptr;
    } else {
      // Only the first child with a matching name is reachable by name; later namesakes need "@n".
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
  // An empty document, or one whose root name is empty, produces an empty text.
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
    // Text holding "<" is wrapped in CDATA so that reloading does not split it into tags; other
    // text and all attribute values are written unescaped.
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
    // The references are fetched again on each pass because open pushes onto the stack and may
    // move it.
    auto& [node, next] = stack.back();
    if (next < node->children.count) {
      const Record* child = Node(Children(*node)[next++]);
      // A child id that is no longer live is skipped together with its subtree.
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
    // With duplicate names, the first attribute in document order answers.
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
  // A leading "@" would be read as a path segment, and a leading "<" or white space would not load
  // back as this name.
  if (c == '@' || c == '<' || isWhite(c)) return false;
  Clear();
  Record root;
  root.name = Keep(name);
  // The root always restarts as id 1 at nodes_[0], and old free ids are dropped by Clear.
  root.id = 1;
  nodes_.push_back(root);
  indexOf_.push_back(0);
  root_ = 1;
  return true;
}

bool XmlDocument::AddChild(std::string_view path, std::string_view name, std::string_view text) {
  Record* target = Find(path);
  if (!target) return false;
  // The id is saved because emplace_back below may reallocate nodes_ and leave target dangling;
  // the parent is looked up again afterwards.
  const XmlNodeId parentId = target->id;
  // Capacity limits matter only when no freed id can be reused.
  if (freeIds_.empty() && (indexOf_.size() >= static_cast<size_t>(kMaxId) || nodes_.size() >= kMaxRun)) return false;
  // The run grows before any record is taken, so a failure here leaves the document unchanged.
  if (!Grow(children_, target->children)) return false;
  XmlNodeId id;
  if (freeIds_.empty()) {
    nodes_.emplace_back();
    indexOf_.push_back(static_cast<std::uint32_t>(nodes_.size() - 1));
    id = static_cast<XmlNodeId>(indexOf_.size());
  } else {
    id = freeIds_.front();
    freeIds_.pop_front();
  }
  Record& node = At(id);  // a reused record starts empty
  node = Record();
  node.id = id;
  node.parent = parentId;
  node.name = Keep(name);
  node.text = Keep(text);
  Record& parent = At(parentId);
  children_[parent.children.at + parent.children.count++] = id;
  return true;
}

bool XmlDocument::DeleteNode(std::string_view path) {
  const Record* target = Find(path);
  if (!target) return false;
  const XmlNodeId id = target->id;
  if (id == root_) return true;
  // A parent of 0 reads as the root.
  const XmlNodeId parentId = target->parent == 0 ? root_ : target->parent;
  if (IsLive(parentId)) {
    Run& run = At(parentId).children;
    const auto first = children_.begin() + run.at;
    const auto last = first + run.count;
    const auto it = std::find(first, last, id);
    if (it != last) {
      // Later siblings shift down to keep document order, and the run's room is kept for reuse.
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
    Record& r = At(cur);
    r.id = 0;
    freeIds_.push_back(cur);
    // Children are pushed last to first so the first child is popped, and freed, first.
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

// No check is made for an existing attribute of the same name, so duplicates are kept.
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
  // The later attributes shift down one slot, so the remaining ones stay in document order.
  std::copy(a + 1, last, a);
  --n->attributes.count;
  return true;
}

bool XmlDocument::SetName(std::string_view path, std::string_view name) {
  Record* n = Find(path);
  if (!n) return false;
  // Unlike CreateRoot, no check is made on the new name, and the old bytes stay in the store.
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

// XmlDocument: the program's own small XML document, kept as a table of numbered element records.
//
// It reads the service's XML answers and the update manifest: the text is split at every "<",
// each piece is one tag plus the text after it, an element keeps one text, entities are not
// decoded, comments/declarations/processing instructions are skipped and CDATA sections are
// lifted out before parsing. Queries and edits address elements by paths such as "user/id/",
// "@1/@2" (n-th child) or "@#7" (element id 7).
//
// All texts are GBK byte strings; names compare byte for byte. A document is a value: copies
// are deep, queries hand out copies, nothing refers into another document.
//
// Threads: a document belongs to one thread at a time; documents on different threads are
// independent (the CDATA marker's random generator is per thread).
// Failure: every operation reports by its result (false, empty, 0); nothing throws except
// std::bad_alloc when memory runs out.
// Cost: Load, ToText and copies are linear in the document's size and use no recursion, so a
// deeply nested document neither overflows the stack nor goes quadratic. A load makes no
// allocation per element: records point into one copy of the input.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace nimbo {

using XmlNodeId = std::int32_t;

struct XmlAttribute {
  Text name;
  Text value;  // every double quote of the written value removed
  bool operator==(const XmlAttribute&) const = default;
};

struct XmlNode {
  Text name;
  Text text;
  std::vector<XmlAttribute> attributes;  // document order, duplicates kept
  std::vector<XmlNodeId> children;       // document order
  XmlNodeId parent = 0;                  // 0 for top-level elements; 0 reads as the root
  XmlNodeId id = 0;
};

class XmlDocument {
 public:
  XmlDocument() = default;

  // Replaces the document by the one parsed from `bytes`. True on success, also when the input
  // holds no element; false on a parse failure, and the document is then empty.
  // convertEncodings: convert UTF-8 to GBK also when the declaration names neither "utf-8" nor
  // "gb2312". quoteAwareSplit: a "<" inside a double-quoted stretch does not start a tag.
  bool Load(std::string_view bytes, bool convertEncodings = false, bool quoteAwareSplit = false);
  void Clear();

  // Writer. The root's subtree only, after a gb2312 declaration; empty for an empty document or
  // a root with an empty name.
  Text ToText() const;
  Bytes ToBytes() const;
  // Replaces the file's content with ToBytes(); false when it cannot be written completely, and
  // then the file keeps its old content (the new one is written aside and moved over it).
  bool SaveToFile(const std::filesystem::path& path) const;

  // Queries: false (and empty/0 out values) when the path does not resolve.
  bool GetRootName(Text& name) const;
  Text RootName(bool* found = nullptr) const;
  bool GetText(std::string_view path, Text& text) const;
  // Leaves `value` as it was when the path does not resolve or the attribute is missing.
  bool GetAttribute(std::string_view path, std::string_view name, Text& value) const;
  bool GetChildCount(std::string_view path, int& count) const;
  int ChildCount(std::string_view path, bool* found = nullptr) const;
  bool GetChildNames(std::string_view path, std::vector<Text>& names) const;
  bool GetAttributeNames(std::string_view path, std::vector<Text>& names) const;
  int AttributeCount(std::string_view path, bool* found = nullptr) const;

  // Edits: false, and nothing changed, when the path does not resolve (or the named attribute is
  // missing for the operations that look one up).
  bool CreateRoot(std::string_view name);
  bool AddChild(std::string_view path, std::string_view name, std::string_view text);
  bool AddAttribute(std::string_view path, std::string_view name, std::string_view value);
  bool DeleteNode(std::string_view path);  // the root is kept, yet true when the path resolves
  bool DeleteAttribute(std::string_view path, std::string_view name);
  bool SetName(std::string_view path, std::string_view name);
  bool SetText(std::string_view path, std::string_view text);
  bool RenameAttribute(std::string_view path, std::string_view name, std::string_view newName);
  bool SetAttribute(std::string_view path, std::string_view name, std::string_view value);

  // Inspection of the record table, for callers that hold ids and for tests.
  XmlNodeId RootId() const { return root_; }
  int NodeTableSize() const { return static_cast<int>(indexOf_.size()); }
  bool IsLive(XmlNodeId id) const;
  // A copy of a live record; false when `id` is not live.
  bool GetNode(XmlNodeId id, XmlNode& node) const;
  const std::deque<XmlNodeId>& FreeIds() const { return freeIds_; }
  std::vector<Text> CdataTable() const;
  const Text& CdataMarker() const { return marker_; }

 private:
  // A text inside store_.
  struct Span {
    std::uint64_t off = 0;
    std::uint64_t len = 0;
  };
  struct AttributeRecord {
    Span name;
    Span value;
  };
  // One element. Its attributes and children are runs in attributes_ and children_: `count`
  // entries from `at`, with room for `room`; a run that must grow moves to the end of its table.
  struct Run {
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    std::uint32_t room = 0;
  };
  struct Record {
    Span name;
    Span text;
    Run attributes;
    Run children;
    XmlNodeId parent = 0;
    XmlNodeId id = 0;  // 0 while a load still has the element open, and once it is deleted
  };
  class Loader;

  std::string_view View(Span s) const { return {store_.data() + s.off, static_cast<size_t>(s.len)}; }
  Span Keep(std::string_view s);
  // Makes room for one more entry in `run` of `table`; false when the table would outgrow
  // 32-bit positions.
  template <typename T>
  static bool Grow(std::vector<T>& table, Run& run);
  Record& At(XmlNodeId id) { return nodes_[indexOf_[static_cast<size_t>(id) - 1]]; }
  const Record& At(XmlNodeId id) const { return nodes_[indexOf_[static_cast<size_t>(id) - 1]]; }
  const Record* Node(XmlNodeId id) const { return IsLive(id) ? &At(id) : nullptr; }
  // The live element the path resolves to, or null.
  const Record* Find(std::string_view path) const;
  Record* Find(std::string_view path) { return const_cast<Record*>(static_cast<const XmlDocument*>(this)->Find(path)); }
  AttributeRecord* FindAttribute(Record& r, std::string_view name);
  const XmlNodeId* Children(const Record& r) const { return children_.data() + r.children.at; }

  // Every name, text and value: after a load the (converted, CDATA-lifted) input itself, which
  // the records point into; edits append, and nothing is given back before Clear or Load.
  std::string store_;
  // The records in the order a load opened them (ids follow the order elements end in); a load
  // that ends with elements still open leaves their records here without an id.
  std::vector<Record> nodes_;
  std::vector<std::uint32_t> indexOf_;  // id n's record is nodes_[indexOf_[n - 1]]
  std::vector<AttributeRecord> attributes_;
  std::vector<XmlNodeId> children_;
  XmlNodeId root_ = 0;
  std::deque<XmlNodeId> freeIds_;  // reused oldest first
  std::vector<Span> cdata_;
  Text marker_;
};

}  // namespace nimbo

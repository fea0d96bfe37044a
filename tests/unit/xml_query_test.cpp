// Paths, queries, edits and the writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/xml_test_util.h"
#include "xml/xml_document.h"

namespace nimbo {
namespace {

using test::dumpTable;
using Names = std::vector<Text>;

// The declaration ToText puts before every non-empty document; expected writer output is built by
// prefixing it.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";

// ids: b 1, a 2, b 3, a 4, @odd 5, r 6
const char* const kFixture =
    "<r x=\"1\" x=\"2\" y=\"3\"><a>first a<b>b1</b></a><b>bee</b><a>second a</a><@odd>at</@odd></r>";

// Checks the load with EXPECT rather than ASSERT because gtest's ASSERT macros return from the
// function and so need a void return type.
XmlDocument fixture() {
  XmlDocument doc;
  EXPECT_TRUE(doc.Load(kFixture));
  return doc;
}

struct PathRow {
  const char* path;
  bool found;
  const char* text;
};

class XmlPath : public ::testing::TestWithParam<PathRow> {};

TEST_P(XmlPath, ResolvesOrFails) {
  const PathRow& row = GetParam();
  const XmlDocument doc = fixture();
  // Primed with a value so that a failed lookup is seen to empty it rather than leave it as it
  // was.
  Text text = "unchanged";
  EXPECT_EQ(doc.GetText(row.path, text), row.found) << row.path;
  EXPECT_EQ(text, row.text) << row.path;
}

// Path grammar as the rows show it: names joined by '/', one trailing '/' allowed, "@n" for the
// n-th child by 1-based position with "@1" first being the root, and "@#n" for a record id, which
// restarts resolution wherever it appears. Tracing "@#6/@2": id 6 is r, its second child is b,
// text "bee". Leading zeros, ids past the highest, signs, trailing junk and numbers too large to
// hold all fail.
INSTANTIATE_TEST_SUITE_P(
    Rows, XmlPath,
    ::testing::Values(PathRow{"r", true, ""}, PathRow{"r/", true, ""}, PathRow{"@1", true, ""},
                      PathRow{"@1/@1", true, "first a"}, PathRow{"r/a", true, "first a"},
                      PathRow{"r/a/", true, "first a"}, PathRow{"@1/@3", true, "second a"},
                      PathRow{"r/b/", true, "bee"}, PathRow{"r/a/b", true, "b1"}, PathRow{"@1/@1/@1", true, "b1"},
                      PathRow{"r/@odd", true, "at"}, PathRow{"@#0", true, ""}, PathRow{"@#1", true, "b1"},
                      PathRow{"@#4", true, "second a"}, PathRow{"@#2/b", true, "b1"}, PathRow{"@#6/@2", true, "bee"},
                      PathRow{"r/@#3", true, "bee"},  // "@#" jumps whatever came before
                      // failures: out values become empty
                      PathRow{"R/a", false, ""}, PathRow{"r/A", false, ""}, PathRow{"a", false, ""},
                      PathRow{"", false, ""}, PathRow{"/", false, ""}, PathRow{"/r", false, ""},
                      PathRow{"r//a", false, ""}, PathRow{"r/a//", false, ""}, PathRow{"@2", false, ""},
                      PathRow{"@0", false, ""}, PathRow{"@", false, ""}, PathRow{"r/@", false, ""},
                      PathRow{"@1/@0", false, ""}, PathRow{"@1/@5", false, ""}, PathRow{"@1/@-1", false, ""},
                      PathRow{"@1/@x", false, ""}, PathRow{"r/c", false, ""}, PathRow{"@#", false, ""},
                      PathRow{"@#00", false, ""}, PathRow{"@#7", false, ""}, PathRow{"@#-1", false, ""},
                      PathRow{"@#1x", false, ""}, PathRow{"@#99999999999999999999", false, ""},
                      PathRow{"@#1/x", false, ""}));

// Only the last top-level element is the root: "@2" does not exist, the name a does not resolve as
// a first step, and the earlier element stays reachable only by its id.
TEST(XmlQuery, SecondTopLevelElementIsTheOnlyRoot) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Load("<a>one</a><b>two</b>"));
  Text t;
  EXPECT_FALSE(doc.GetText("@2", t));
  EXPECT_TRUE(doc.GetText("@1", t));
  EXPECT_EQ(t, "two");
  EXPECT_FALSE(doc.GetText("a", t));
  EXPECT_TRUE(doc.GetText("@#1", t));  // the first one only by its id
  EXPECT_EQ(t, "one");
}

TEST(XmlQuery, NamesCountsAndAttributes) {
  const XmlDocument doc = fixture();
  // Seeded with a stale entry to show the list is replaced on success and emptied on failure.
  Names names{"stale"};
  EXPECT_TRUE(doc.GetChildNames("@1", names));
  EXPECT_EQ(names, (Names{"a", "b", "a", "@odd"}));
  EXPECT_TRUE(doc.GetAttributeNames("r", names));
  EXPECT_EQ(names, (Names{"x", "x", "y"}));
  EXPECT_FALSE(doc.GetChildNames("q", names));
  EXPECT_TRUE(names.empty());

  int count = -1;
  EXPECT_TRUE(doc.GetChildCount("r/a", count));
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(doc.GetChildCount("r/q", count));
  EXPECT_EQ(count, 0);
  bool found = false;
  // The Count forms return the number and report resolution through the optional flag; a path that
  // does not resolve gives 0.
  EXPECT_EQ(doc.ChildCount("r", &found), 4);
  EXPECT_TRUE(found);
  EXPECT_EQ(doc.ChildCount("nothing", &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(doc.AttributeCount("r", &found), 3);
  EXPECT_TRUE(found);
  EXPECT_EQ(doc.AttributeCount("r/b"), 0);

  Text value = "kept";
  // GetAttribute takes the first attribute of that name and, unlike GetText, leaves the out value
  // alone when the element or the attribute is missing; names are case-sensitive.
  EXPECT_TRUE(doc.GetAttribute("r", "x", value));
  EXPECT_EQ(value, "1");  // the first of two
  value = "kept";
  EXPECT_FALSE(doc.GetAttribute("r", "z", value));
  EXPECT_EQ(value, "kept");
  EXPECT_FALSE(doc.GetAttribute("q", "x", value));
  EXPECT_EQ(value, "kept");
  EXPECT_FALSE(doc.GetAttribute("r", "X", value));

  Text name;
  EXPECT_TRUE(doc.GetRootName(name));
  EXPECT_EQ(name, "r");
  EXPECT_EQ(doc.RootName(&found), "r");
  EXPECT_TRUE(found);
  // A default-constructed document has no root, so both root-name forms fail and give an empty
  // name.
  const XmlDocument empty;
  EXPECT_FALSE(empty.GetRootName(name));
  EXPECT_EQ(name, "");
  EXPECT_EQ(empty.RootName(&found), "");
  EXPECT_FALSE(found);
}

// Line breaks and indentation between the elements load as empty texts, so a service answer can be
// read by name path directly; names match case-sensitively.
TEST(XmlQuery, ServiceAnswerByNamePath) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Load("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<user>\n  <id>42</id>\n</user>\n"));
  Text t = "x";
  EXPECT_TRUE(doc.GetText("user/id/", t));
  EXPECT_EQ(t, "42");
  EXPECT_FALSE(doc.GetText("User/id/", t));
  EXPECT_EQ(t, "");
}

// Every edit with a path that does not resolve changes nothing.
TEST(XmlEdit, UnresolvedPathsChangeNothing) {
  XmlDocument doc = fixture();
  const std::string before = dumpTable(doc);
  // One path of each failing kind: unknown root name, unknown child, a position past the only
  // root, an id past the highest, empty, and a doubled '/'.
  for (const char* path : {"q", "r/q", "@2", "@#9", "", "r//a"}) {
    EXPECT_FALSE(doc.AddChild(path, "n", "t")) << path;
    EXPECT_FALSE(doc.AddAttribute(path, "n", "v")) << path;
    EXPECT_FALSE(doc.SetName(path, "n")) << path;
    EXPECT_FALSE(doc.SetText(path, "t")) << path;
    EXPECT_FALSE(doc.DeleteNode(path)) << path;
    EXPECT_FALSE(doc.DeleteAttribute(path, "x")) << path;
    EXPECT_FALSE(doc.RenameAttribute(path, "x", "n")) << path;
    EXPECT_FALSE(doc.SetAttribute(path, "x", "v")) << path;
  }
  EXPECT_EQ(dumpTable(doc), before);
  EXPECT_TRUE(doc.FreeIds().empty());
}

TEST(XmlEdit, AttributesByFirstName) {
  // Trace from x=1 x=2 y=3: AddAttribute appends y=4; SetAttribute changes the first x to one;
  // RenameAttribute turns the first y, the 3, into w; DeleteAttribute removes the first x, leaving
  // x=2 w=3 y=4.
  XmlDocument doc = fixture();
  EXPECT_FALSE(doc.SetAttribute("r", "z", "9"));  // never adds
  EXPECT_EQ(doc.AttributeCount("r"), 3);
  EXPECT_TRUE(doc.AddAttribute("r", "y", "4"));  // always appends, duplicates allowed
  EXPECT_TRUE(doc.SetAttribute("r", "x", "one"));
  EXPECT_TRUE(doc.RenameAttribute("r", "y", "w"));
  EXPECT_FALSE(doc.RenameAttribute("r", "q", "w"));
  EXPECT_TRUE(doc.DeleteAttribute("r", "x"));
  EXPECT_FALSE(doc.DeleteAttribute("r", "q"));
  XmlNode r;
  ASSERT_TRUE(doc.GetNode(doc.RootId(), r));
  EXPECT_EQ(r.attributes, (std::vector<XmlAttribute>{{"x", "2"}, {"w", "3"}, {"y", "4"}}));
}

TEST(XmlEdit, DeleteNodeFreesIdsThatAddChildReusesOldestFirst) {
  XmlDocument doc;
  // ids: c1 1, c2 2, x 3, y 4, r 5
  ASSERT_TRUE(doc.Load("<r><x><c1/><c2/></x><y/></r>"));
  // Deleting x frees the node's own id first, then its children 1 and 2 in order.
  ASSERT_TRUE(doc.DeleteNode("r/x"));
  EXPECT_EQ(std::vector<XmlNodeId>(doc.FreeIds().begin(), doc.FreeIds().end()), (std::vector<XmlNodeId>{3, 1, 2}));
  Text t;
  EXPECT_FALSE(doc.GetText("@#3", t));  // a deleted id no longer resolves
  EXPECT_FALSE(doc.GetText("@#1", t));
  EXPECT_FALSE(doc.IsLive(3));
  EXPECT_EQ(doc.ChildCount("r"), 1);

  // AddChild takes free ids from the front: n1 gets 3, n2 gets 1, n3 gets 2, and n4, with the list
  // empty, gets 6, one past the highest; each is appended to r's children after y.
  for (const char* name : {"n1", "n2", "n3", "n4"}) ASSERT_TRUE(doc.AddChild("r", name, ""));
  EXPECT_EQ(dumpTable(doc), "1:n2^5; 2:n3^5; 3:n1^5; 4:y^5; 5:r [4,3,1,2,6]; 6:n4^5; root=5");
  EXPECT_TRUE(doc.FreeIds().empty());
}

TEST(XmlEdit, DeleteNodeFreesTheSubtreeDepthFirst) {
  XmlDocument doc;
  // ids: b 1, a 2, c 3, x 4, d 5, r 6
  ASSERT_TRUE(doc.Load("<r><x><a><b/></a><c/></x><d/></r>"));
  // "@1/@1" is x; its subtree is freed depth-first in pre-order: x 4, then a 2, a's child b 1,
  // then c 3.
  ASSERT_TRUE(doc.DeleteNode("@1/@1"));
  EXPECT_EQ(std::vector<XmlNodeId>(doc.FreeIds().begin(), doc.FreeIds().end()),
            (std::vector<XmlNodeId>{4, 2, 1, 3}));
  // Id 4 comes back first and is filled only with the new name, the text and the parent d (5).
  ASSERT_TRUE(doc.AddChild("r/d", "e", "t"));
  XmlNode e;
  ASSERT_TRUE(doc.GetNode(4, e));  // the reused record starts empty
  EXPECT_EQ(e.name, "e");
  EXPECT_EQ(e.text, "t");
  EXPECT_EQ(e.parent, 5);
  EXPECT_TRUE(e.children.empty());
  EXPECT_TRUE(e.attributes.empty());
}

TEST(XmlEdit, TheRootIsNeverDeleted) {
  XmlDocument doc = fixture();
  const std::string before = dumpTable(doc);
  // Deleting the root reports success, by position or by "@#0", yet the table stays unchanged.
  EXPECT_TRUE(doc.DeleteNode("@1"));
  EXPECT_TRUE(doc.DeleteNode("@#0"));
  EXPECT_EQ(dumpTable(doc), before);
}

TEST(XmlEdit, DeletingAnEarlierTopLevelElementLeavesTheRootAlone) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Load("<a/><r><b/></r>"));
  // Deleting the earlier top-level a by its id drops record 1 and leaves root 3 with its child.
  ASSERT_TRUE(doc.DeleteNode("@#1"));
  EXPECT_EQ(dumpTable(doc), "2:b^3; 3:r [2]; root=3");
}

TEST(XmlEdit, CreateRootRefusesBadNamesAndKeepsTheDocument) {
  XmlDocument doc = fixture();
  const std::string before = dumpTable(doc);
  // Names that are empty or start with a blank, '@' or '<' are refused without touching the
  // current tree.
  for (const char* bad : {"", " r", "@r", "<r", "\tr", "\rr", "\nr"}) EXPECT_FALSE(doc.CreateRoot(bad)) << bad;
  EXPECT_EQ(dumpTable(doc), before);
  ASSERT_TRUE(doc.DeleteNode("r/a"));
  // Done after a delete so that freed ids exist; CreateRoot discards the tree and them, starting
  // over at id 1.
  ASSERT_TRUE(doc.CreateRoot("manifest"));
  EXPECT_EQ(dumpTable(doc), "1:manifest; root=1");
  EXPECT_TRUE(doc.FreeIds().empty());
  EXPECT_TRUE(doc.AddChild("@1", "entry", ""));
  EXPECT_TRUE(doc.AddAttribute("@1/@1", "Ver", "2.0"));
  // Empty elements are written as an opening and a closing tag, never self-closing.
  EXPECT_EQ(doc.ToText(), kDecl + "<manifest><entry Ver=\"2.0\"></entry></manifest>");
}

TEST(XmlEdit, EditsOnAnEmptyDocumentDoNothing) {
  XmlDocument doc;
  // On an empty document no path resolves, and ToText writes nothing, not even the declaration.
  EXPECT_FALSE(doc.AddChild("@1", "a", ""));
  EXPECT_FALSE(doc.SetText("@#0", "a"));
  EXPECT_EQ(doc.ToText(), "");
}

TEST(XmlDocumentValue, CopiesAreDeep) {
  XmlDocument a = fixture();
  // Edits to the copy must not reach the original; the assignment below is checked the same way in
  // the other direction.
  XmlDocument b = a;
  ASSERT_TRUE(b.SetText("r/b", "changed"));
  ASSERT_TRUE(b.AddChild("r", "new", ""));
  Text t;
  EXPECT_TRUE(a.GetText("r/b", t));
  EXPECT_EQ(t, "bee");
  EXPECT_EQ(a.ChildCount("r"), 4);
  a = b;
  EXPECT_EQ(dumpTable(a), dumpTable(b));
  ASSERT_TRUE(a.DeleteNode("r/new"));
  EXPECT_EQ(b.ChildCount("r"), 5);
}

TEST(XmlWriter, WritesTextBeforeChildrenWithoutEscaping) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Load("<r a=\"1\" b=\"x &amp; y\"><x>t&amp;</x><y/><z>1 &gt; 0</z></r>"));
  ASSERT_TRUE(doc.SetText("r", "hi"));
  // Entities stay as loaded and are written back unescaped; the text set on r is written before
  // its children.
  EXPECT_EQ(doc.ToText(), kDecl + "<r a=\"1\" b=\"x &amp; y\">hi<x>t&amp;</x><y></y><z>1 &gt; 0</z></r>");
  EXPECT_EQ(doc.ToBytes(), doc.ToText());
}

TEST(XmlWriter, TextWithLessThanGoesIntoCdataAndComesBack) {
  XmlDocument doc;
  ASSERT_TRUE(doc.CreateRoot("r"));
  // A text containing '<' cannot be written bare, so it goes inside a CDATA section with its
  // blanks and '&' intact, and it loads back unchanged.
  ASSERT_TRUE(doc.AddChild("r", "a", " 1 < 2 & 3 "));
  const Text written = doc.ToText();
  EXPECT_EQ(written, kDecl + "<r><a><![CDATA[ 1 < 2 & 3 ]]></a></r>");
  XmlDocument back;
  ASSERT_TRUE(back.Load(written));
  Text t;
  EXPECT_TRUE(back.GetText("r/a", t));
  EXPECT_EQ(t, " 1 < 2 & 3 ");
}

// What the writer cannot express: these come back broken, as documented.
TEST(XmlWriter, KnownLossyCases) {
  XmlDocument doc;
  ASSERT_TRUE(doc.CreateRoot("r"));
  ASSERT_TRUE(doc.AddChild("r", "a", "1 > 0"));
  XmlDocument back;
  // A '>' in a text is written without a CDATA section, and the loader refuses a '>' inside text.
  EXPECT_FALSE(back.Load(doc.ToText()));  // ">" in a text is written bare

  ASSERT_TRUE(doc.SetText("r/a", ""));
  // The value is written between double quotes with its own quote unescaped, and the loader drops
  // quotes inside a value.
  ASSERT_TRUE(doc.AddAttribute("r", "q", "say\"so"));
  ASSERT_TRUE(back.Load(doc.ToText()));
  Text v;
  EXPECT_TRUE(back.GetAttribute("r", "q", v));
  EXPECT_EQ(v, "sayso");  // a quote in a value is lost

  ASSERT_TRUE(doc.SetAttribute("r", "q", "say\" so"));
  EXPECT_FALSE(back.Load(doc.ToText()));  // and a space after it breaks the tag

  ASSERT_TRUE(doc.SetAttribute("r", "q", "a = b"));
  ASSERT_TRUE(back.Load(doc.ToText()));
  EXPECT_TRUE(back.GetAttribute("r", "q", v));
  EXPECT_EQ(v, "a=b");  // blanks next to "=" go, even inside quotes
}

// With the root renamed to empty, ToText writes nothing at all, the same as for a default
// document.
TEST(XmlWriter, EmptyRootNameWritesNothing) {
  XmlDocument doc = fixture();
  ASSERT_TRUE(doc.SetName("@1", ""));
  EXPECT_EQ(doc.ToText(), "");
  EXPECT_EQ(XmlDocument().ToText(), "");
}

TEST(XmlWriter, SaveToFileReplacesTheContent) {
  const auto dir = std::filesystem::temp_directory_path() / "nimbo_xml_save_test";
  std::error_code ec;
  // Starts from a fresh directory so the entry count below sees only what SaveToFile leaves.
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  const auto file = dir / "gengxin.xml";
  { std::ofstream(file, std::ios::binary) << "old content that is longer than the new one........................"; }
  XmlDocument doc;
  ASSERT_TRUE(doc.CreateRoot("r"));
  ASSERT_TRUE(doc.AddChild("r", "a", "\xD0\xC2"));
  ASSERT_TRUE(doc.SaveToFile(file));
  std::stringstream read;
  {
    std::ifstream in(file, std::ios::binary);
    read << in.rdbuf();
  }
  // The file holds exactly ToText, and the directory holds one entry, so no other file is left
  // beside it.
  EXPECT_EQ(read.str(), doc.ToText());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  // Saving where the parent directory does not exist returns false.
  EXPECT_FALSE(doc.SaveToFile(dir / "missing" / "gengxin.xml"));
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace nimbo

// Loading: how each kind of input becomes numbered element records, or is refused.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/xml_test_util.h"
#include "xml/xml_document.h"

namespace nimbo {
namespace {

using test::dumpTable;

// GBK bytes of 新浪 (UTF-8 E6 96 B0 E6 B5 AA).
const std::string kXinlangGbk = "\xD0\xC2\xC0\xCB";
// Rows check both forms: a load that converts must yield kXinlangGbk, while one that does not
// keeps these six bytes untouched, so the table shows which path ran.
const std::string kXinlangUtf8 = "\xE6\x96\xB0\xE6\xB5\xAA";

// One case of the parameterised load test; convert and quoteAware go straight through as Load's
// second and third arguments, ok is Load's expected return and table the expected dump.
struct LoadRow {
  const char* what;
  std::string input;
  // The rows show it turns on UTF-8 conversion where the declaration alone does not: no
  // declaration, "utf8", single quotes, or a standalone attribute after the encoding.
  bool convert;
  // When set, a '<' inside a double-quoted attribute value no longer ends the tag; without it the
  // same input is refused.
  bool quoteAware;
  // Every row with false here also expects "root=0", so a refused load leaves no records behind,
  // not even the root made before it.
  bool ok;
  std::string table;  // dumpTable after the load; "root=0" for an empty document
};

class XmlLoad : public ::testing::TestWithParam<LoadRow> {};

TEST_P(XmlLoad, GivesTheRecordTable) {
  const LoadRow& row = GetParam();
  XmlDocument doc;
  doc.CreateRoot("previous");  // nothing of an earlier document may survive a load
  EXPECT_EQ(doc.Load(row.input, row.convert, row.quoteAware), row.ok) << row.what;
  // In the dump each record reads id:name, then ^ and the parent id when it has one, the quoted
  // text when it is not empty, the attributes, and the child ids in brackets, ending with
  // root=<id>.
  EXPECT_EQ(dumpTable(doc), row.table) << row.what;
  // A load numbers its records from 1 with no gaps, so nothing freed before it may stay queued for
  // reuse.
  EXPECT_TRUE(doc.FreeIds().empty());
}

// With this declaration a load converts from UTF-8 to GBK even without the convert flag.
const std::string kUtf8Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// A gb2312 declaration keeps the bytes as they are, even when the convert flag is set.
const std::string kGbDecl = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";

// Ids are given in post-order, as each element closes: in <r><a><b/></a><c/></r>, b closes first
// and gets 1, then a gets 2, c 3 and r last 4, so in a loaded document a parent's id is higher
// than its children's.
INSTANTIATE_TEST_SUITE_P(
    Rows, XmlLoad,
    ::testing::Values(
        // Structure and ids
        LoadRow{"post-order ids", "<r><a><b/></a><c/></r>", false, false, true, "1:b^2; 2:a^4 [1]; 3:c^4; 4:r [2,3]; root=4"},
        LoadRow{"empty input", "", false, false, true, "root=0"},
        LoadRow{"declaration only", kGbDecl, false, false, true, "root=0"},
        LoadRow{"blank only", " \r\n\t", false, false, true, "root=0"},
        LoadRow{"two top-level elements: the second is the root", "<a/><b/>", false, false, true, "1:a; 2:b; root=2"},
        LoadRow{"open elements at the end are dropped", "<r><a/><b>x", false, false, true, "1:a; root=1"},
        LoadRow{"open elements after the root leave no record", "<r/><a><b>", false, false, true, "1:r; root=1"},
        LoadRow{"self-closing child", "<r><a x=\"1\"/></r>", false, false, true, "1:a^2 x=\"1\"; 2:r [1]; root=2"},
        LoadRow{"closing tag with blanks", "<r></ r\t>", false, false, true, "1:r; root=1"},
        LoadRow{"empty element name", "<><a/></ >", false, false, true, "1:a^2; 2: [1]; root=2"},
        LoadRow{"leading space: the first token is the name, the next one stands for it", "< r a=\"1\"/>", false, false,
                true, "1: a=\"1\"; root=1"},
        // Texts
        LoadRow{"white space between children makes an empty text", "<r>\n  <a>1</a>\n  <b>2</b>\n</r>", false,
                false, true, "1:a^3 '1'; 2:b^3 '2'; 3:r [1,2]; root=3"},
        LoadRow{"text keeps its surrounding blanks", "<r> x </r>", false, false, true, "1:r ' x '; root=1"},
        LoadRow{"text before the first child is the element's text", "<r>t<a/></r>", false, false, true,
                "1:a^2; 2:r 't' [1]; root=2"},
        LoadRow{"entities stay as written", "<r a=\"&amp;\">&lt;&#x41;</r>", false, false, true,
                "1:r '&lt;&#x41;' a=\"&amp;\"; root=1"},
        LoadRow{"text after a self-closing child is ignored", "<r><a/>tail</r>", false, false, true,
                "1:a^2; 2:r [1]; root=2"},
        LoadRow{"comment skipped with the text after it", "<r><a/><!-- c -->lost<b/></r>", false, false, true,
                "1:a^3; 2:b^3; 3:r [1,2]; root=3"},
        LoadRow{"processing instruction and doctype skipped", "<!DOCTYPE r><r><?pi x?><a/></r>", false, false, true,
                "1:a^2; 2:r [1]; root=2"},
        // CDATA
        LoadRow{"CDATA holding <", "<r><![CDATA[1 < 2]]></r>", false, false, true, "1:r '1 < 2'; root=1"},
        LoadRow{"CDATA wins over the text around it", "<r>pre<![CDATA[x]]>post</r>", false, false, true,
                "1:r 'x'; root=1"},
        LoadRow{"the first of two sections is the text", "<r><![CDATA[a]]><![CDATA[b]]></r>", false, false, true,
                "1:r 'a'; root=1"},
        LoadRow{"CDATA holding tags and a section opener", "<r><a><![CDATA[<b>]]></a><c><![CDATA[<![CDATA[]]></c></r>",
                false, false, true, "1:a^3 '<b>'; 2:c^3 '<![CDATA['; 3:r [1,2]; root=3"},
        LoadRow{"empty CDATA", "<r><![CDATA[]]></r>", false, false, true, "1:r; root=1"},
        LoadRow{"CDATA without its end is refused", "<r><a/><![CDATA[cut off", false, false, false, "root=0"},
        // Attributes
        LoadRow{"blanks around = are dropped", "<r a = \"1\" b\t=\t\"2\" c\r\n=\r\n\"3\"/>", false, false, true,
                "1:r a=\"1\" b=\"2\" c=\"3\"; root=1"},
        LoadRow{"mixed blanks around = are dropped too", "<r a \t= \n\"1\"/>", false, false, true,
                "1:r a=\"1\"; root=1"},
        LoadRow{"duplicates stay, in order", "<r x=\"1\" y=\"2\" x=\"3\"/>", false, false, true,
                "1:r x=\"1\" y=\"2\" x=\"3\"; root=1"},
        LoadRow{"single quotes are ordinary bytes", "<r a='x'/>", false, false, true, "1:r a=\"'x'\"; root=1"},
        LoadRow{"quotes inside a value vanish", "<r a=\"a\"b\"/>", false, false, true, "1:r a=\"ab\"; root=1"},
        LoadRow{"spaces inside quotes stay, = splits once", "<r a=\"x y=z\"  b=\"\"/>", false, false, true,
                "1:r a=\"x y=z\" b=\"\"; root=1"},
        LoadRow{"bare value", "<r a=1 b=/>", false, false, true, "1:r a=\"1\" b=\"\"; root=1"},
        LoadRow{"attribute without = is refused", "<r a/>", false, false, false, "root=0"},
        LoadRow{"attribute without = on an opening tag", "<r checked></r>", false, false, false, "root=0"},
        // Splitting
        LoadRow{"< inside a quoted value without quote-aware split", "<r a=\"x<y\">t</r>", false, false, false,
                "root=0"},
        LoadRow{"< inside a quoted value with quote-aware split", "<r a=\"x<y\">t</r>", false, true, true,
                "1:r 't' a=\"x<y\"; root=1"},
        // Failures
        LoadRow{"stray closing tag", "</a>", false, false, false, "root=0"},
        LoadRow{"closing and self-closing at once", "<r></r/></r>", false, false, false, "root=0"},
        LoadRow{"mismatched closing tag", "<r><a></b></r>", false, false, false, "root=0"},
        LoadRow{"names are case-sensitive", "<r></R>", false, false, false, "root=0"},
        LoadRow{"a name holding / is never closed", "<a/b>x</a/b>", false, false, false, "root=0"},
        LoadRow{"a name holding a tab is never closed", "<a\tb></a\tb>", false, false, false, "root=0"},
        LoadRow{"a closing tag with more than the name", "<r></r x>", false, false, false, "root=0"},
        LoadRow{"mixed content", "<r><a></a>tail</r>", false, false, false, "root=0"},
        LoadRow{"> inside a text", "<r>a>b</r>", false, false, false, "root=0"},
        LoadRow{"piece without >", "<r>x</r", false, false, false, "root=0"},
        LoadRow{"text before the first tag", "junk<r/>", false, false, false, "root=0"},
        LoadRow{"byte-order mark without conversion", "\xEF\xBB\xBF<r/>", false, false, false, "root=0"},
        // Encodings
        LoadRow{"UTF-8 declared: converted to GBK", kUtf8Decl + "<u><n>" + kXinlangUtf8 + "</n></u>", false, false,
                true, "1:n^2 '" + kXinlangGbk + "'; 2:u [1]; root=2"},
        LoadRow{"gb2312 declared: never converted", kGbDecl + "<u><n>" + kXinlangGbk + "</n></u>", true, false, true,
                "1:n^2 '" + kXinlangGbk + "'; 2:u [1]; root=2"},
        LoadRow{"declaration in capitals", "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?><n>" + kXinlangUtf8 + "</n>",
                false, false, true, "1:n '" + kXinlangGbk + "'; root=1"},
        LoadRow{"full-width spaces around the name", "<?xml encoding=\"\xE3\x80\x80utf-8 \"?><n>" + kXinlangUtf8 + "</n>",
                false, false, true, "1:n '" + kXinlangGbk + "'; root=1"},
        LoadRow{"standalone after the encoding, no flag", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><n>" + kXinlangUtf8 + "</n>",
                false, false, true, "1:n '" + kXinlangUtf8 + "'; root=1"},
        LoadRow{"standalone after the encoding, flag", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><n>" + kXinlangUtf8 + "</n>",
                true, false, true, "1:n '" + kXinlangGbk + "'; root=1"},
        LoadRow{"single-quoted encoding needs the flag", "<?xml version='1.0' encoding='utf-8'?><n>" + kXinlangUtf8 + "</n>",
                false, false, true, "1:n '" + kXinlangUtf8 + "'; root=1"},
        LoadRow{"utf8 without hyphen needs the flag", "<?xml encoding=\"utf8\"?><n>" + kXinlangUtf8 + "</n>", true,
                false, true, "1:n '" + kXinlangGbk + "'; root=1"},
        LoadRow{"no declaration, no flag", "<n>" + kXinlangUtf8 + "</n>", false, false, true,
                "1:n '" + kXinlangUtf8 + "'; root=1"},
        LoadRow{"no declaration, flag", "<n>" + kXinlangUtf8 + "</n>", true, false, true,
                "1:n '" + kXinlangGbk + "'; root=1"},
        LoadRow{"CDATA of a converted document is GBK too",
                kUtf8Decl + "<n><![CDATA[" + kXinlangUtf8 + "<]]></n>", false, false, true,
                "1:n '" + kXinlangGbk + "<'; root=1"}));

// CDATA sections are lifted into CdataTable in document order and referred to by the marker, a
// comma, their 1-based number and a dot; the input already holds @AAAAA,1. so the marker must be
// picked not to clash with such text.
TEST(XmlLoadCdata, KeepsTheSectionsAndAMarkerThatIsNotInTheInput) {
  const std::string input = "<r><a>@AAAAA,1.</a><b><![CDATA[one]]></b><c><![CDATA[two]]></c></r>";
  XmlDocument doc;
  ASSERT_TRUE(doc.Load(input));
  ASSERT_EQ(doc.CdataTable().size(), 2u);
  EXPECT_EQ(doc.CdataTable()[0], "one");
  EXPECT_EQ(doc.CdataTable()[1], "two");
  const std::string& marker = doc.CdataMarker();
  ASSERT_EQ(marker.size(), 6u);
  EXPECT_EQ(marker[0], '@');
  for (char c : marker.substr(1)) EXPECT_TRUE(c >= 'A' && c <= 'Z');
  // Searched against the whole input, so plain text that merely looks like a reference, as in <a>,
  // is never taken for one.
  EXPECT_EQ(input.find(marker), std::string::npos);
  Text t;
  // Plain text shaped like a reference comes back verbatim, while r/c gives the section's content,
  // not a reference.
  EXPECT_TRUE(doc.GetText("r/a", t));
  EXPECT_EQ(t, "@AAAAA,1.");
  EXPECT_TRUE(doc.GetText("r/c", t));
  EXPECT_EQ(t, "two");
}

TEST(XmlLoadCdata, TenThousandsOfSectionsKeepTheirPlaces) {
  // From the ten-thousandth section on, "<marker>,<n>." is longer than an empty section, so the
  // text around the sections grows back instead of shrinking.
  constexpr int kSections = 12000;
  std::string input = "<r>";
  // Sections 1000, 2000 and so on up to 12000 hold "<n>", so a lookup that lands on the wrong
  // section shows the wrong number; all the others are empty.
  for (int i = 1; i <= kSections; ++i)
    input += i % 1000 == 0 ? "<c><![CDATA[<" + std::to_string(i) + ">]]></c>" : "<c><![CDATA[]]></c>";
  // The attribute value holding a CDATA opener counts as section 12001 and d's text as section
  // 12002, both after the 12000 in the children.
  input += "<d a=\"<![CDATA[v]]>\"><![CDATA[last]]></d></r>";
  XmlDocument doc;
  ASSERT_TRUE(doc.Load(input));
  ASSERT_EQ(doc.ChildCount("r"), kSections + 1);
  // Every section is counted, including the one inside the attribute value.
  ASSERT_EQ(doc.CdataTable().size(), static_cast<size_t>(kSections + 2));
  Text t;
  // The samples straddle 9999 and 10000: with a six-byte marker, "<marker>,9999." is 12 bytes, as
  // long as an empty "<![CDATA[]]>", while "<marker>,10000." is 13.
  for (int i : {1, 999, 1000, 9999, 10000, 11000, 11999, 12000}) {
    // "@i" names the i-th child by its 1-based position.
    const std::string path = "r/@" + std::to_string(i);
    ASSERT_TRUE(doc.GetText(path, t)) << path;
    EXPECT_EQ(t, i % 1000 == 0 ? "<" + std::to_string(i) + ">" : "") << path;
  }
  EXPECT_TRUE(doc.GetText("r/d", t));
  EXPECT_EQ(t, "last");
  // An attribute keeps the stand-in its section left behind.
  EXPECT_TRUE(doc.GetAttribute("r/d", "a", t));
  // The attribute is not resolved back: its value is the marker, a comma, 12001 and a dot.
  EXPECT_EQ(t, doc.CdataMarker() + "," + std::to_string(kSections + 1) + ".");
}

// The input ends inside b: a closes as 1 and c as 2, while b and r never close, so no ids are kept
// for them and c, the last element closed, becomes the root.
TEST(XmlLoad, AnElementAddedAfterALoadThatLeftElementsOpenGetsTheNextId) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Load("<r><a/><b><c/>x"));
  EXPECT_EQ(dumpTable(doc), "1:a; 2:c; root=2");
  // "@1" is the root c; the new child takes 3, one past the highest record, even though four
  // elements were opened.
  ASSERT_TRUE(doc.AddChild("@1", "n", "t"));
  EXPECT_EQ(dumpTable(doc), "1:a; 2:c [3]; 3:n^2 't'; root=2");
  Text t;
  EXPECT_TRUE(doc.GetText("@#3", t));
  EXPECT_EQ(t, "t");
}

// A second load empties the section table rather than appending to it.
TEST(XmlLoadCdata, ALaterLoadForgetsTheEarlierTable) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Load("<r><![CDATA[x]]></r>"));
  ASSERT_TRUE(doc.Load("<r>y</r>"));
  EXPECT_TRUE(doc.CdataTable().empty());
}

TEST(XmlLoadEncoding, ByteOrderMarkOfAConvertedDocumentIsSkipped) {
  // A UTF-8 answer that starts with a byte-order mark: once converted the mark is a lone "?"
  // before the declaration, which is skipped like the declaration itself.
  XmlDocument doc;
  // The row "byte-order mark without conversion" is refused; here the UTF-8 declaration makes the
  // load convert, and the mark no longer blocks it.
  ASSERT_TRUE(doc.Load("\xEF\xBB\xBF" + kUtf8Decl + "<n>" + kXinlangUtf8 + "</n>"));
  Text t;
  EXPECT_TRUE(doc.GetText("n", t));
  EXPECT_EQ(t, kXinlangGbk);
}

// Post-order ids make the innermost a number 1 and the outermost number 1000000, so the root id
// equals the depth.
TEST(XmlLoadScale, AMillionNestedElementsLoadAndWriteBack) {
  constexpr int kDepth = 1000000;
  std::string input;
  // Each level adds seven bytes, "<a>" and "</a>", and the 64 spare bytes cover the declaration
  // and the text.
  input.reserve(kDepth * 7 + 64);
  // This is the same declaration the writer emits, so with no conversion the written text can
  // equal the input byte for byte.
  input += "<?xml version=\"1.0\" encoding=\"gb2312\"?>";
  for (int i = 0; i < kDepth; ++i) input += "<a>";
  input += "x";
  for (int i = 0; i < kDepth; ++i) input += "</a>";
  XmlDocument doc;
  ASSERT_TRUE(doc.Load(input));
  EXPECT_EQ(doc.RootId(), kDepth);
  XmlNode innermost;
  ASSERT_TRUE(doc.GetNode(1, innermost));
  EXPECT_EQ(innermost.text, "x");
  EXPECT_EQ(innermost.parent, 2);
  EXPECT_EQ(doc.ToText(), input);

  XmlDocument copy = doc;  // copies and destruction must not recurse either
  // "@1/@1" is the root's only child, id 999999; deleting it frees that id first and then each
  // level down to 1, which puts 999999 ids in the free list.
  EXPECT_TRUE(copy.DeleteNode("@1/@1"));
  EXPECT_EQ(copy.FreeIds().size(), static_cast<size_t>(kDepth - 1));
  EXPECT_EQ(copy.FreeIds().front(), kDepth - 1);
  EXPECT_EQ(copy.FreeIds().back(), 1);
  EXPECT_EQ(doc.ToText(), input);
}

TEST(XmlLoadScale, AHalfMillionSiblingsAndOneHugeTag) {
  std::string input = "<r>";
  for (int i = 0; i < 500000; ++i) input += "<c/>";
  // A name followed by two million spaces, and an attribute whose '=' has a million tabs before it
  // and a million spaces after it, show that long blank runs are read within one tag.
  input += "<big" + std::string(2000000, ' ') + "=\"v\" a" + std::string(1000000, '\t') + "=" +
           std::string(1000000, ' ') + "\"w\"/></r>";
  XmlDocument doc;
  ASSERT_TRUE(doc.Load(input));
  EXPECT_EQ(doc.ChildCount("r"), 500001);
  Text v;
  // The run of spaces before "=" joins "big" and its value: the name token is big="v".
  EXPECT_TRUE(doc.GetAttribute("r/big=\"v\"", "a", v));
  EXPECT_EQ(v, "w");
  // The big element, child 500001, keeps only the attribute a, since big="v" became part of its
  // name.
  EXPECT_EQ(doc.AttributeCount("@1/@500001"), 1);
}

}  // namespace
}  // namespace nimbo

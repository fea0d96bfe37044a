// Property: a document of plain names, texts and values survives ToText and Load unchanged in
// names, texts (blank ones come back empty), attributes and child order.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "xml/xml_document.h"

namespace nimbo {
namespace {

// GBK words: 中文 新浪 微博 (their trail bytes never collide with markup bytes).
const char* const kGbkWords[] = {"\xD6\xD0\xCE\xC4", "\xD0\xC2\xC0\xCB", "\xCE\xA2\xB2\xA9"};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string name() {
    std::string s(1, static_cast<char>('a' + pick(26)));
    const int extra = pick(6);
    for (int i = 0; i < extra; ++i) {
      const int k = pick(40);
      if (k < 26) s += static_cast<char>('a' + k);
      else if (k < 36) s += static_cast<char>('0' + k - 26);
      else if (k < 38) s += '_';
      else s += kGbkWords[pick(3)];
    }
    return s;
  }

  // Texts may hold "<" (written as CDATA), "&", blanks and Chinese; never ">" or '"', which the
  // writer cannot express.
  std::string text() {
    static const char* const pieces[] = {"a", "b", "z", "0", " ", "  ", "<", "&", "&amp;", "\t", "\r\n", "=", "/",
                                         "@", "!", "?"};
    std::string s;
    const int n = pick(8);
    for (int i = 0; i < n; ++i) s += pick(5) == 0 ? kGbkWords[pick(3)] : pieces[pick(16)];
    return s;
  }

  // Values may hold blanks, "=", "&" and Chinese, never '"', "<" or a blank next to "=".
  std::string value() {
    static const char* const pieces[] = {"x", "1", " ", "x=y", "&", "/", ">", "'", "?"};
    std::string s;
    const int n = pick(6);
    for (int i = 0; i < n; ++i) s += pick(6) == 0 ? kGbkWords[pick(3)] : pieces[pick(9)];
    return s;
  }

 private:
  std::mt19937 rng_;
};

bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Compares the subtrees at `pa` in a and `pb` in b, recursing on paths "@n".
void expectSameTree(const XmlDocument& a, const std::string& pa, const XmlDocument& b, const std::string& pb,
                    const std::string& written) {
  Text ta, tb;
  ASSERT_TRUE(a.GetText(pa, ta)) << pa;
  ASSERT_TRUE(b.GetText(pb, tb)) << pb << "\n" << written;
  EXPECT_EQ(isBlank(ta) ? "" : ta, tb) << pb << "\n" << written;
  std::vector<Text> ca, cb, aa, ab;
  ASSERT_TRUE(a.GetChildNames(pa, ca));
  ASSERT_TRUE(b.GetChildNames(pb, cb));
  EXPECT_EQ(ca, cb) << pb << "\n" << written;
  ASSERT_TRUE(a.GetAttributeNames(pa, aa));
  ASSERT_TRUE(b.GetAttributeNames(pb, ab));
  ASSERT_EQ(aa, ab) << pb << "\n" << written;
  for (size_t i = 0; i < ca.size() && i < cb.size(); ++i) {
    const std::string suffix = "/@" + std::to_string(i + 1);
    expectSameTree(a, pa + suffix, b, pb + suffix, written);
  }
}

TEST(XmlRoundTrip, GeneratedDocumentsComeBackUnchanged) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    Generator gen(seed);
    XmlDocument doc;
    ASSERT_TRUE(doc.CreateRoot(gen.name()));
    std::vector<std::string> paths{"@1"};
    const int elements = gen.pick(40);
    for (int i = 0; i < elements; ++i) {
      const std::string parent = paths[static_cast<size_t>(gen.pick(static_cast<int>(paths.size())))];
      ASSERT_TRUE(doc.AddChild(parent, gen.name(), gen.text()));
      paths.push_back(parent + "/@" + std::to_string(doc.ChildCount(parent)));
      if (gen.pick(3) == 0) {
        ASSERT_TRUE(doc.DeleteNode(paths.back()));
        paths.pop_back();
      }
    }
    for (const std::string& p : paths) {
      const int attrs = gen.pick(3);
      for (int i = 0; i < attrs; ++i) ASSERT_TRUE(doc.AddAttribute(p, gen.name(), gen.value()));
    }
    ASSERT_TRUE(doc.SetText("@1", gen.text()));

    const Text written = doc.ToText();
    XmlDocument back;
    ASSERT_TRUE(back.Load(written)) << "seed " << seed << "\n" << written;
    expectSameTree(doc, "@1", back, "@1", written);
    for (const std::string& p : paths) {
      std::vector<Text> names;
      ASSERT_TRUE(doc.GetAttributeNames(p, names));
      for (size_t i = 0; i < names.size(); ++i) {
        // The first attribute of each name is what GetAttribute reaches.
        Text va, vb;
        ASSERT_TRUE(doc.GetAttribute(p, names[i], va));
        ASSERT_TRUE(back.GetAttribute(p, names[i], vb)) << p;
        EXPECT_EQ(va, vb) << "seed " << seed << " " << p << "\n" << written;
      }
    }
    // Once blank texts are gone, writing and loading is a fixed point.
    XmlDocument again;
    ASSERT_TRUE(again.Load(back.ToText()));
    EXPECT_EQ(again.ToText(), back.ToText()) << "seed " << seed;
  }
}

}  // namespace
}  // namespace nimbo

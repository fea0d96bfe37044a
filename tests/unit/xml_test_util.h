// Compact views of an XmlDocument's record table for table-driven expectations.
#pragma once

#include <string>

#include "xml/xml_document.h"

namespace nimbo::test {

// Every live record in id order, then the root: `1:b^2 'text' a="v" [3,4]; ...; root=4`.
// "^p" is the parent (omitted when 0); the text is shown only when non-empty.
inline std::string dumpTable(const XmlDocument& doc) {
  std::string out;
  for (XmlNodeId id = 1; id <= doc.NodeTableSize(); ++id) {
    XmlNode n;
    if (!doc.GetNode(id, n)) continue;
    out += std::to_string(id) + ":" + n.name;
    if (n.parent != 0) out += "^" + std::to_string(n.parent);
    if (!n.text.empty()) out += " '" + n.text + "'";
    for (const auto& a : n.attributes) out += " " + a.name + "=\"" + a.value + "\"";
    if (!n.children.empty()) {
      out += " [";
      for (size_t i = 0; i < n.children.size(); ++i) out += (i ? "," : "") + std::to_string(n.children[i]);
      out += "]";
    }
    out += "; ";
  }
  out += "root=" + std::to_string(doc.RootId());
  return out;
}

}  // namespace nimbo::test

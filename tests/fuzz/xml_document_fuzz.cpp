// Fuzz target: any bytes through Load, the writer and a second load; also the path resolver.
// The first byte picks the load flags so both encodings and both split modes are reached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xml/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool convert = data[0] & 1;
  const bool quoteAware = data[0] & 2;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  nimbo::XmlDocument doc;
  if (!doc.Load(bytes, convert, quoteAware)) {
    if (doc.RootId() != 0 || doc.NodeTableSize() != 0) __builtin_trap();  // a failed load leaves it empty
    return 0;
  }
  if (doc.RootId() != doc.NodeTableSize()) __builtin_trap();  // the root is the last element stored

  // The bytes double as a path, to reach the resolver with hostile segments.
  nimbo::Text text;
  const std::string_view path = bytes.substr(0, 64);
  doc.GetText(path, text);
  doc.ChildCount(path);

  const nimbo::Text written = doc.ToText();
  nimbo::XmlDocument again;
  again.Load(written, convert, quoteAware);
  again.ToText();

  nimbo::XmlDocument copy = doc;
  copy.DeleteNode("@1/@1");
  copy.AddChild("@1", "n", "<t>");
  copy.ToText();
  return 0;
}

// What a product server (or anyone in the line) puts in "gengxin.xml" goes through these readers
// before the signature has proved anything: the entry element, its fields, the canonical text and
// the version. No input may crash, hang or leak, a canonical text is only ever made of the
// entry's own printable fields, and versions keep their order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/manifest.h"
#include "updater/updater.h"

using namespace nimbo::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view manifest(reinterpret_cast<const char*>(data), size);
  const ManifestEntry entry = readEntry(manifest);
  serverVersionDiffers(manifest, manifest);
  isMainProgramName(entry.name);
  parseSize(entry.size);
  parseSha256(entry.sha256);
  parseSignature(entry.signature);
  if (const auto text = canonicalEntryText(entry)) {
    if (text->size() != std::string_view(kEntryFormatTag).size() + 1 + 5 + entry.name.size() + 9 +
                            entry.version.size() + 6 + entry.size.size() + 8 + entry.sha256.size() + 1)
      std::abort();
    for (char c : *text)
      if (c != '\n' && (c < 0x21 || c > 0x7E)) std::abort();
  }
  // The raw bytes as a version, and as two versions split anywhere: parsing is total and the
  // order is antisymmetric.
  parseVersion(manifest);
  const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
  const auto a = parseVersion(manifest.substr(0, cut));
  const auto b = parseVersion(manifest.substr(cut));
  if (a && b && (*a < *b) == (*b < *a) && *a != *b) std::abort();
  return 0;
}

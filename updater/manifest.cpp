/*
 * Reads the update entry out of a manifest and turns its attribute texts into checked values: the
 * name test, size, SHA-256 digest, signature bytes, version parts and the canonical text a
 * signature covers. readEntry returns raw texts only. Each parse function accepts just its strict
 * form and returns nothing otherwise, so callers must validate every field before using it.
 */
#include "updater/manifest.h"

#include <algorithm>

#include "platform/base64.h"

namespace nimbo::updater {
namespace {

Text attribute(const XmlDocument& doc, std::string_view name) {
  Text value;
  // The result of GetAttribute is ignored; value starts out empty.
  doc.GetAttribute("@1/@1", name, value);
  return value;
}

bool printableAscii(std::string_view value) {
  // Only bytes 0x21 to 0x7E pass. Spaces, control bytes such as LF, and every byte from 0x80 up
  // are refused whether char is signed or not, and empty text is refused too.
  return !value.empty() &&
         std::all_of(value.begin(), value.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

ManifestEntry readEntry(const XmlDocument& manifest) {
  return ManifestEntry{attribute(manifest, "Ver"), attribute(manifest, "Name"), attribute(manifest, "Size"),
                       attribute(manifest, "Sha256"), attribute(manifest, "Sig")};
}

ManifestEntry readEntry(std::string_view manifestBytes) {
  XmlDocument doc;
  doc.Load(manifestBytes);
  return readEntry(doc);
}

bool isMainProgramName(std::string_view name) {
  constexpr std::string_view kName = kMainProgram;
  // Comparing lengths first keeps the loop from reading past kName.
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // Only the incoming name is folded, so kName must be written in lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return true;
}

std::optional<std::uint64_t> parseSize(std::string_view size) {
  // Capping the input at 18 digits means the largest value, 999,999,999,999,999,999, stays below
  // 2^63, so the loop cannot overflow. Leading zeros are accepted.
  if (size.empty() || size.size() > 18) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : size) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

std::optional<Sha256> parseSha256(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    // Upper-case hex is refused; for example, 'A' gives -1.
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  Sha256 digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = nibble(hex[2 * i]);
    const int low = nibble(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Byte i comes from characters 2i and 2i+1, high nibble first, so "3f" gives 3*16+15 = 63.
    digest[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return digest;
}

std::optional<Signature> parseSignature(std::string_view text) {
  const std::optional<std::string> bytes = base64::decode(text);
  // The length check makes the copy below fill sig exactly.
  if (!bytes || bytes->size() != 64) return std::nullopt;
  Signature sig{};
  std::copy(bytes->begin(), bytes->end(), sig.begin());
  return sig;
}

std::optional<std::string> canonicalEntryText(const ManifestEntry& entry) {
  const std::pair<const char*, const Text*> fields[] = {
      {"name", &entry.name}, {"version", &entry.version}, {"size", &entry.size}, {"sha256", &entry.sha256}};
  std::string text = std::string(kEntryFormatTag) + "\n";
  for (const auto& [key, value] : fields) {
    if (!printableAscii(*value)) return std::nullopt;
    text += std::string(key) + "=" + *value + "\n";
  }
  return text;
}

std::optional<Version> parseVersion(std::string_view text) {
  Version version{};
  std::size_t part = 0;
  std::size_t digits = 0;
  for (char c : text) {
    if (c == '.') {
      // An empty part, as in "2..1" or ".2", or a fifth part returns nothing. ++part moves on to
      // the next slot.
      if (digits == 0 || ++part == version.size()) return std::nullopt;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      // Nine digits keep each part at most 999,999,999, which fits in uint32. For example, "2.10"
      // gives {2,10,0,0}.
      if (++digits > 9) return std::nullopt;
      version[part] = version[part] * 10 + static_cast<std::uint32_t>(c - '0');
    } else {
      return std::nullopt;
    }
  }
  // This catches both empty text and a trailing dot, as in "2.".
  if (digits == 0) return std::nullopt;
  return version;
}

}  // namespace nimbo::updater

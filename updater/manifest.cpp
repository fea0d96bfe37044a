#include "updater/manifest.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/base64.h"

namespace nimbo::updater {
namespace {

Text attribute(const XmlDocument& doc, std::string_view name) {
  Text value;
  doc.GetAttribute("@1/@1", name, value);
  return value;
}

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

ManifestEntry readEntry(const XmlDocument& manifest) {
  return ManifestEntry{attribute(manifest, "Ver"), attribute(manifest, "Name"), attribute(manifest, "Size"),
                       attribute(manifest, "Sig")};
}

ManifestEntry readEntry(std::string_view manifestBytes) {
  XmlDocument doc;
  doc.Load(manifestBytes);
  return readEntry(doc);
}

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  if (name == "." || name == "..") return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  // Windows drops trailing dots and blanks, which would make two names one.
  if (name.back() == '.' || name.back() == ' ') return false;
  // Reserved device names stay devices whatever extension follows them.
  const std::string stem = upperAscii(name.substr(0, name.find('.')));
  static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                         "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                         "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$"};
  std::string trimmed = stem;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  for (const char* device : kDevices)
    if (trimmed == device) return false;
  return true;
}

std::optional<std::uint64_t> parseSize(std::string_view size) {
  if (size.empty() || size.size() > 18) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : size) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

std::optional<Signature> parseSignature(std::string_view text) {
  const std::optional<std::string> bytes = base64::decode(text);
  if (!bytes || bytes->size() != 64) return std::nullopt;
  Signature sig{};
  std::copy(bytes->begin(), bytes->end(), sig.begin());
  return sig;
}

}  // namespace nimbo::updater

// The update manifest "gengxin.xml": what the server publishes and what the program folder has.
//
// Only the entry element counts, the first child of the root ("@1/@1"). Besides the version
// "Ver" and the file "Name" it carries the file's size and an ECDSA P-256 signature over the
// file's SHA-256 ("Size", "Sig": base64 of the raw 64-byte r||s), without which nothing is
// installed. Pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "xml/xml_document.h"

namespace nimbo::updater {

inline constexpr char kManifestName[] = "gengxin.xml";
inline constexpr char kMainProgram[] = "tarn.exe";

struct ManifestEntry {
  Text version;    // "Ver"; empty when the attribute, the element or the document is missing
  Text name;       // "Name"
  Text size;       // "Size", decimal bytes
  Text signature;  // "Sig"
};

ManifestEntry readEntry(const XmlDocument& manifest);
// The entry of a manifest given as bytes (empty bytes give an empty entry).
ManifestEntry readEntry(std::string_view manifestBytes);

// A file name that stays in the program folder: no separator, drive, "..", device name or
// characters Windows refuses in names.
bool isPlainFileName(std::string_view name);

// "Size" as a number; nothing when it is not a plain decimal that fits 63 bits.
std::optional<std::uint64_t> parseSize(std::string_view size);

using Signature = std::array<unsigned char, 64>;
// "Sig" decoded; nothing unless it is standard base64 of exactly 64 bytes.
std::optional<Signature> parseSignature(std::string_view base64);

}  // namespace nimbo::updater

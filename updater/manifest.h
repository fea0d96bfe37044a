// The update manifest "gengxin.xml": what the server publishes and what the program folder has.
//
// Only the entry element counts, the first child of the root ("@1/@1"). It carries the version
// "Ver", the file "Name", the file's size "Size" (decimal bytes) and SHA-256 "Sha256" (64
// lowercase hex digits), and "Sig": base64 of the raw 64-byte r||s ECDSA P-256 signature over the
// entry's canonical text (canonicalEntryText). The signature binds all four together, so a
// server can neither rename a signed program onto another file, nor replay an older signed
// version under a newer label, nor serve other bytes. Pure functions; any thread.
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
// The first line of the signed text: a signature made over any other form (the older one over
// the file's hash alone, say) can never verify as this one.
inline constexpr char kEntryFormatTag[] = "nimbo-update-entry-v2";

struct ManifestEntry {
  Text version;    // "Ver"; empty when the attribute, the element or the document is missing
  Text name;       // "Name"
  Text size;       // "Size", decimal bytes
  Text sha256;     // "Sha256", lowercase hex
  Text signature;  // "Sig"
};

ManifestEntry readEntry(const XmlDocument& manifest);
// The entry of a manifest given as bytes (empty bytes give an empty entry).
ManifestEntry readEntry(std::string_view manifestBytes);

// The only file an update may replace is the main program: "Name" equals "tarn.exe" up to ASCII
// case. Anything else (user.ini, a DLL the program would load, a path) is refused.
bool isMainProgramName(std::string_view name);

// "Size" as a number; nothing when it is not a plain decimal that fits 63 bits.
std::optional<std::uint64_t> parseSize(std::string_view size);

using Sha256 = std::array<unsigned char, 32>;
// "Sha256" decoded; nothing unless it is exactly 64 lowercase hex digits.
std::optional<Sha256> parseSha256(std::string_view hex);

using Signature = std::array<unsigned char, 64>;
// "Sig" decoded; nothing unless it is standard base64 of exactly 64 bytes.
std::optional<Signature> parseSignature(std::string_view base64);

// The text the publisher signs: the format tag, then name, version, size and sha256 as
// "key=value" lines in that order, each ending in LF. Nothing when a field is empty or holds a
// byte outside printable ASCII (a line break in a value could forge a line of its own).
std::optional<std::string> canonicalEntryText(const ManifestEntry& entry);

// A program version: dotted decimal numbers, compared part by part as numbers; missing parts
// count as 0 ("2" == "2.0.0.0" < "2.0.1" < "10.0").
using Version = std::array<std::uint32_t, 4>;
// One to four parts of 1 to 9 digits each, separated by single dots; nothing else parses.
std::optional<Version> parseVersion(std::string_view text);

}  // namespace nimbo::updater

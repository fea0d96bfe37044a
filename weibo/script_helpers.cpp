/*
 * Computes the script helpers natively. GBK input is widened to UTF-16 through the code-page seam
 * wherever the script worked per unit (hash input, decoding), or turned into UTF-8 for
 * percent-encoding, and results are narrowed back to GBK. sortParams and signBaseString together
 * produce the OAuth signature: sorted, encoded parameters first, then an HMAC-SHA1 over the
 * finished base string.
 */
#include "weibo/script_helpers.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base64.h"
#include "platform/codepage.h"
#include "platform/gbk_text.h"
#include "platform/hash.h"

namespace nimbo::weibo {
namespace {

// The script functions saw each GBK byte pair as one UTF-16 character and kept its low 8 bits.
Bytes oneBytePerUnit(std::string_view text) {
  // Example: "中" is the single unit U+4E2D and yields the byte 0x2D; ASCII bytes pass unchanged.
  const std::u16string units = codepage::gbkToUtf16(text);
  Bytes bytes(units.size(), '\0');
  std::transform(units.begin(), units.end(), bytes.begin(),
                 [](char16_t unit) { return static_cast<char>(unit & 0xFF); });
  return bytes;
}

// The engine's results came back as C strings in code page 936: cut at the first zero unit,
// and whatever GBK cannot hold becomes "?" in the seam.
Text narrowResult(std::u16string_view units) {
  return codepage::utf16ToGbk(units.substr(0, units.find(u'\0')));
}

Text hexLower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  Text out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}


std::optional<unsigned> hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return std::nullopt;
}

// The byte of the escape "%XX" at `at`, if there is one.
std::optional<unsigned> escapedByte(std::u16string_view s, std::size_t at) {
  // Three units are needed from `at`, so a "%4" at the very end is refused.
  if (at + 2 >= s.size() || s[at] != u'%') return std::nullopt;
  const auto high = hexValue(s[at + 1]);
  const auto low = hexValue(s[at + 2]);
  if (!high || !low) return std::nullopt;
  // Example: "%4e" gives 4 << 4 | 14 = 0x4E.
  return *high << 4 | *low;
}

void appendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // Example: U+1F600 leaves 0xF600, giving the pair D83D DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// decodeURIComponent after "+" was turned into "%20"; nullopt where it would raise URIError.
std::optional<std::u16string> decodeComponent(std::u16string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (std::size_t k = 0; k < in.size();) {
    // "+" is tested before escapes, so "%2B" still decodes to a literal "+".
    if (in[k] == u'+') {
      out += u' ';
      ++k;
      continue;
    }
    if (in[k] != u'%') {
      out += in[k++];
      continue;
    }
    const auto lead = escapedByte(in, k);
    if (!lead) return std::nullopt;
    k += 3;
    // An ASCII escape is taken directly; "%00" yields a zero unit, which narrowResult later cuts
    // at.
    if (*lead < 0x80) {
      out += static_cast<char16_t>(*lead);
      continue;
    }
    int length;
    char32_t cp;
    if ((*lead & 0xE0) == 0xC0) {
      length = 2, cp = *lead & 0x1F;
    } else if ((*lead & 0xF0) == 0xE0) {
      length = 3, cp = *lead & 0x0F;
    } else if ((*lead & 0xF8) == 0xF0) {
      length = 4, cp = *lead & 0x07;
    } else {
      return std::nullopt;  // a continuation byte or 0xF8..0xFF cannot start a character
    }
    // Every continuation byte must itself be a "%XX" escape; a plain character after a lead byte
    // fails the whole decode.
    for (int i = 1; i < length; ++i, k += 3) {
      const auto next = escapedByte(in, k);
      if (!next || (*next & 0xC0) != 0x80) return std::nullopt;
      cp = cp << 6 | (*next & 0x3F);
    }
    // Indexed by sequence length. Example: "%E4%B8%AD" builds 0x4E2D, which passes, while "%C0%80"
    // builds 0, below 0x80, and is refused as overlong.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
    appendCodePoint(out, cp);
  }
  return out;
}

}  // namespace

Text urlEncode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Bytes are taken from the UTF-8 form, so "中" becomes "%E4%B8%AD".
  const std::string utf8 = codepage::gbkToUtf8(text);
  Text out;
  out.reserve(utf8.size() * 3);
  for (unsigned char c : utf8) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0xF];
    }
  }
  return out;
}

Text urlDecode(std::string_view text) {
  const auto decoded = decodeComponent(codepage::gbkToUtf16(text));
  // Any refused escape makes the whole result empty, not only the bad part.
  return decoded ? narrowResult(*decoded) : Text();
}

Text unixTime(std::chrono::system_clock::time_point now) {
  // Date.getTime() counts whole milliseconds; Math.round(x) is floor(x + 0.5).
  const std::int64_t ms = std::chrono::floor<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::int64_t shifted = ms + 500;
  // Division truncates toward zero, so one is subtracted for a negative remainder to round down.
  // Example: 12499 ms gives 12999, so "12"; -600 ms gives -100, so "-1".
  const std::int64_t seconds = shifted / 1000 - (shifted % 1000 < 0 ? 1 : 0);
  return std::to_string(seconds);
}

Text unixTime() { return unixTime(std::chrono::system_clock::now()); }

Text md5Text(std::string_view text, int form) {
  // The form is checked before hashing, so an unknown form gives "Error" even when the digest
  // would fail.
  if (form != kMd5Hex && form != kMd5Base64 && form != kMd5String) return "Error";
  const Bytes digest = hash::md5(oneBytePerUnit(text));
  if (digest.size() != hash::kMd5Size) return {};
  switch (form) {
    case kMd5Hex:
      return hexLower(digest);
    case kMd5Base64:
      return base64::encode(digest, false);
    default: {
      // Each digest byte becomes one unit from 0 to 255 before narrowing, matching what the script
      // engine handed back.
      std::u16string units(digest.size(), u'\0');
      std::transform(digest.begin(), digest.end(), units.begin(),
                     [](char b) { return static_cast<char16_t>(static_cast<unsigned char>(b)); });
      return narrowResult(units);
    }
  }
}

Text sortParams(Text& list) {
  std::vector<std::string_view> pieces;
  const std::string_view all = list;
  // An empty list still yields one empty piece, so the result is empty text.
  for (std::size_t start = 0;;) {
    const std::size_t comma = gbk::find(all, ",", start);
    pieces.push_back(all.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // string_view compares through char_traits<char>, which orders bytes as unsigned values.
  std::sort(pieces.begin(), pieces.end());
  Text sorted;
  Text encoded;
  sorted.reserve(list.size());
  encoded.reserve(list.size() + 2 * pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) {
      sorted += ',';
      encoded += "%26";
    }
    sorted += pieces[i];
    encoded += pieces[i];
  }
  // The pieces point into `list`, so it is replaced only after both outputs are built.
  list = std::move(sorted);
  return encoded;
}

Text signBaseString(std::string_view base, std::string_view key) {
  const Bytes mac = hash::hmacSha1(oneBytePerUnit(key), oneBytePerUnit(base));
  if (mac.size() != hash::kSha1Size) return {};
  // The 28 Base64 characters may include "+", "/" and "="; urlEncode turns these into %2B, %2F and
  // %3D.
  return urlEncode(base64::encode(mac, true));
}

}  // namespace nimbo::weibo

// The Weibo client's helper functions: percent-encoding, MD5, HMAC-SHA1 signatures, time stamps
// and parameter sorting.
//
// The service and the signer were built around small JavaScript routines run by the Windows
// script control; these functions compute the same results natively, byte for byte, including
// where those routines depart from the textbook algorithm:
//  - MD5 and HMAC input takes one byte per UTF-16 unit of the text (its low 8 bits), so for
//    Chinese text the digest is neither that of the UTF-8 nor that of the GBK bytes;
//  - the Base64 form of md5Text has no "=" padding;
//  - the time stamp is rounded to the nearest second, not truncated.
// Every text in and out is GBK (code page 936), converted through the code-page seam.
//
// Threads: the functions keep no state and may be called from any thread.
// Failure: nothing throws except std::bad_alloc. urlDecode gives empty text for input the script
// engine would have refused; md5Text gives "Error" for an unknown form; a hashing provider that
// cannot be opened gives empty text from md5Text and signBaseString.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/text.h"

namespace nimbo::weibo {

// Percent-encoding of the text's UTF-8 form as OAuth 1.0a prescribes: ASCII letters, digits and
// "-", "_", ".", "~" stay; every other byte becomes "%" and two upper-case hex digits (a blank
// "%20", a plus sign "%2B").
Text urlEncode(std::string_view text);

// "+" reads as a blank, then every %XX escape is decoded; escaped bytes must form whole UTF-8
// characters. Characters GBK cannot hold come back as "?" (one per UTF-16 unit), and a decoded
// zero ends the text, as texts carry no zero byte. A "%" without
// two hex digits after it, or escapes that are not valid UTF-8 (stray continuation byte,
// truncated sequence, overlong form, surrogate, beyond U+10FFFF), make the whole result empty.
Text urlDecode(std::string_view text);

// Seconds since 1970-01-01 00:00 UTC as decimal digits, taken from the millisecond count and
// rounded to the nearest second, a half second upwards: 12.499 s gives "12", 12.500 s "13".
Text unixTime(std::chrono::system_clock::time_point now);
Text unixTime();

// md5Text's forms.
inline constexpr int kMd5Hex = 0;     // 32 lower-case hex digits
inline constexpr int kMd5Base64 = 1;  // 22 Base64 characters, no "=" padding
inline constexpr int kMd5String = 2;  // the 16 digest bytes as characters, see below

// MD5 of the text taken one byte per UTF-16 unit, in the given form; "Error" for any other form.
// kMd5String: the script engine gave 16 characters with codes 0..255 and the host narrowed them
// to GBK, so each code reads as the GBK form of that Unicode character: 0x00..0x7F as itself, the
// few Latin-1 characters GBK has (such as U+00B0 or U+00E1) as their two GBK bytes and every
// other code as "?". A digest byte 0 ends the text there, as texts carry no zero byte.
Text md5Text(std::string_view text, int form);

// Sorts the comma-separated pieces by byte order and stores the joined list back into `list`;
// returns the same list with every "," written "%26". The pieces are expected in base-string form
// (name%3Dvalue, already encoded), where byte order is the order OAuth 1.0a prescribes and the
// service checks. Empty pieces (a leading, trailing or doubled ",") sort first.
Text sortParams(Text& list);

// The oauth_signature value: HMAC-SHA1 with `key` as key and `base` as message (both one byte per
// UTF-16 unit), in Base64 with "=" padding (28 characters), then passed through urlEncode.
Text signBaseString(std::string_view base, std::string_view key);

}  // namespace nimbo::weibo

// Fast passes over a document's bytes for the loader (internal to xml/).
#pragma once

#include <cstddef>
#include <string_view>

namespace nimbo {

struct XmlCensus {
  // Every element starts at a "<" that is not followed by "/", or is the piece before the first
  // "<": no document holds more elements than this.
  std::size_t elementsAtMost = 0;
  // Every attribute holds a "=".
  std::size_t attributesAtMost = 0;
};

// A quick count taken before parsing, so that the record tables can be sized once.
XmlCensus countTags(std::string_view bytes);

struct PieceBounds {
  std::size_t end;     // position of the next "<", or the end of the bytes
  std::size_t lastGt;  // position of the last ">" before `end`, or `end` when there is none
};

// The bounds of the piece that starts at `from` in `bytes`, in one pass over its bytes.
PieceBounds scanPiece(std::string_view bytes, std::size_t from);

}  // namespace nimbo

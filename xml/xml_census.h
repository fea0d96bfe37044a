// A quick count over a document's bytes, taken before parsing so that the record tables can be
// sized once (internal to xml/).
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

XmlCensus countTags(std::string_view bytes);

}  // namespace nimbo

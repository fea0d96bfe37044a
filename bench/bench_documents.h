// Documents the XML benchmark feeds to both parsers, made from a fixed seed so that every run
// (and every machine) measures the same bytes.
//
// Everything here is UTF-8 with an encoding="UTF-8" declaration, because that is what the
// service answers and so what our document converts to GBK on every load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nimbo::bench {

// A timeline answer: root "statuses" holding `statuses` "status" elements.
struct Timeline {
  std::string xml;
  int statuses = 0;
  // The status texts (not those of retweeted statuses), counted in both encodings so that each
  // parser's reading can be checked against what was written.
  std::size_t textUtf8Bytes = 0;
  std::size_t textGbkBytes = 0;
};

// About `targetBytes` long: statuses are added until the size is reached.
Timeline makeTimeline(std::size_t targetBytes, std::uint32_t seed);

// A shape meant to expose work that grows faster than the input.
struct Shape {
  const char* name;
  // The root's element children, so that both parsers can be checked to have read the same tree.
  std::string (*make)(std::size_t targetBytes, int& rootChildren);
  // The key under which the benchmark reports its ratio at 16 MB, or null when it reports none.
  const char* figure = nullptr;
};

const std::vector<Shape>& pathologicalShapes();

}  // namespace nimbo::bench

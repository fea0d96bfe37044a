// Speed of our XML document against pugixml, measured in the same process so that the ratios
// hold on any machine. It prints figures only; it fails (non-zero exit) when a parser refuses a
// document or the two parsers read different texts, because then the figures mean nothing.
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench/bench_documents.h"
#include "platform/codepage.h"
#include "xml/xml_document.h"

namespace nimbo::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMegabyte = 1e6;
constexpr std::uint32_t kSeed = 20110614;
constexpr double kLoadGoal = 3.0;
constexpr double kGrowthGoal = 1.3;
// Small documents are timed more often: one slow run (a page fault storm, a busy neighbour) is
// a larger share of a short one.
constexpr int kSmallRepetitions = 20;
constexpr int kLargeRepetitions = 5;
constexpr int kShapeSmallRepetitions = 5;
constexpr int kShapeLargeRepetitions = 3;

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

double megabytes(const std::string& bytes) { return static_cast<double>(bytes.size()) / kMegabyte; }

// Every timed load starts from the same allocator state: what the previous load freed goes back
// to the system first. Otherwise one parser's frees decide whether the next one reuses warm pages
// or faults in fresh ones, and the ratio measures the heap's history instead of the parsers; this
// way each pays for the memory it touches, as a program loading one answer does.
void returnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Best (smallest) time of each phase over the repetitions; the phases' bests may come from
// different repetitions, the total's is the best whole run.
struct Best {
  double load = std::numeric_limits<double>::infinity();
  double read = std::numeric_limits<double>::infinity();
  double total = std::numeric_limits<double>::infinity();

  void add(double loadSeconds, double readSeconds) {
    load = std::min(load, loadSeconds);
    read = std::min(read, readSeconds);
    total = std::min(total, loadSeconds + readSeconds);
  }
};

struct Reading {
  bool loaded = false;
  int statuses = 0;
  std::size_t textBytes = 0;
};

// The documents are made before the clock starts and destroyed after it stops: freeing a large
// tree is not part of loading it, and each parser would pay it at a different moment otherwise.
Reading timeOurs(const std::string& xml, const std::vector<std::string>& paths, Best& best) {
  auto doc = std::make_unique<XmlDocument>();
  Reading r;
  Text text;
  returnFreeMemory();
  const Clock::time_point t0 = Clock::now();
  r.loaded = doc->Load(xml);
  const Clock::time_point t1 = Clock::now();
  r.statuses = doc->ChildCount("statuses");
  const std::size_t n = std::min(paths.size(), static_cast<std::size_t>(std::max(r.statuses, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    doc->GetText(paths[i], text);
    r.textBytes += text.size();
  }
  const Clock::time_point t2 = Clock::now();
  best.add(seconds(t0, t1), seconds(t1, t2));
  return r;
}

Reading timePugi(const std::string& xml, Best& best) {
  auto doc = std::make_unique<pugi::xml_document>();
  Reading r;
  std::string text;
  returnFreeMemory();
  const Clock::time_point t0 = Clock::now();
  r.loaded = static_cast<bool>(doc->load_buffer(xml.data(), xml.size()));
  const Clock::time_point t1 = Clock::now();
  for (pugi::xml_node status : doc->child("statuses").children("status")) {
    // child_value gives the first PCDATA or CDATA child: the text either way it was written.
    text.assign(status.child("text").child_value());
    r.textBytes += text.size();
    ++r.statuses;
  }
  const Clock::time_point t2 = Clock::now();
  best.add(seconds(t0, t1), seconds(t1, t2));
  return r;
}

// Outside the timing: every status text of ours must equal pugixml's converted to GBK.
bool sameTexts(const std::string& xml, const std::vector<std::string>& paths) {
  XmlDocument ours;
  pugi::xml_document theirs;
  if (!ours.Load(xml) || !theirs.load_buffer(xml.data(), xml.size())) return false;
  std::string oursAll, theirsAll;
  Text text;
  for (const std::string& path : paths) {
    if (!ours.GetText(path, text)) return false;
    oursAll += text;
    oursAll += '\n';
  }
  for (pugi::xml_node status : theirs.child("statuses").children("status")) {
    theirsAll += status.child("text").child_value();
    theirsAll += '\n';
  }
  return oursAll == codepage::utf8ToGbk(theirsAll);
}

struct TimelineResult {
  double megabytes = 0;
  Best ours, pugi;
  double conversion = std::numeric_limits<double>::infinity();
  double oursPerMb() const { return ours.total / megabytes; }
  double oursLoadPerMb() const { return ours.load / megabytes; }
  double loadRatio() const { return ours.load / pugi.load; }
  double totalRatio() const { return ours.total / pugi.total; }
};

bool runTimeline(std::size_t targetBytes, int repetitions, TimelineResult& result) {
  const Timeline timeline = makeTimeline(targetBytes, kSeed);
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(timeline.statuses));
  for (int n = 1; n <= timeline.statuses; ++n) paths.push_back("statuses/@" + std::to_string(n) + "/text/");

  result.megabytes = megabytes(timeline.xml);
  Reading ours, pugi;
  for (int rep = 0; rep < repetitions; ++rep) {
    ours = timeOurs(timeline.xml, paths, result.ours);
    pugi = timePugi(timeline.xml, result.pugi);
    // What our load spends on the code-page seam alone, to tell it apart from the parsing.
    const Clock::time_point t0 = Clock::now();
    const std::string gbk = codepage::utf8ToGbk(timeline.xml);
    result.conversion = std::min(result.conversion, seconds(t0, Clock::now()));
    if (gbk.empty()) return false;
  }

  std::printf("%6.1f MB %8d | %8.1f %8.1f %7.1f %7.1f | %8.1f %8.1f %7.1f | %5.2fx %5.2fx | %7.2f\n", result.megabytes,
              timeline.statuses, result.ours.load * 1e3, result.ours.read * 1e3, result.conversion * 1e3,
              result.megabytes / result.ours.total, result.pugi.load * 1e3, result.pugi.read * 1e3,
              result.megabytes / result.pugi.total, result.loadRatio(), result.totalRatio(), result.oursPerMb() * 1e3);

  const bool same = ours.loaded && pugi.loaded && sameTexts(timeline.xml, paths);
  std::printf("           check: statuses ours %d, pugixml %d, written %d; text bytes ours %zu (GBK, written %zu), "
              "pugixml %zu (UTF-8, written %zu); texts %s\n",
              ours.statuses, pugi.statuses, timeline.statuses, ours.textBytes, timeline.textGbkBytes, pugi.textBytes,
              timeline.textUtf8Bytes, same ? "identical after UTF-8 -> GBK" : "DIFFER");
  if (!ours.loaded) std::printf("           our document refused the timeline\n");
  if (!pugi.loaded) std::printf("           pugixml refused the timeline\n");
  return ours.loaded && pugi.loaded && same && ours.statuses == timeline.statuses &&
         pugi.statuses == timeline.statuses && ours.textBytes == timeline.textGbkBytes &&
         pugi.textBytes == timeline.textUtf8Bytes;
}

struct ShapeTiming {
  double megabytes = 0;
  double ours = std::numeric_limits<double>::infinity();
  double pugi = std::numeric_limits<double>::infinity();
  bool loaded = true;
  bool sameChildren = true;
};

int pugiElementChildren(const pugi::xml_node& node) {
  int n = 0;
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element) ++n;
  return n;
}

ShapeTiming timeShape(const Shape& shape, std::size_t targetBytes, int repetitions) {
  int rootChildren = 0;
  const std::string xml = shape.make(targetBytes, rootChildren);
  ShapeTiming t;
  t.megabytes = megabytes(xml);
  for (int rep = 0; rep < repetitions; ++rep) {
    auto ours = std::make_unique<XmlDocument>();
    returnFreeMemory();
    const Clock::time_point t0 = Clock::now();
    const bool oursOk = ours->Load(xml);
    const Clock::time_point t1 = Clock::now();
    auto pugi = std::make_unique<pugi::xml_document>();
    returnFreeMemory();
    const Clock::time_point t2 = Clock::now();
    const bool pugiOk = static_cast<bool>(pugi->load_buffer(xml.data(), xml.size()));
    const Clock::time_point t3 = Clock::now();
    t.ours = std::min(t.ours, seconds(t0, t1));
    t.pugi = std::min(t.pugi, seconds(t2, t3));
    t.loaded = t.loaded && oursOk && pugiOk;
    if (!oursOk) std::printf("  our document refused \"%s\" at %.1f MB\n", shape.name, t.megabytes);
    if (!pugiOk) std::printf("  pugixml refused \"%s\" at %.1f MB\n", shape.name, t.megabytes);
    if (rep == 0 && oursOk && pugiOk)
      t.sameChildren = ours->ChildCount("@1") == rootChildren && pugiElementChildren(pugi->document_element()) == rootChildren;
  }
  return t;
}

// A best-of-N time of one small document runs from warm caches and a warm heap; a 50 MB one
// cannot. To tell growth of the work from that, the same 50 MB are also loaded as 50 different
// 1 MB documents in a row, each kept until the end as one large document is.
struct Batch {
  double ours = 0;
  double pugi = 0;
  double megabytes = 0;
};

Batch runBatch(int documents) {
  std::vector<std::string> xmls;
  Batch b;
  for (int i = 0; i < documents; ++i) {
    xmls.push_back(makeTimeline(1'000'000, kSeed + 1 + static_cast<std::uint32_t>(i)).xml);
    b.megabytes += megabytes(xmls.back());
  }
  std::vector<std::unique_ptr<XmlDocument>> ours;
  std::vector<std::unique_ptr<pugi::xml_document>> theirs;
  for (int i = 0; i < documents; ++i) {
    ours.push_back(std::make_unique<XmlDocument>());
    theirs.push_back(std::make_unique<pugi::xml_document>());
  }
  returnFreeMemory();
  const Clock::time_point t0 = Clock::now();
  for (int i = 0; i < documents; ++i) ours[i]->Load(xmls[i]);
  const Clock::time_point t1 = Clock::now();
  returnFreeMemory();
  const Clock::time_point t2 = Clock::now();
  for (int i = 0; i < documents; ++i) theirs[i]->load_buffer(xmls[i].data(), xmls[i].size());
  const Clock::time_point t3 = Clock::now();
  b.ours = seconds(t0, t1);
  b.pugi = seconds(t2, t3);
  return b;
}

// Lines for bench/run.sh's table: "FIGURE <key> <value>".
struct Figure {
  std::string key;
  double value;
};

bool runShapes(std::vector<Figure>& figures) {
  constexpr std::size_t kSmall = 1'000'000;
  constexpr std::size_t kLarge = 16'000'000;
  std::printf("\nPathological shapes: load only, best of %d at 1 MB and %d at 16 MB; growth = time per MB at 16 MB / at 1 MB.\n"
              "A shape whose root the two parsers read with different children is marked.\n",
              kShapeSmallRepetitions, kShapeLargeRepetitions);
  std::printf("%-22s | %9s %9s | %9s %9s | %9s %9s | %7s %7s | %7s\n", "shape", "ours 1MB", "ours 16MB", "pugi 1MB",
              "pugi 16MB", "ms/MB 1", "ms/MB 16", "growth", "pugi gr", "ratio16");
  bool ok = true;
  for (const Shape& shape : pathologicalShapes()) {
    const ShapeTiming small = timeShape(shape, kSmall, kShapeSmallRepetitions);
    const ShapeTiming large = timeShape(shape, kLarge, kShapeLargeRepetitions);
    const double oursSmallPerMb = small.ours / small.megabytes;
    const double oursLargePerMb = large.ours / large.megabytes;
    const double pugiGrowth = (large.pugi / large.megabytes) / (small.pugi / small.megabytes);
    std::printf("%-22s | %7.1fms %7.1fms | %7.1fms %7.1fms | %9.2f %9.2f | %6.2fx %6.2fx | %6.2fx%s\n", shape.name,
                small.ours * 1e3, large.ours * 1e3, small.pugi * 1e3, large.pugi * 1e3, oursSmallPerMb * 1e3,
                oursLargePerMb * 1e3, oursLargePerMb / oursSmallPerMb, pugiGrowth, large.ours / large.pugi,
                small.sameChildren && large.sameChildren ? "" : "  (root's children differ)");
    // A shape the two parsers read differently gives no figure worth reporting.
    ok = ok && small.loaded && large.loaded && small.sameChildren && large.sameChildren;
    if (shape.figure) figures.push_back(Figure{shape.figure, large.ours / large.pugi});
  }
  return ok;
}

int run() {
#if !defined(__OPTIMIZE__)
  std::printf("warning: built without optimisation; configure with -DCMAKE_BUILD_TYPE=Release for real figures\n");
#endif
  std::printf("Weibo timeline, UTF-8 with a declaration; 1 MB = 10^6 bytes; times in ms, best of the repetitions.\n"
              "ours = XmlDocument::Load (with its UTF-8 -> GBK conversion) + GetText(\"statuses/@N/text/\") for every status;\n"
              "conv = the UTF-8 -> GBK conversion alone; pugixml = load_buffer + child(\"text\").child_value() per status.\n"
              "ratios are ours / pugixml in time (load, then load + read).\n\n");
  std::printf("%9s %8s | %8s %8s %7s %7s | %8s %8s %7s | %6s %6s | %7s\n", "size", "statuses", "ours ld", "ours rd",
              "conv", "MB/s", "pugi ld", "pugi rd", "MB/s", "load", "total", "ms/MB");

  TimelineResult small, large;
  const bool timelinesOk = runTimeline(1'000'000, kSmallRepetitions, small) &&
                           runTimeline(50'000'000, kLargeRepetitions, large);
  if (!timelinesOk) {
    std::printf("\nThe timeline could not be measured: a parser refused it or the two read different texts.\n");
    return 1;
  }
  const double growth = large.oursPerMb() / small.oursPerMb();
  const double loadGrowth = large.oursLoadPerMb() / small.oursLoadPerMb();
  const double pugiLoadGrowth = (large.pugi.load / large.megabytes) / (small.pugi.load / small.megabytes);
  const double worstLoadRatio = std::max(small.loadRatio(), large.loadRatio());
  std::printf("\ngrowth of our time per MB, 50 MB / 1 MB: %.2fx (load alone %.2fx; pugixml's load %.2fx)\n", growth,
              loadGrowth, pugiLoadGrowth);
  const Batch batch = runBatch(50);
  const double batchGrowth = large.oursLoadPerMb() / (batch.ours / batch.megabytes);
  std::printf("50 different 1 MB timelines in a row (%.1f MB): ours %.1f ms (%.2f ms/MB), pugixml %.1f ms (%.2f ms/MB);\n"
              "  our load per MB at 50 MB / in this batch: %.2fx; pugixml's %.2fx\n",
              batch.megabytes, batch.ours * 1e3, batch.ours / batch.megabytes * 1e3, batch.pugi * 1e3,
              batch.pugi / batch.megabytes * 1e3, batchGrowth,
              (large.pugi.load / large.megabytes) / (batch.pugi / batch.megabytes));
  std::printf("goal: our load within %.0fx of pugixml's time: %.2fx at 1 MB, %.2fx at 50 MB -> %s\n", kLoadGoal,
              small.loadRatio(), large.loadRatio(), worstLoadRatio <= kLoadGoal ? "holds" : "does not hold");
  std::printf("goal: growth within %.1fx: %.2fx from a warm 1 MB document (pugixml %.2fx) -> %s; %.2fx from the batch -> %s\n",
              kGrowthGoal, growth, pugiLoadGrowth, growth <= kGrowthGoal ? "holds" : "does not hold", batchGrowth,
              batchGrowth <= kGrowthGoal ? "holds" : "does not hold");

  std::vector<Figure> figures{{"xml_1mb_ratio", small.totalRatio()}, {"xml_50mb_ratio", large.totalRatio()}};
  const bool shapesOk = runShapes(figures);
  if (!shapesOk) {
    std::printf("\nA shape could not be measured: a parser refused it or the two read different trees.\n");
    return 1;
  }
  std::printf("\n");
  for (const Figure& f : figures) std::printf("FIGURE %s %.2f\n", f.key.c_str(), f.value);
  return 0;
}

}  // namespace
}  // namespace nimbo::bench

int main() { return nimbo::bench::run(); }

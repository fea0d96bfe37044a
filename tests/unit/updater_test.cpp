// The updater's run against a scripted system: the signed entry, versions, bounded and resumed
// downloads, the verified swap with its way back, and the memory of failed installs.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "updater/http_answer.h"
#include "updater/manifest.h"
#include "updater/updater.h"

namespace nimbo::updater {
namespace {

const std::string kFolder = "http://127.0.0.1:8080/update/";
// FakeSystem::verifySignature accepts only a signature equal to a default Signature{}, and only
// for an entry text in signedTexts, so an entry passes only with this Sig and only when publish
// signed its canonical text.
const std::string kGoodSig = std::string(86, 'A') + "==";        // 64 zero bytes: the fake's valid signature
// Parses to a signature unequal to Signature{}, so verifySignature refuses it even when the
// entry's text is in signedTexts; this gives the "signature of another entry" row.
const std::string kOtherSig = "B" + std::string(85, 'A') + "==";  // first byte 0x04
// expectUntouched compares the installed program with these bytes, and the locked and rollback
// tests expect them to be started again.
const std::string kOldProgram = "old program";
// Every run must leave user.ini with exactly these bytes; expectUntouched and the install test
// check it.
const std::string kUserIni = "[config]\r\nuid=1\r\n";

// A stand-in digest: the file's bytes folded into 32.
Sha256 digestOf(const Bytes& b) {
  Sha256 d{};
  // Byte i is folded into slot i % 32 as slot*31 + byte, wrapping at 256. Bytes {1,2,3} give slots
  // 1,2,3, and a 33rd byte of 1 after a first byte of 1 turns slot 0 into 1*31+1 = 32.
  // openVerified and publish use this same fold, so the signed Sha256 and the checked digest agree
  // for the published file.
  for (std::size_t i = 0; i < b.size(); ++i) d[i % 32] = static_cast<unsigned char>(d[i % 32] * 31 + b[i]);
  return d;
}

std::string hexOf(const Sha256& d) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  // Two lowercase digits per byte, high half first: 0x9f becomes "9f". Lowercase matters because
  // parseSha256 refuses uppercase digits (see FieldForms).
  for (unsigned char c : d) hex += std::string{digits[c >> 4], digits[c & 15]};
  return hex;
}

// The defaults describe a signed 2.0 entry for tarn.exe. publish fills an empty size or sha from
// the published file. In EntriesRefusedBeforeTheDownload, "-" marks a field to be written blank.
struct EntryFields {
  EntryFields(std::string ver = "2.0", std::string name = "tarn.exe", std::string size = "", std::string sha = "",
            std::string sig = kGoodSig)
      : ver(std::move(ver)), name(std::move(name)), size(std::move(size)), sha(std::move(sha)), sig(std::move(sig)) {}
  std::string ver, name;
  std::string size;  // empty: the file's
  std::string sha;   // empty: the file's
  std::string sig;
};

std::string manifestXml(const ManifestEntry& e) {
  std::string m = "<?xml version=\"1.0\" encoding=\"gb2312\"?><update><file";
  // Ver is left out entirely when the version is empty, which is how the "server without Ver" case
  // gets a manifest with no Ver attribute.
  if (!e.version.empty()) m += " Ver=\"" + e.version + "\"";
  // The other four attributes are always written, even when empty; EntriesRefusedBeforeTheDownload
  // cuts the empty Sha256 out afterwards to make an entry of the old form.
  m += " Name=\"" + e.name + "\" Size=\"" + e.size + "\" Sha256=\"" + e.sha256 + "\" Sig=\"" + e.signature + "\"/></update>";
  return m;
}

// How one download attempt goes wrong, in the order the attempts are made; attempts beyond the
// script are served whole.
struct Fault {
  // Each kind is carried out in FakeSystem::download: the drops cut the body, Status serves an
  // error page, IgnoreRange answers 200 to a ranged request, LengthDelta and RangeTotal misstate
  // sizes, NoLength and Endless send no Content-Length, and Trickle advances the clock.
  enum Kind { None, DropAfter, SilentCloseAfter, NoAnswer, Status, IgnoreRange, LengthDelta, NoLength, RangeTotal,
              Trickle, Endless } kind = None;
  // Added with wrap-around, so std::uint64_t(-1000) makes Content-Length 1000 less than the body:
  // 1000000 + (2^64 - 1000) wraps to 999000.
  std::uint64_t bytes = 0;  // for the drops; the delta for LengthDelta and RangeTotal
  int status = 0;           // for Status
};

// An in-memory UpdaterSystem. server answers fetch and download, files is the program folder, and
// the vectors record every call so tests can check order and counts. Time moves only in pause and
// in the Trickle loop.
class FakeSystem : public UpdaterSystem {
 public:
  std::map<std::string, Bytes> server;  // url -> body
  std::map<std::string, Bytes> files;   // program folder
  // programVersion reads this map. Clearing it makes the installed version unreadable, which gives
  // the UnknownInstalled outcome when tarn.exe exists.
  std::map<std::string, std::string> versions = {{"tarn.exe", "1.0.0.0"}};
  std::set<std::string> signedTexts;  // what the publisher's key signed
  std::vector<Fault> faults;
  // renameFile fails when its source is listed, and replaceFile when either name is. Locking
  // "tarn.exe" therefore stops the swap from moving the old program aside.
  std::set<std::string> lockedNames;  // renames of these fail
  // waitForMainWindow reports failure only when the last started program's bytes equal this. Left
  // empty, it never matches, since a missing file is recorded as "<missing>".
  Bytes silentProgram;                // a program with these bytes never shows its bar
  // claimUpdater returns false while set, and the run must end as Busy before fetching anything.
  bool busy = false;
  // Negative never stops. A positive count goes down once per piece, and when it reaches 0 the
  // next piece sets stopRequestedFlag first. With 5, the sixth piece is handed over after the flag
  // is set.
  int stopAfterPieces = -1;

  // One entry per download call, holding the offset asked for. Its size is both the attempt count
  // and the index into faults.
  std::vector<std::uint64_t> offsets;
  std::vector<int> pauses;
  // fetched records the URLs of both fetch and download calls, in call order.
  std::vector<std::string> ended, started, fetched;
  // The file's bytes at the moment of each start, or "<missing>", so a test can tell whether the
  // new or the old program ran.
  std::vector<Bytes> startedBytes;
  std::vector<int> progress;
  std::vector<Message> messages;
  std::vector<std::string> verifiedTexts;
  bool shown = false;
  bool verifiedOpen = false;
  // Only pause and the Trickle loop advance this clock, so deadlines are reached exactly and never
  // by wall time.
  std::uint64_t now = 1000000;
  // The largest size the partial file reached during appends; it bounds what a hostile answer
  // managed to write.
  std::uint64_t mostOnDisk = 0;

  bool claimUpdater() override { return !busy; }
  std::uint64_t nowMs() override { return now; }

  Bytes fetch(const std::string& url) override {
    fetched.push_back(url);
    auto it = server.find(url);
    // An unknown URL gives an empty body, which the run reports as NoManifest.
    return it == server.end() ? Bytes() : it->second;
  }

  DownloadEnd download(const std::string& url, std::uint64_t offset, std::uint64_t timeoutMs,
                       const std::function<bool(const Answer&)>& onAnswer,
                       const std::function<bool(std::string_view)>& onPiece) override {
    // The fault is picked before offsets grows, so the first call takes faults[0]. Calls past the
    // end of the list use Fault{} and are served whole.
    const Fault fault = offsets.size() < faults.size() ? faults[offsets.size()] : Fault{};
    offsets.push_back(offset);
    fetched.push_back(url);
    // Returns before onAnswer is called, so nothing can be written for this attempt.
    if (fault.kind == Fault::NoAnswer || !server.count(url)) return DownloadEnd::NoAnswer;
    const Bytes& file = server[url];
    Answer a;
    std::string body = file;
    // A Status fault replaces the body with an error page under the given status, whatever offset
    // was asked for.
    if (fault.kind == Fault::Status) {
      a.status = fault.status;
      body = "<html>error page</html>";
    } else if (offset > 0 && fault.kind != Fault::IgnoreRange) {
      if (offset >= file.size()) {
        a.status = 416;
        a.contentRange = "bytes */" + std::to_string(file.size());
        body.clear();
      } else {
        a.status = 206;
        // RangeTotal misstates only the total. At offset 300000 with 5 it sends "bytes
        // 300000-999999/1000005" and the real remaining bytes.
        const std::uint64_t total = file.size() + (fault.kind == Fault::RangeTotal ? fault.bytes : 0);
        a.contentRange = "bytes " + std::to_string(offset) + "-" + std::to_string(file.size() - 1) + "/" +
                         std::to_string(total);
        body = file.substr(offset);
      }
    } else {
      a.status = 200;
    }
    // Endless adds 50,000,000 bytes of 'x' and, at the next line, sends no Content-Length, so only
    // the updater's own size bound can stop it.
    if (fault.kind == Fault::Endless) body += std::string(50 * 1000 * 1000, 'x');
    a.contentLength = std::to_string(body.size() + (fault.kind == Fault::LengthDelta ? fault.bytes : 0));
    if (fault.kind == Fault::NoLength || fault.kind == Fault::Endless) a.contentLength.reset();
    // A refused answer gets no pieces at all. This is the path for every wrong length, status or
    // range.
    if (!onAnswer(a)) return DownloadEnd::Refused;
    std::uint64_t limit = body.size();
    // DropAfter returns Broken after its bytes. SilentCloseAfter returns Complete after the same
    // cut, so a short body looks finished.
    if (fault.kind == Fault::DropAfter || fault.kind == Fault::SilentCloseAfter) limit = std::min(limit, fault.bytes);
    const std::uint64_t began = now;
    // Pieces are 10240 bytes: the 1,000,000-byte file comes as 97 full pieces and one of 6720.
    for (std::uint64_t at = 0; at < limit; at += 10240) {
      if (fault.kind == Fault::Trickle) now += 1000;  // 10 KB a second
      // With Trickle and a 30000 ms timeout, the 30th piece finds 30 * 1000 >= 30000 and returns
      // TimedOut, so 29 pieces (296960 bytes) are handed over.
      if (now - began >= timeoutMs) return DownloadEnd::TimedOut;
      if (stopAfterPieces == 0) stopRequestedFlag = true;
      if (stopAfterPieces > 0) --stopAfterPieces;
      // A false from onPiece, whether the updater stops or the write goes over the signed size,
      // ends the attempt as Broken.
      if (!onPiece(std::string_view(body).substr(at, std::min<std::uint64_t>(10240, limit - at))))
        return DownloadEnd::Broken;
    }
    return fault.kind == Fault::DropAfter ? DownloadEnd::Broken : DownloadEnd::Complete;
  }

  std::optional<Bytes> readFile(const std::string& name) override {
    auto it = files.find(name);
    return it == files.end() ? std::nullopt : std::optional<Bytes>(it->second);
  }
  std::optional<std::uint64_t> fileSize(const std::string& name) override {
    auto it = files.find(name);
    return it == files.end() ? std::nullopt : std::optional<std::uint64_t>(it->second.size());
  }
  bool openPartial(const std::string& name, bool truncate) override {
    partial_ = name;
    // Without truncate, an existing partial keeps its bytes so a resumed download appends after
    // them. partial_ remembers the name for appendPartial.
    if (truncate || !files.count(name)) files[name].clear();
    return true;
  }
  bool appendPartial(std::string_view bytes) override {
    files[partial_].append(bytes);
    mostOnDisk = std::max<std::uint64_t>(mostOnDisk, files[partial_].size());
    return true;
  }
  void closePartial() override { partial_.clear(); }
  bool removeFile(const std::string& name) override {
    files.erase(name);
    return true;
  }
  bool renameFile(const std::string& from, const std::string& to) override {
    // A rename never overwrites an existing name. replaceFile below does overwrite, which is the
    // difference the swap relies on.
    if (lockedNames.count(from) || !files.count(from) || files.count(to)) return false;
    files[to] = files[from];
    files.erase(from);
    return true;
  }
  bool replaceFile(const std::string& from, const std::string& to) override {
    if (lockedNames.count(from) || lockedNames.count(to) || !files.count(from)) return false;
    files[to] = files[from];
    files.erase(from);
    return true;
  }
  bool writeFile(const std::string& name, std::string_view bytes) override {
    files[name] = Bytes(bytes);
    return true;
  }
  std::optional<FileDigest> openVerified(const std::string& name) override {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    verified_ = name;
    verifiedOpen = true;
    // The size and digest come from digestOf over the whole file, for the updater to compare with
    // the signed Size and Sha256.
    return FileDigest{it->second.size(), digestOf(it->second)};
  }
  bool renameVerified(const std::string& to) override {
    if (!verifiedOpen) return false;
    // Works only while the file is open and follows the file to its new name, so a later
    // renameVerified moves the same bytes again.
    const bool ok = renameFile(verified_, to);
    if (ok) verified_ = to;
    return ok;
  }
  void closeVerified() override { verifiedOpen = false; }
  bool verifySignature(std::string_view message, const Signature& sig) override {
    // Every message is recorded, whatever the result, so a test can check how often and over what
    // text the signature was checked.
    verifiedTexts.emplace_back(message);
    return sig == Signature{} && signedTexts.count(std::string(message)) > 0;
  }
  std::optional<std::string> programVersion(const std::string& name) override {
    auto it = versions.find(name);
    return it == versions.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void endProgram(const std::string& name) override { ended.push_back(name); }
  bool startProgram(const std::string& name) override {
    started.push_back(name);
    // Starting records the file's current bytes and fails when the file is missing.
    startedBytes.push_back(files.count(name) ? files[name] : "<missing>");
    return files.count(name) > 0;
  }
  bool waitForMainWindow(int timeoutMs) override {
    // Records the timeout so tests can check the default of 30000 and the policy's
    // mainWindowWaitMs.
    waitedMs = timeoutMs;
    return startedBytes.back() != silentProgram;
  }
  void endStartedProgram() override { endedStarted = true; }
  void pause(int ms) override {
    pauses.push_back(ms);
    // Each pause advances the clock by its length, so pauses count against the download deadline.
    now += static_cast<std::uint64_t>(ms);
  }
  bool stopRequested() override { return stopRequestedFlag; }
  void showWindow() override { shown = true; }
  void setMessage(Message m) override { messages.push_back(m); }
  void setProgress(int p) override { progress.push_back(p); }

  // Stays set once set: every later stopRequested() call returns true.
  bool stopRequestedFlag = false;
  bool endedStarted = false;
  int waitedMs = -1;

 private:
  std::string partial_;
  std::string verified_;
};

Bytes programFile(std::size_t size) {
  Bytes b(size, '\0');
  // Deterministic, varied bytes: i=1 gives 7919>>3 = 989, stored as 989 mod 256 = 221.
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 7919) >> 3);
  return b;
}

// A published version 2.0 of 1,000,000 bytes, signed, and an installed 1.0 (version resource
// 1.0.0.0, local manifest 1.0) beside the user's settings.
struct Published {
  FakeSystem sys;
  Bytes file = programFile(1000000);
  explicit Published(const EntryFields& fields = {}, const std::string& localVer = "1.0") {
    publish(fields);
    sys.server[kFolder + "tarn.exe"] = file;
    sys.files["tarn.exe"] = kOldProgram;
    sys.files["user.ini"] = kUserIni;
    // An empty localVer writes no local gengxin.xml, for the first-install and no-local-manifest
    // cases.
    if (!localVer.empty()) sys.files["gengxin.xml"] = "<update><file Ver=\"" + localVer + "\" Name=\"tarn.exe\"/></update>";
  }
  // Puts a manifest on the server whose entry the publisher's key signed as given.
  ManifestEntry publish(const EntryFields& fields, bool signEntry = true) {
    // The defaults sign the real file: size "1000000" and the hex of digestOf(file).
    ManifestEntry e{fields.ver, fields.name, fields.size.empty() ? std::to_string(file.size()) : fields.size,
                    fields.sha.empty() ? hexOf(digestOf(file)) : fields.sha, fields.sig};
    // An entry with no canonical text is never signed. With signEntry false the text is erased, so
    // a later publish can revoke what an earlier one signed.
    if (const std::optional<std::string> text = canonicalEntryText(e); text && signEntry)
      sys.signedTexts.insert(*text);
    else if (text)
      sys.signedTexts.erase(*text);
    sys.server[kFolder + "gengxin.xml"] = manifestXml(e);
    return e;
  }
  Outcome run(const RetryPolicy& policy = {}) { return runUpdate(sys, kFolder, policy); }
  bool installedNew() const { return sys.files.at("tarn.exe") == file; }
  // Counts only download calls, so manifest fetches don't change it.
  std::size_t programRequests() const { return sys.offsets.size(); }
  // Nothing installed and nothing left over: the old program, the old record, the user's file.
  void expectUntouched(const std::string& what) const {
    EXPECT_TRUE(sys.files.at("tarn.exe") == kOldProgram) << what;
    EXPECT_TRUE(sys.files.at("user.ini") == kUserIni) << what;
    EXPECT_FALSE(sys.files.count(kPartialName)) << what;
    EXPECT_FALSE(sys.files.count(kOldProgramName)) << what;
    if (sys.files.count("gengxin.xml")) {
      // The local record may be missing, but when present it must still name 1.0.
      EXPECT_EQ(readEntry(sys.files.at("gengxin.xml")).version, "1.0") << what;
    }
  }
};

TEST(UpdateEntry, CanonicalTextIsTheTagAndFourLinesInAFixedOrder) {
  const ManifestEntry e{"2.0.1", "tarn.exe", "123456",
                        "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08", kGoodSig};
  EXPECT_EQ(canonicalEntryText(e),
            std::string("nimbo-update-entry-v2\nname=tarn.exe\nversion=2.0.1\nsize=123456\n"
                        "sha256=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n"));
  // A value that could forge a line, or no value at all, has no canonical text.
  for (const std::string& version : {std::string("2.0\nsize=1"), std::string("2.0 "), std::string(""),
                                     std::string("2.\x7f"), std::string("\xB0\xE6")}) {
    ManifestEntry bad = e;
    bad.version = version;
    EXPECT_FALSE(canonicalEntryText(bad)) << version;
  }
}

TEST(UpdateEntry, VersionsAreDottedNumbersComparedAsNumbers) {
  struct Row {
    const char* text;
    std::optional<Version> version;
  } rows[] = {
      {"2", Version{2, 0, 0, 0}},          {"2.0.1", Version{2, 0, 1, 0}},  {"1.0.0.0", Version{1, 0, 0, 0}},
      {"10.02", Version{10, 2, 0, 0}},     {"999999999", Version{999999999, 0, 0, 0}},
      {"", std::nullopt},                  {".", std::nullopt},             {"2.", std::nullopt},
      {".2", std::nullopt},                {"2..0", std::nullopt},          {"1.2.3.4.5", std::nullopt},
      {"2.0a", std::nullopt},              {"v2", std::nullopt},            {" 2", std::nullopt},
      {"-1", std::nullopt},                {"1000000000", std::nullopt},    {"2,0", std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(parseVersion(r.text), r.version) << r.text;
  // Parts compare as numbers, 9 < 10, not as text, where "1.9" would sort after "1.10".
  EXPECT_LT(*parseVersion("1.9"), *parseVersion("1.10"));
  EXPECT_LT(*parseVersion("2"), *parseVersion("2.0.0.1"));
  EXPECT_EQ(*parseVersion("2"), *parseVersion("2.0.0.0"));
  EXPECT_LT(*parseVersion("9.99"), *parseVersion("10"));
}

TEST(UpdateEntry, OnlyTheMainProgramMayBeNamed) {
  // Matching ignores case but is otherwise exact: a trailing dot or blank, any path, or a
  // non-ASCII letter is refused.
  for (const char* ok : {"tarn.exe", "TARN.EXE", "Tarn.Exe"}) EXPECT_TRUE(isMainProgramName(ok)) << ok;
  for (const char* bad : {"user.ini", "config.ini", "wininet.dll", "update.exe", "gengxin.xml", "tarn.exe.", "tarn.exe ",
                          "..\\tarn.exe", "sub/tarn.exe", "tarn.ex", "tarn.exe\n", "", "t\xC3\xA1rn.exe"})
    EXPECT_FALSE(isMainProgramName(bad)) << bad;
}

TEST(UpdateEntry, FieldForms) {
  EXPECT_EQ(parseSize("0"), 0u);
  EXPECT_EQ(parseSize("1000000"), 1000000u);
  // Only plain decimal digits are accepted, and values past 64 bits are refused rather than
  // wrapped.
  for (const char* bad : {"", "-1", "1e6", " 1", "0x10", "9999999999999999999"}) EXPECT_FALSE(parseSize(bad)) << bad;
  const std::string hex = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  ASSERT_TRUE(parseSha256(hex));
  EXPECT_EQ((*parseSha256(hex))[0], 0x9f);
  EXPECT_EQ((*parseSha256(hex))[31], 0x08);
  std::string upper = hex;
  // Changing one digit to uppercase is enough to be refused: only lowercase hex is accepted.
  upper[1] = 'F';
  for (const std::string& bad : {std::string(""), hex.substr(1), hex + "0", upper, std::string(64, 'g')})
    EXPECT_FALSE(parseSha256(bad)) << bad;
  ASSERT_TRUE(parseSignature(kGoodSig));
  EXPECT_EQ(*parseSignature(kGoodSig), Signature{});
  EXPECT_EQ((*parseSignature(kOtherSig))[0], 0x04);
  // Exactly 86 base64 characters and "==" are accepted. A final character whose leftover bits are
  // not zero ("B==") is refused, like a wrong length.
  for (const std::string& bad : {std::string(""), kGoodSig.substr(1), kGoodSig + "=", std::string(86, '*') + "==",
                                 std::string(85, 'A') + "B==", std::string(88, 'A')})
    EXPECT_FALSE(parseSignature(bad)) << bad;
}

TEST(HttpAnswer, ContentLengthAndContentRange) {
  EXPECT_EQ(parseContentLength("0"), 0u);
  // Blanks around the number are allowed, blanks inside it are not.
  EXPECT_EQ(parseContentLength(" 1000000 "), 1000000u);
  for (const char* bad : {"", " ", "-1", "1e6", "10 0", "0x10", "99999999999999999999", "1,2"})
    EXPECT_FALSE(parseContentLength(bad)) << bad;
  struct Row {
    const char* text;
    std::optional<ContentRange> range;
  } rows[] = {
      {"bytes 300000-999999/1000000", ContentRange{300000, 999999, 1000000}},
      {"BYTES  0-0/1", ContentRange{0, 0, 1}},
      {"bytes 5-9/10 ", ContentRange{5, 9, 10}},
      {"bytes */1000000", std::nullopt},
      {"bytes 0-9/*", std::nullopt},
      {"bytes 9-5/10", std::nullopt},
      {"bytes 0-10/10", std::nullopt},
      {"bytes=0-9/10", std::nullopt},
      {"bytes0-9/10", std::nullopt},
      {"items 0-9/10", std::nullopt},
      {"bytes 0-9/10x", std::nullopt},
      {"bytes -9/10", std::nullopt},
      {"bytes 0-99999999999999999999/100000000000000000000", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& r : rows) {
    const auto got = parseContentRange(r.text);
    ASSERT_EQ(got.has_value(), r.range.has_value()) << r.text;
    if (got) {
      EXPECT_EQ(got->first, r.range->first) << r.text;
      EXPECT_EQ(got->last, r.range->last) << r.text;
      EXPECT_EQ(got->total, r.range->total) << r.text;
    }
  }
}

TEST(Updater, InstallsEndsTheRunningProgramRecordsTheVersionAndStartsIt) {
  Published p;
  ASSERT_EQ(p.run(), Outcome::Installed);
  EXPECT_TRUE(p.installedNew());
  EXPECT_FALSE(p.sys.files.count(kPartialName));
  EXPECT_FALSE(p.sys.files.count(kOldProgramName));
  EXPECT_EQ(p.sys.ended, std::vector<std::string>{"tarn.exe"});
  // The one pause comes after ending the running program and before the swap. With no failed
  // attempts, no other pause appears.
  EXPECT_EQ(p.sys.pauses, std::vector<int>{3000});
  EXPECT_EQ(p.sys.messages, std::vector<Message>{Message::Restarting});
  EXPECT_EQ(p.sys.started, std::vector<std::string>{"tarn.exe"});
  EXPECT_EQ(p.sys.waitedMs, 30000);
  EXPECT_EQ(readEntry(p.sys.files.at("gengxin.xml")).version, "2.0");
  EXPECT_EQ(readEntry(p.sys.files.at("gengxin.xml")).sha256, hexOf(digestOf(p.file)));
  EXPECT_EQ(p.sys.files.at("user.ini"), kUserIni);
  EXPECT_EQ(p.sys.progress.back(), 100);
  // Progress never goes down within a run.
  EXPECT_TRUE(std::is_sorted(p.sys.progress.begin(), p.sys.progress.end()));
  // The signature was checked over the canonical text, once, before the file was asked for.
  ASSERT_EQ(p.sys.verifiedTexts.size(), 1u);
  // rfind(..., 0) == 0 checks only that the text starts with these lines.
  EXPECT_EQ(p.sys.verifiedTexts[0].rfind("nimbo-update-entry-v2\nname=tarn.exe\nversion=2.0\nsize=1000000\n", 0), 0u);
  EXPECT_EQ(p.sys.fetched.front(), kFolder + "gengxin.xml");
}

// Every entry that cannot be trusted, or that would not move the program forwards, ends before
// anything beyond the manifest is fetched, with an outcome of its own, and changes nothing.
TEST(Updater, EntriesRefusedBeforeTheDownload) {
  struct Row {
    const char* what;
    EntryFields fields;
    bool signEntry;
    std::string installedVersion;  // of the version resource; "-" unreadable
    Outcome outcome;
  } rows[] = {
      {"older signed version replayed", {"0.9"}, true, "1.0.0.0", Outcome::OlderVersion},
      {"older by one part", {"1.0.0"}, true, "1.0.0.1", Outcome::OlderVersion},
      {"equal to the installed version", {"1.0.0"}, true, "1.0.0.0", Outcome::SameVersion},
      {"equal, written with more parts", {"1.0.0.0"}, true, "1.0.0.0", Outcome::SameVersion},
      {"signed version not numbers", {"2.0-beta"}, true, "1.0.0.0", Outcome::BadVersion},
      {"installed version unreadable", {"2.0"}, true, "-", Outcome::UnknownInstalled},
      {"Name is user.ini", {"2.0", "user.ini"}, true, "1.0.0.0", Outcome::WrongName},
      {"Name is wininet.dll", {"2.0", "wininet.dll"}, true, "1.0.0.0", Outcome::WrongName},
      {"Name is a path", {"2.0", "..\\tarn.exe"}, true, "1.0.0.0", Outcome::WrongName},
      {"signed with another key", {"2.0"}, false, "1.0.0.0", Outcome::BadSignature},
      {"signature of another entry", {"2.0", "tarn.exe", "", "", kOtherSig}, true, "1.0.0.0", Outcome::BadSignature},
      {"size changed after signing", {"2.0", "tarn.exe", "1000001"}, false, "1.0.0.0", Outcome::BadSignature},
      {"no Sha256 (signed the old way)", {"2.0", "tarn.exe", "", "-"}, true, "1.0.0.0", Outcome::Unsigned},
      {"no Size", {"2.0", "tarn.exe", "-"}, true, "1.0.0.0", Outcome::Unsigned},
      {"Sig not 64 bytes", {"2.0", "tarn.exe", "", "", "abc="}, true, "1.0.0.0", Outcome::Unsigned},
  };
  for (const Row& row : rows) {
    Published p;
    EntryFields fields = row.fields;
    // A single blank in Size or Sha256 gives no canonical text, so publish signs nothing, and the
    // run ends as Unsigned before checking signatures.
    if (fields.size == "-") fields.size = " ";
    if (fields.sha == "-") fields.sha = " ";
    ManifestEntry e = p.publish(fields, row.signEntry);
    if (row.fields.sha == "-") {
      // An entry of the old form: no Sha256 attribute at all.
      e.sha256.clear();
      std::string xml = manifestXml(e);
      // " Sha256=\"\"" is 10 characters, removed so the attribute is absent rather than empty.
      xml.replace(xml.find(" Sha256=\"\""), 10, "");
      p.sys.server[kFolder + "gengxin.xml"] = xml;
    }
    if (row.installedVersion == "-")
      p.sys.versions.clear();
    else
      p.sys.versions["tarn.exe"] = row.installedVersion;
    EXPECT_EQ(p.run(), row.outcome) << row.what;
    // Each refusal reads the manifest and stops there: the program file is never requested.
    EXPECT_EQ(p.sys.fetched, std::vector<std::string>{kFolder + "gengxin.xml"}) << row.what;
    EXPECT_FALSE(p.sys.shown) << row.what;
    EXPECT_TRUE(p.sys.ended.empty()) << row.what;
    EXPECT_TRUE(p.sys.started.empty()) << row.what;
    p.expectUntouched(row.what);
  }
}

TEST(Updater, TheLocalManifestDecidesWhetherToLookFurther) {
  struct Row {
    const char* what;
    std::string serverVer, localVer;
    Outcome outcome;
  } rows[] = {
      {"same text", "2.0", "2.0", Outcome::UpToDate},
      {"no local manifest", "2.0", "", Outcome::Installed},
      {"newer, written differently", "2.0.0", "2.0", Outcome::Installed},
      {"server without Ver", "", "1.0", Outcome::NoVersion},
  };
  for (const Row& row : rows) {
    // The check first compares Ver with the local manifest as text. "2.0.0" against "2.0" differs
    // as text, so the run goes on, and 2.0.0 is newer than the installed 1.0.0.0.
    Published p({row.serverVer}, row.localVer);
    EXPECT_EQ(p.run(), row.outcome) << row.what;
    EXPECT_EQ(p.installedNew(), row.outcome == Outcome::Installed) << row.what;
  }
}

TEST(Updater, NoManifestOrNoXmlChangesNothing) {
  Published p;
  p.sys.server.erase(kFolder + "gengxin.xml");
  // An empty fetch means no manifest. An HTML page is read as a manifest with no Ver, giving
  // NoVersion.
  EXPECT_EQ(p.run(), Outcome::NoManifest);
  p.sys.server[kFolder + "gengxin.xml"] = "<html>not found</html><p>";
  EXPECT_EQ(p.run(), Outcome::NoVersion);
  EXPECT_TRUE(p.sys.offsets.empty());
  p.expectUntouched("no manifest");
}

TEST(Updater, FirstInstallUnderThatNameEndsNothing) {
  Published p;
  p.sys.files.erase("tarn.exe");
  // No installed program, so there is nothing to end, pause for or report. An empty version map is
  // not an UnknownInstalled here.
  p.sys.versions.clear();
  ASSERT_EQ(p.run(), Outcome::Installed);
  EXPECT_TRUE(p.installedNew());
  EXPECT_TRUE(p.sys.messages.empty());
  EXPECT_TRUE(p.sys.ended.empty());
  EXPECT_TRUE(p.sys.pauses.empty());
  EXPECT_EQ(p.sys.started, std::vector<std::string>{"tarn.exe"});
}

TEST(Updater, ResumesFromTheBytesOnDiskAfterEachDrop) {
  Published p;
  p.sys.faults = {{Fault::DropAfter, 300000}, {Fault::DropAfter, 200000}};
  ASSERT_EQ(p.run(), Outcome::Installed);
  // Each resume starts at the bytes already on disk: 300000, then 300000 + 200000.
  EXPECT_EQ(p.sys.offsets, (std::vector<std::uint64_t>{0, 300000, 500000}));
  EXPECT_TRUE(p.installedNew());
  // The first two pauses come between attempts and double. The 3000 is the pause after ending the
  // running program.
  EXPECT_EQ(p.sys.pauses, (std::vector<int>{1000, 2000, 3000}));
  for (int percent : p.sys.progress) EXPECT_LE(percent, 100);
  EXPECT_EQ(p.sys.progress.back(), 100);
}

TEST(Updater, AnswersThatStillLeadToTheSignedFile) {
  struct Row {
    const char* what;
    std::vector<Fault> faults;
    std::vector<std::uint64_t> offsets;
  } rows[] = {
      {"a body shorter than its length is a drop", {{Fault::SilentCloseAfter, 123456}}, {0, 123456}},
      {"a server that ignores Range starts the file over", {{Fault::DropAfter, 300000}, {Fault::IgnoreRange}},
       {0, 300000}},
      {"an unusable range answer makes the next attempt start at zero",
       {{Fault::DropAfter, 300000}, {Fault::Status, 0, 416}},
       {0, 300000, 0}},
      {"an error page is never written as the program", {{Fault::Status, 0, 404}}, {0, 0}},
      {"a drop at the last byte needs no further attempt", {{Fault::DropAfter, 1000000}}, {0}},
  };
  for (const Row& row : rows) {
    Published p;
    p.sys.faults = row.faults;
    ASSERT_EQ(p.run(), Outcome::Installed) << row.what;
    EXPECT_EQ(p.sys.offsets, row.offsets) << row.what;
    EXPECT_TRUE(p.installedNew()) << row.what;
  }
}

// A server whose answer cannot be the signed file: nothing is written beyond the signed size,
// nothing is retried that cannot succeed, the deadline ends a trickle, and the partial file goes.
TEST(Updater, HostileAnswersEndTheDownloadBoundedAndLeaveNoPartialFile) {
  struct Row {
    const char* what;
    std::vector<Fault> faults;
    Outcome outcome;
    std::size_t requests;
    std::uint64_t mostOnDisk;
  } rows[] = {
      {"longer than signed", {{Fault::LengthDelta, 1}}, Outcome::WrongLength, 1, 0},
      {"shorter than signed", {{Fault::LengthDelta, std::uint64_t(-1000)}}, Outcome::WrongLength, 1, 0},
      {"no length", {{Fault::NoLength}}, Outcome::WrongLength, 1, 0},
      {"endless", {{Fault::Endless}}, Outcome::WrongLength, 1, 0},
      {"resumed range of a longer file", {{Fault::DropAfter, 300000}, {Fault::RangeTotal, 5}}, Outcome::WrongLength, 2,
       300000},
      {"trickle", {{Fault::Trickle}}, Outcome::TimedOut, 1, 30 * 10240},
  };
  for (const Row& row : rows) {
    Published p;
    p.sys.faults = row.faults;
    RetryPolicy policy;
    policy.downloadDeadlineMs = 30000;
    EXPECT_EQ(p.run(policy), row.outcome) << row.what;
    EXPECT_EQ(p.programRequests(), row.requests) << row.what;
    EXPECT_LE(p.sys.mostOnDisk, row.mostOnDisk) << row.what;
    EXPECT_FALSE(p.sys.shown) << row.what;
    p.expectUntouched(row.what);
  }
}

TEST(Updater, AnswerLongerThanAnnouncedStopsAtTheSignedSize) {
  Published p;
  p.sys.server[kFolder + "tarn.exe"] = p.file + "trailing bytes of a hostile server";
  p.publish({});  // signed for the first 1,000,000 bytes
  // Announces 1,000,000 of a 1,000,034-byte body. The updater writes exactly the signed size and
  // installs, even though the download ran past it.
  p.sys.faults = {{Fault::LengthDelta, std::uint64_t(-34)}};
  ASSERT_EQ(p.run(), Outcome::Installed);
  EXPECT_EQ(p.sys.mostOnDisk, p.file.size());
  EXPECT_TRUE(p.installedNew());
}

TEST(Updater, DeadlineCoversPausesBetweenAttempts) {
  Published p;
  p.sys.faults.assign(100, Fault{Fault::NoAnswer});
  RetryPolicy policy;
  policy.downloadDeadlineMs = 10000;
  EXPECT_EQ(p.run(policy), Outcome::TimedOut);
  // Three doubling pauses use 7000 ms, and the fourth is cut to the 3000 ms left of 10000.
  EXPECT_EQ(p.sys.pauses, (std::vector<int>{1000, 2000, 4000, 3000}));
  p.expectUntouched("unreachable");
}

TEST(Updater, AnUnreachableServerEndsAfterBoundedAttempts) {
  Published p;
  p.sys.faults.assign(100, Fault{Fault::NoAnswer});
  EXPECT_EQ(p.run(), Outcome::DownloadFailed);
  EXPECT_EQ(p.sys.offsets.size(), 9u);
  // Nine attempts with eight pauses that double from 1000 and stop growing at 30000.
  EXPECT_EQ(p.sys.pauses, (std::vector<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  p.expectUntouched("unreachable");
  EXPECT_FALSE(p.sys.shown);
}

TEST(Updater, AFileThatIsNotTheSignedOneIsRefusedAndRemembered) {
  Published p;
  // The size matches the signed 1,000,000, but the last byte differs, so the digest does not.
  p.sys.server[kFolder + "tarn.exe"] = programFile(999999) + "x";  // same size, other bytes
  EXPECT_EQ(p.run(), Outcome::WrongFile);
  p.expectUntouched("other bytes");
  EXPECT_FALSE(p.sys.shown);
  EXPECT_TRUE(p.sys.started.empty());
  // The failure record counts the tries for the refused version.
  EXPECT_EQ(p.sys.files.at(kFailureRecordName), "[update]\r\nversion=2.0\r\ntries=1\r\n");
}

TEST(Updater, ClosingTheWindowStopsTheDownloadAndRemovesThePartialFile) {
  Published p;
  p.sys.stopAfterPieces = 5;
  EXPECT_EQ(p.run(), Outcome::Stopped);
  // Stopping ends the run within the first attempt, and no retry follows.
  EXPECT_EQ(p.sys.offsets.size(), 1u);
  p.expectUntouched("stopped");
}

TEST(Updater, OneUpdaterAtATime) {
  Published p;
  p.sys.busy = true;
  EXPECT_EQ(p.run(), Outcome::Busy);
  EXPECT_TRUE(p.sys.fetched.empty());
}

TEST(Updater, ALockedProgramFailsTheSwapKeepsTheOldOneRunningAndIsNotRetriedForEver) {
  Published p;
  p.sys.lockedNames = {"tarn.exe"};
  EXPECT_EQ(p.run(), Outcome::ReplaceFailed);
  p.expectUntouched("locked");
  EXPECT_EQ(p.sys.started, std::vector<std::string>{"tarn.exe"});
  // The old program is started again after the failed swap.
  EXPECT_EQ(p.sys.startedBytes, std::vector<Bytes>{kOldProgram});
  EXPECT_EQ(p.sys.files.at(kFailureRecordName), "[update]\r\nversion=2.0\r\ntries=1\r\n");
  EXPECT_EQ(p.run(), Outcome::ReplaceFailed);
  EXPECT_EQ(p.sys.files.at(kFailureRecordName), "[update]\r\nversion=2.0\r\ntries=2\r\n");
  // Tried twice: from now on the manifest alone is read, whatever the number of starts.
  const std::size_t requests = p.programRequests();
  // After two tries for 2.0, later runs read only the manifest and download nothing.
  for (int start = 0; start < 3; ++start) EXPECT_EQ(p.run(), Outcome::GaveUp);
  EXPECT_EQ(p.programRequests(), requests);
  p.expectUntouched("gave up");
  // A newer version gets its own tries.
  p.sys.lockedNames.clear();
  p.publish({"2.1"});
  EXPECT_EQ(p.run(), Outcome::Installed);
  // A successful install removes the failure record.
  EXPECT_FALSE(p.sys.files.count(kFailureRecordName));
}

TEST(Updater, ANewProgramThatNeverShowsItsBarIsRolledBack) {
  Published p;
  p.sys.silentProgram = p.file;
  RetryPolicy policy;
  policy.mainWindowWaitMs = 5000;
  EXPECT_EQ(p.run(policy), Outcome::NewProgramFailed);
  EXPECT_EQ(p.sys.waitedMs, 5000);
  EXPECT_TRUE(p.sys.endedStarted);
  // The new program is ended and the old one is put back and started again; the failure counts as
  // a try for 2.0.
  EXPECT_EQ(p.sys.startedBytes, (std::vector<Bytes>{p.file, kOldProgram}));  // the new one, then the old one again
  p.expectUntouched("rolled back");
  EXPECT_EQ(p.sys.files.at(kFailureRecordName), "[update]\r\nversion=2.0\r\ntries=1\r\n");
}

TEST(Updater, AnUpdaterThatDiedBetweenTheRenamesLeavesAStartableProgram) {
  Published p({"1.0"}, "");  // nothing to install: the repair happens anyway
  p.sys.files.erase("tarn.exe");
  p.sys.files[kOldProgramName] = kOldProgram;
  // The old program is renamed back into place before the version check, so the run ends as
  // SameVersion with tarn.exe restored.
  EXPECT_EQ(p.run(), Outcome::SameVersion);
  p.expectUntouched("repaired");
  // With both files there the program is whole: the leftover goes only at the next swap.
  Published q;
  // With tarn.exe present, this leftover is left alone until the swap, which removes it.
  q.sys.files[kOldProgramName] = "older still";
  ASSERT_EQ(q.run(), Outcome::Installed);
  EXPECT_FALSE(q.sys.files.count(kOldProgramName));
}

TEST(UpdateCheck, StartsTheUpdaterWhenTheServerVersionDiffers) {
  auto m = [](const std::string& ver) { return "<u><f Ver=\"" + ver + "\" Name=\"tarn.exe\"/></u>"; };
  struct Row {
    std::string server, local;
    bool differs;
  } rows[] = {
      {m("2.0"), m("2.0"), false},
      {m("2.0"), m("2.00"), true},
      {m("2.0"), m("2.0 "), true},
      {m("Build7"), m("build7"), true},
      {m("1.9"), m("2.0"), true},
      {m("2.0"), "", true},                          // no local manifest
      {m("2.0"), "<not xml", true},                  // unreadable local manifest
      {"", m("2.0"), false},                         // nothing fetched
      {"<html>404</html>", m("2.0"), false},         // not a manifest
      {"<u><f Name=\"tarn.exe\"/></u>", "", false},  // no Ver
  };
  // The comparison is exact text, case and trailing blanks included. A missing or unreadable local
  // manifest counts as different, while an empty or Ver-less server answer never does.
  for (const Row& r : rows) EXPECT_EQ(serverVersionDiffers(r.server, r.local), r.differs) << r.server << " / " << r.local;
}

}  // namespace
}  // namespace nimbo::updater

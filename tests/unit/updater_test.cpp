// The updater's run against a scripted system: versions, resumed downloads, checks and the swap.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "updater/manifest.h"
#include "updater/updater.h"

namespace nimbo::updater {
namespace {

const std::string kFolder = "http://127.0.0.1:8080/update/";
const std::string kGoodSig = std::string(86, 'A') + "==";                       // 64 zero bytes
const std::string kOtherSig = "B" + std::string(85, 'A') + "==";                 // first byte 0x04
const std::string kOldProgram = "old program";

std::string manifest(const std::string& ver, const std::string& name, std::size_t size, const std::string& sig) {
  std::string m = "<?xml version=\"1.0\" encoding=\"gb2312\"?><update><file";
  if (!ver.empty()) m += " Ver=\"" + ver + "\"";
  m += " Name=\"" + name + "\" Size=\"" + std::to_string(size) + "\" Sig=\"" + sig + "\"/></update>";
  return m;
}

// How one download attempt goes wrong, in the order the attempts are made; attempts beyond the
// script are served whole.
struct Fault {
  enum Kind { None, DropAfter, SilentCloseAfter, NoAnswer, Status, IgnoreRange } kind = None;
  std::uint64_t bytes = 0;  // for the drops
  int status = 0;           // for Status
};

class FakeSystem : public UpdaterSystem {
 public:
  std::map<std::string, Bytes> server;  // url -> body
  std::map<std::string, Bytes> files;   // program folder
  std::vector<Fault> faults;
  std::map<std::size_t, Bytes> bodyFromAttempt;  // the published file changes at that attempt
  Bytes signedFile;  // the file the good signature belongs to
  bool replaceWorks = true;
  int stopAfterPieces = -1;

  std::vector<std::uint64_t> offsets;
  std::vector<int> pauses;
  std::vector<std::string> ended, started, removed;
  std::vector<int> progress;
  std::vector<Message> messages;
  bool shown = false;

  Bytes fetch(const std::string& url) override {
    auto it = server.find(url);
    return it == server.end() ? Bytes() : it->second;
  }

  DownloadEnd download(const std::string& url, std::uint64_t offset, const std::function<bool(const Answer&)>& onAnswer,
                       const std::function<bool(std::string_view)>& onPiece) override {
    const Fault fault = offsets.size() < faults.size() ? faults[offsets.size()] : Fault{};
    if (auto it = bodyFromAttempt.find(offsets.size()); it != bodyFromAttempt.end()) server[url] = it->second;
    offsets.push_back(offset);
    if (fault.kind == Fault::NoAnswer || !server.count(url)) return DownloadEnd::NoAnswer;
    const Bytes& file = server[url];
    Answer a;
    std::string body = file;
    if (fault.kind == Fault::Status) {
      a.status = fault.status;
      body = "<html>error page</html>";
    } else if (offset > 0 && fault.kind != Fault::IgnoreRange) {
      if (offset >= file.size()) {
        a.status = 416;
        body.clear();
      } else {
        a.status = 206;
        a.hasRange = true;
        a.rangeStart = offset;
        body = file.substr(offset);
      }
    } else {
      a.status = 200;
    }
    a.contentLength = body.size();
    if (!onAnswer(a)) return DownloadEnd::Refused;
    std::uint64_t limit = body.size();
    if (fault.kind == Fault::DropAfter || fault.kind == Fault::SilentCloseAfter) limit = std::min(limit, fault.bytes);
    for (std::uint64_t at = 0; at < limit; at += 10240) {
      if (stopAfterPieces == 0) stopRequestedFlag = true;
      if (stopAfterPieces > 0) --stopAfterPieces;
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
    if (truncate || !files.count(name)) files[name].clear();
    return true;
  }
  bool appendPartial(std::string_view bytes) override {
    files[partial_].append(bytes);
    return true;
  }
  void closePartial() override { partial_.clear(); }
  bool removeFile(const std::string& name) override {
    removed.push_back(name);
    return files.erase(name) > 0;
  }
  bool replaceFile(const std::string& from, const std::string& to) override {
    if (!replaceWorks || !files.count(from)) return false;
    files[to] = files[from];
    files.erase(from);
    return true;
  }
  bool writeFile(const std::string& name, std::string_view bytes) override {
    files[name] = Bytes(bytes);
    return true;
  }
  // A stand-in digest: the file's bytes padded or cut to 32.
  static Sha256 digestOf(const Bytes& b) {
    Sha256 d{};
    for (std::size_t i = 0; i < b.size(); ++i) d[i % 32] = static_cast<unsigned char>(d[i % 32] * 31 + b[i]);
    return d;
  }
  std::optional<Sha256> sha256(const std::string& name) override {
    auto it = files.find(name);
    return it == files.end() ? std::nullopt : std::optional<Sha256>(digestOf(it->second));
  }
  bool verifySignature(const Sha256& digest, const Signature& sig) override {
    return digest == digestOf(signedFile) && sig == Signature{};
  }
  void endProcess(const std::string& exe) override { ended.push_back(exe); }
  bool startProgram(const std::string& name) override {
    started.push_back(name);
    return true;
  }
  void pause(int ms) override { pauses.push_back(ms); }
  bool stopRequested() override { return stopRequestedFlag; }
  void showWindow() override { shown = true; }
  void setMessage(Message m) override { messages.push_back(m); }
  void setProgress(int p) override { progress.push_back(p); }

  bool stopRequestedFlag = false;

 private:
  std::string partial_;
};

Bytes programFile(std::size_t size) {
  Bytes b(size, '\0');
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 7919) >> 3);
  return b;
}

// A published version 2.0 of 1,000,000 bytes and an installed 1.0.
struct Published {
  FakeSystem sys;
  Bytes file = programFile(1000000);
  explicit Published(const std::string& serverVer = "2.0", const std::string& localVer = "1.0",
                     const std::string& sig = kGoodSig) {
    sys.server[kFolder + "gengxin.xml"] = manifest(serverVer, "tarn.exe", file.size(), sig);
    sys.server[kFolder + "tarn.exe"] = file;
    sys.signedFile = file;
    sys.files["tarn.exe"] = kOldProgram;
    if (!localVer.empty()) sys.files["gengxin.xml"] = manifest(localVer, "tarn.exe", 10, kGoodSig);
  }
  Outcome run() { return runUpdate(sys, kFolder); }
  bool installedNew() const { return sys.files.at("tarn.exe") == file; }
};

struct VersionRow {
  const char* what;
  std::string serverVer, localVer;
  Outcome outcome;
};

class UpdaterVersions : public ::testing::TestWithParam<VersionRow> {};

TEST_P(UpdaterVersions, UpdateOnlyWhenTheVersionTextDiffers) {
  const VersionRow& row = GetParam();
  Published p(row.serverVer, row.localVer);
  EXPECT_EQ(p.run(), row.outcome) << row.what;
  const bool installs = row.outcome == Outcome::Installed;
  EXPECT_EQ(p.installedNew(), installs) << row.what;
  EXPECT_EQ(p.sys.shown, installs) << row.what;
  EXPECT_EQ(p.sys.offsets.empty(), !installs) << row.what;
}

INSTANTIATE_TEST_SUITE_P(Rows, UpdaterVersions,
                         ::testing::Values(VersionRow{"equal", "2.0", "2.0", Outcome::UpToDate},
                                           VersionRow{"lower server version", "1.9", "2.0", Outcome::Installed},
                                           VersionRow{"case differs", "Build7", "build7", Outcome::Installed},
                                           VersionRow{"no local manifest", "2.0", "", Outcome::Installed},
                                           VersionRow{"server without Ver", "", "1.0", Outcome::NoVersion}));

TEST(Updater, NoManifestOrNoXmlChangesNothing) {
  Published p;
  p.sys.server.erase(kFolder + "gengxin.xml");
  EXPECT_EQ(p.run(), Outcome::NoManifest);
  p.sys.server[kFolder + "gengxin.xml"] = "<html>not found</html><p>";
  EXPECT_EQ(p.run(), Outcome::NoVersion);
  EXPECT_TRUE(p.sys.offsets.empty());
  EXPECT_EQ(p.sys.files.at("tarn.exe"), kOldProgram);
}

TEST(Updater, InstallsEndsTheRunningProgramRecordsTheVersionAndStartsIt) {
  Published p;
  ASSERT_EQ(p.run(), Outcome::Installed);
  EXPECT_TRUE(p.installedNew());
  EXPECT_FALSE(p.sys.files.count("tarn.exe.tmp"));
  EXPECT_EQ(p.sys.ended, std::vector<std::string>{"tarn.exe"});
  EXPECT_EQ(p.sys.pauses, std::vector<int>{3000});
  EXPECT_EQ(p.sys.messages, std::vector<Message>{Message::Restarting});
  EXPECT_EQ(p.sys.started, std::vector<std::string>{"tarn.exe"});
  EXPECT_EQ(readEntry(p.sys.files.at("gengxin.xml")).version, "2.0");
  EXPECT_EQ(readEntry(p.sys.files.at("gengxin.xml")).name, "tarn.exe");
  EXPECT_EQ(p.sys.progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(p.sys.progress.begin(), p.sys.progress.end()));
}

TEST(Updater, FirstInstallUnderThatNameEndsNothing) {
  Published p;
  p.sys.files.erase("tarn.exe");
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
  EXPECT_EQ(p.sys.offsets, (std::vector<std::uint64_t>{0, 300000, 500000}));
  EXPECT_TRUE(p.installedNew());
  EXPECT_EQ(p.sys.pauses, (std::vector<int>{1000, 2000, 3000}));
  for (int percent : p.sys.progress) EXPECT_LE(percent, 100);
  EXPECT_EQ(p.sys.progress.back(), 100);
}

TEST(Updater, ABodyShorterThanItsLengthIsADropNotTheEnd) {
  Published p;
  p.sys.faults = {{Fault::SilentCloseAfter, 123456}};
  ASSERT_EQ(p.run(), Outcome::Installed);
  EXPECT_EQ(p.sys.offsets, (std::vector<std::uint64_t>{0, 123456}));
  EXPECT_TRUE(p.installedNew());
}

TEST(Updater, AServerThatIgnoresRangeStartsTheFileOver) {
  Published p;
  p.sys.faults = {{Fault::DropAfter, 300000}, {Fault::IgnoreRange}};
  ASSERT_EQ(p.run(), Outcome::Installed);
  EXPECT_EQ(p.sys.offsets, (std::vector<std::uint64_t>{0, 300000}));
  EXPECT_TRUE(p.installedNew());  // not 300000 bytes plus the whole file
}

TEST(Updater, AnUnusableRangeAnswerMakesTheNextAttemptStartAtZero) {
  Published p;
  p.sys.faults = {{Fault::DropAfter, 300000}, {Fault::Status, 0, 416}};
  ASSERT_EQ(p.run(), Outcome::Installed);
  EXPECT_EQ(p.sys.offsets, (std::vector<std::uint64_t>{0, 300000, 0}));
  EXPECT_TRUE(p.installedNew());
}

TEST(Updater, AnErrorPageIsNeverWrittenAsTheProgram) {
  Published p;
  p.sys.faults = {{Fault::Status, 0, 404}};
  ASSERT_EQ(p.run(), Outcome::Installed);
  EXPECT_EQ(p.sys.offsets, (std::vector<std::uint64_t>{0, 0}));
  EXPECT_TRUE(p.installedNew());
}

TEST(Updater, AnUnreachableServerEndsAfterBoundedAttempts) {
  Published p;
  p.sys.faults.assign(100, Fault{Fault::NoAnswer});
  EXPECT_EQ(p.run(), Outcome::DownloadFailed);
  EXPECT_EQ(p.sys.offsets.size(), 9u);
  EXPECT_EQ(p.sys.pauses, (std::vector<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  EXPECT_EQ(p.sys.files.at("tarn.exe"), kOldProgram);
  EXPECT_FALSE(p.sys.shown);
}

TEST(Updater, AFileOneByteShortKeepsTheOldProgramAndThePartialFile) {
  Published p;
  // The first attempt reports the whole length and drops; from then on the server holds a file
  // one byte shorter, and the resumed attempt completes that one.
  p.sys.faults = {{Fault::DropAfter, 300000}};
  p.sys.bodyFromAttempt[1] = p.file.substr(0, p.file.size() - 1);
  EXPECT_EQ(p.run(), Outcome::WrongLength);
  EXPECT_EQ(p.sys.offsets, (std::vector<std::uint64_t>{0, 300000}));
  EXPECT_EQ(p.sys.files.at("tarn.exe"), kOldProgram);
  EXPECT_EQ(p.sys.files.at("tarn.exe.tmp").size(), p.file.size() - 1);
  EXPECT_FALSE(p.sys.shown);
  EXPECT_TRUE(p.sys.started.empty());
}

TEST(Updater, ABadSignatureInstallsNothingAndDeletesThePartialFile) {
  Published p("2.0", "1.0", kOtherSig);
  EXPECT_EQ(p.run(), Outcome::BadSignature);
  EXPECT_EQ(p.sys.files.at("tarn.exe"), kOldProgram);
  EXPECT_FALSE(p.sys.files.count("tarn.exe.tmp"));
  EXPECT_FALSE(p.sys.shown);
  EXPECT_TRUE(p.sys.started.empty());
  EXPECT_TRUE(p.sys.ended.empty());
  EXPECT_EQ(readEntry(p.sys.files.at("gengxin.xml")).version, "1.0");
}

TEST(Updater, AFileThatIsNotTheSignedOneIsRefused) {
  Published p;
  p.sys.signedFile = programFile(1000000) + "x";
  EXPECT_EQ(p.run(), Outcome::BadSignature);
  EXPECT_EQ(p.sys.files.at("tarn.exe"), kOldProgram);
}

TEST(Updater, ManifestsWithoutSizeOrSignatureInstallNothing) {
  for (const std::string& m :
       {std::string("<u><f Ver=\"2.0\" Name=\"tarn.exe\"/></u>"),
        std::string("<u><f Ver=\"2.0\" Name=\"tarn.exe\" Size=\"1000000\"/></u>"),
        std::string("<u><f Ver=\"2.0\" Name=\"tarn.exe\" Sig=\"" + kGoodSig + "\"/></u>"),
        std::string("<u><f Ver=\"2.0\" Name=\"tarn.exe\" Size=\"1e6\" Sig=\"" + kGoodSig + "\"/></u>"),
        std::string("<u><f Ver=\"2.0\" Name=\"tarn.exe\" Size=\"1000000\" Sig=\"abc=\"/></u>")}) {
    Published p;
    p.sys.server[kFolder + "gengxin.xml"] = m;
    EXPECT_EQ(p.run(), Outcome::Unsigned) << m;
    EXPECT_TRUE(p.sys.offsets.empty()) << m;
  }
}

TEST(Updater, AHostileNameInstallsNothing) {
  for (const char* name : {"..\\tarn.exe", "../tarn.exe", "C:tarn.exe", "sub/tarn.exe", "sub\\tarn.exe", "..", "CON",
                           "nul.exe", "tarn.exe.", "tarn.exe ", "a:b", ""}) {
    Published p;
    p.sys.server[kFolder + "gengxin.xml"] = manifest("2.0", name, 1000000, kGoodSig);
    EXPECT_EQ(p.run(), Outcome::UnsafeName) << name;
    EXPECT_TRUE(p.sys.offsets.empty()) << name;
  }
}

TEST(Updater, AFailedSwapLeavesTheOldProgramRunningAndRecordsNothing) {
  Published p;
  p.sys.replaceWorks = false;
  EXPECT_EQ(p.run(), Outcome::ReplaceFailed);
  EXPECT_EQ(p.sys.files.at("tarn.exe"), kOldProgram);
  EXPECT_EQ(readEntry(p.sys.files.at("gengxin.xml")).version, "1.0");
  EXPECT_EQ(p.sys.ended, std::vector<std::string>{"tarn.exe"});
  EXPECT_EQ(p.sys.started, std::vector<std::string>{"tarn.exe"});  // the old one, back again
}

TEST(Updater, ClosingTheWindowStopsTheDownload) {
  Published p;
  p.sys.stopAfterPieces = 5;
  EXPECT_EQ(p.run(), Outcome::Stopped);
  EXPECT_EQ(p.sys.offsets.size(), 1u);
  EXPECT_EQ(p.sys.files.at("tarn.exe"), kOldProgram);
}

TEST(UpdateCheck, StartsTheUpdaterWhenTheServerVersionDiffers) {
  const std::string v20 = manifest("2.0", "tarn.exe", 1, kGoodSig);
  struct Row {
    std::string server, local;
    bool differs;
  } rows[] = {
      {v20, v20, false},
      {v20, manifest("2.00", "tarn.exe", 1, kGoodSig), true},
      {v20, manifest("2.0 ", "tarn.exe", 1, kGoodSig), true},
      {manifest("Build7", "tarn.exe", 1, kGoodSig), manifest("build7", "tarn.exe", 1, kGoodSig), true},
      {manifest("1.9", "tarn.exe", 1, kGoodSig), v20, true},
      {v20, "", true},                 // no local manifest
      {v20, "<not xml", true},         // unreadable local manifest
      {"", v20, false},                // nothing fetched
      {"<html>404</html>", v20, false},  // not a manifest
      {"<u><f Name=\"tarn.exe\"/></u>", "", false},  // no Ver
  };
  for (const Row& r : rows) EXPECT_EQ(serverVersionDiffers(r.server, r.local), r.differs) << r.server << " / " << r.local;
}

TEST(UpdateManifest, PlainFileNames) {
  for (const char* ok : {"tarn.exe", "tarn-2.exe", "a", "console.exe", "con1.exe", "\xD6\xD0.exe"})
    EXPECT_TRUE(isPlainFileName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a\\b", "a/b", "c:", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "aux",
                          "Aux.txt", "COM1.exe", "lpt9", "conin$", "x.", "x ", "a\tb"})
    EXPECT_FALSE(isPlainFileName(bad)) << bad;
}

TEST(UpdateManifest, SizeAndSignatureForms) {
  EXPECT_EQ(parseSize("0"), 0u);
  EXPECT_EQ(parseSize("1000000"), 1000000u);
  for (const char* bad : {"", "-1", "1e6", " 1", "0x10", "9999999999999999999"}) EXPECT_FALSE(parseSize(bad)) << bad;
  ASSERT_TRUE(parseSignature(kGoodSig));
  EXPECT_EQ(*parseSignature(kGoodSig), Signature{});
  const auto other = parseSignature(kOtherSig);
  ASSERT_TRUE(other);
  EXPECT_EQ((*other)[0], 0x04);
  for (const std::string& bad : {std::string(""), kGoodSig.substr(1), kGoodSig + "=", std::string(86, '*') + "==",
                                 std::string(85, 'A') + "B==", std::string(88, 'A')})
    EXPECT_FALSE(parseSignature(bad)) << bad;
}

}  // namespace
}  // namespace nimbo::updater

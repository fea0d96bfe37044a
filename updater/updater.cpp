#include "updater/updater.h"

#include <algorithm>

#include "updater/http_answer.h"
#include "xml/xml_document.h"

namespace nimbo::updater {
namespace {

constexpr int kRestartPauseMs = 3000;

enum class DownloadResult { Complete, Failed, WrongLength, TimedOut, Stopped };

// The download loop: a first attempt from offset 0, then resumed attempts from the bytes on disk,
// all of it bounded by the signed size and one deadline.
class Download {
 public:
  Download(UpdaterSystem& system, std::string url, std::uint64_t size)
      : system_(system), url_(std::move(url)), size_(size) {}

  DownloadResult run(const RetryPolicy& policy) {
    deadline_ = system_.nowMs() + static_cast<std::uint64_t>(std::max(policy.downloadDeadlineMs, 0));
    int pauseMs = policy.firstPauseMs;
    for (int resumed = 0;; ++resumed) {
      if (system_.stopRequested()) return DownloadResult::Stopped;
      if (remainingMs() == 0) return DownloadResult::TimedOut;
      attempt();
      if (onDisk_ == size_ && !startOver_) return DownloadResult::Complete;
      if (system_.stopRequested()) return DownloadResult::Stopped;
      if (wrongLength_) return DownloadResult::WrongLength;
      if (remainingMs() == 0) return DownloadResult::TimedOut;
      if (resumed >= policy.maxResumedAttempts) return DownloadResult::Failed;
      system_.pause(static_cast<int>(std::min<std::uint64_t>(pauseMs, remainingMs())));
      pauseMs = std::min(pauseMs * 2, policy.maxPauseMs);
    }
  }

 private:
  std::uint64_t remainingMs() {
    const std::uint64_t now = system_.nowMs();
    return now >= deadline_ ? 0 : deadline_ - now;
  }

  // Whether the answer brings the bytes from `offset` to the signed end of the file. A length
  // that contradicts the signed size is no accident of the line: the download ends.
  bool acceptable(const Answer& a, std::uint64_t offset, bool& fresh) {
    // No length, or one that does not parse, never equals a size (those stay below 2^63).
    constexpr std::uint64_t kNoLength = UINT64_MAX;
    const std::uint64_t length = a.contentLength ? parseContentLength(*a.contentLength).value_or(kNoLength) : kNoLength;
    if (a.status == 200) {
      fresh = true;  // also a server that ignored Range: never appended to a partial file
      wrongLength_ = length != size_;
      return !wrongLength_;
    }
    fresh = false;
    if (offset == 0 || a.status != 206) {
      startOver_ = startOver_ || offset > 0;  // 416, an error page...: the partial file is suspect
      return false;
    }
    const std::optional<ContentRange> range = a.contentRange ? parseContentRange(*a.contentRange) : std::nullopt;
    if (!range || range->total != size_ || length != range->last - range->first + 1) {
      wrongLength_ = true;
      return false;
    }
    if (range->first != offset || range->last + 1 != size_) {
      startOver_ = true;
      return false;
    }
    return true;
  }

  void attempt() {
    const std::uint64_t offset = startOver_ ? 0 : onDisk_;
    bool opened = false;
    auto onAnswer = [&](const Answer& a) {
      bool fresh = false;
      if (!acceptable(a, offset, fresh)) return false;
      if (!system_.openPartial(kPartialName, fresh)) return false;
      opened = true;
      if (fresh) onDisk_ = 0;
      startOver_ = false;
      return true;
    };
    // Reading stops at the signed size, whatever the answer still holds.
    auto onPiece = [&](std::string_view piece) {
      piece = piece.substr(0, static_cast<std::size_t>(size_ - onDisk_));
      if (!piece.empty() && !system_.appendPartial(piece)) return false;
      onDisk_ += piece.size();
      system_.setProgress(size_ > 0 ? static_cast<int>(onDisk_ * 100 / size_) : 100);
      return onDisk_ < size_ && !system_.stopRequested();
    };
    system_.download(url_, offset, std::max<std::uint64_t>(remainingMs(), 1), onAnswer, onPiece);
    if (opened) system_.closePartial();
  }

  UpdaterSystem& system_;
  const std::string url_;
  const std::uint64_t size_;
  std::uint64_t deadline_ = 0;
  bool startOver_ = true;
  bool wrongLength_ = false;
  std::uint64_t onDisk_ = 0;
};

Outcome downloadOutcome(DownloadResult result) {
  switch (result) {
    case DownloadResult::Complete: break;
    case DownloadResult::Failed: return Outcome::DownloadFailed;
    case DownloadResult::WrongLength: return Outcome::WrongLength;
    case DownloadResult::TimedOut: return Outcome::TimedOut;
    case DownloadResult::Stopped: return Outcome::Stopped;
  }
  return Outcome::Installed;
}

// The record of a version that failed to install: "[update]", "version=V", "tries=N".
struct FailureRecord {
  Text version;
  int tries = 0;
};

FailureRecord readFailureRecord(UpdaterSystem& system) {
  FailureRecord record;
  const Bytes text = system.readFile(kFailureRecordName).value_or(Bytes());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 8) == "version=") record.version = Text(line.substr(8));
    if (line.substr(0, 6) == "tries=") record.tries = static_cast<int>(parseSize(line.substr(6)).value_or(0) % 1000);
    start = end + 1;
  }
  return record;
}

void recordFailure(UpdaterSystem& system, const Text& version) {
  const FailureRecord before = readFailureRecord(system);
  const int tries = (before.version == version ? before.tries : 0) + 1;
  system.writeFile(kFailureRecordName, "[update]\r\nversion=" + version + "\r\ntries=" + std::to_string(tries) + "\r\n");
}

// An updater that died between its two renames left the old program as tarn.exe.old only.
void restoreInterruptedSwap(UpdaterSystem& system) {
  if (!system.fileSize(kMainProgram) && system.fileSize(kOldProgramName))
    system.renameFile(kOldProgramName, kMainProgram);
}

// The checks on the server's entry that need nothing but the manifest and the installed program.
Outcome checkEntry(UpdaterSystem& system, const ManifestEntry& entry, const RetryPolicy& policy) {
  if (!isMainProgramName(entry.name)) return Outcome::WrongName;
  const std::optional<std::string> canonical = canonicalEntryText(entry);
  const std::optional<Signature> signature = parseSignature(entry.signature);
  if (!parseSize(entry.size) || !parseSha256(entry.sha256) || !canonical || !signature) return Outcome::Unsigned;
  if (!system.verifySignature(*canonical, *signature)) return Outcome::BadSignature;

  const std::optional<Version> offered = parseVersion(entry.version);
  if (!offered) return Outcome::BadVersion;
  // No program yet (a first install under that name) counts as older than any version.
  Version installed{};
  if (system.fileSize(kMainProgram)) {
    const std::optional<Version> own = parseVersion(system.programVersion(kMainProgram).value_or(""));
    if (!own) return Outcome::UnknownInstalled;
    installed = *own;
  }
  if (*offered < installed) return Outcome::OlderVersion;
  if (*offered == installed) return Outcome::SameVersion;

  const FailureRecord failed = readFailureRecord(system);
  if (failed.version == entry.version && failed.tries >= policy.maxInstallTries) return Outcome::GaveUp;
  return Outcome::Installed;
}

// Puts the verified file in place of the old program and keeps the old one until the new one
// shows its bar. The verified file is open (openVerified) when this starts.
Outcome swapIn(UpdaterSystem& system, const RetryPolicy& policy) {
  system.showWindow();
  const bool replacing = system.fileSize(kMainProgram).has_value();
  if (replacing) {
    system.setMessage(Message::Restarting);
    system.endProgram(kMainProgram);
    system.pause(kRestartPauseMs);
  }
  system.removeFile(kOldProgramName);  // what an earlier failed run may have left
  if (replacing && !system.renameFile(kMainProgram, kOldProgramName)) {
    // Locked or read-only: the old program is where it was.
    system.startProgram(kMainProgram);
    return Outcome::ReplaceFailed;
  }
  if (!system.renameVerified(kMainProgram)) {
    if (replacing) {
      system.renameFile(kOldProgramName, kMainProgram);
      system.startProgram(kMainProgram);
    }
    return Outcome::ReplaceFailed;
  }
  system.closeVerified();
  if (system.startProgram(kMainProgram) && system.waitForMainWindow(policy.mainWindowWaitMs)) return Outcome::Installed;

  system.endStartedProgram();
  if (replacing) {
    system.replaceFile(kOldProgramName, kMainProgram);
    system.startProgram(kMainProgram);
  } else {
    system.removeFile(kMainProgram);
  }
  return Outcome::NewProgramFailed;
}

}  // namespace

bool serverVersionDiffers(std::string_view serverManifest, std::string_view localManifest) {
  const Text server = readEntry(serverManifest).version;
  return !server.empty() && server != readEntry(localManifest).version;
}

Outcome runUpdate(UpdaterSystem& system, const std::string& updateFolderUrl, const RetryPolicy& policy) {
  if (!system.claimUpdater()) return Outcome::Busy;
  restoreInterruptedSwap(system);

  const Bytes manifestBytes = system.fetch(updateFolderUrl + kManifestName);
  if (manifestBytes.empty()) return Outcome::NoManifest;
  XmlDocument server;
  server.Load(manifestBytes);
  const ManifestEntry entry = readEntry(server);
  if (entry.version.empty()) return Outcome::NoVersion;
  if (entry.version == readEntry(system.readFile(kManifestName).value_or(Bytes())).version) return Outcome::UpToDate;
  // Nothing beyond the manifest is fetched before the entry has proved itself.
  if (const Outcome checked = checkEntry(system, entry, policy); checked != Outcome::Installed) return checked;
  const std::uint64_t size = *parseSize(entry.size);
  const Sha256 sha256 = *parseSha256(entry.sha256);

  // Every way out from here leaves no partial file: the next run starts from the beginning.
  Download download(system, updateFolderUrl + entry.name, size);
  if (const Outcome downloaded = downloadOutcome(download.run(policy)); downloaded != Outcome::Installed) {
    system.removeFile(kPartialName);
    return downloaded;
  }
  const std::optional<FileDigest> digest = system.openVerified(kPartialName);
  if (!digest || digest->size != size || digest->sha256 != sha256) {
    system.closeVerified();
    system.removeFile(kPartialName);
    recordFailure(system, entry.version);
    return Outcome::WrongFile;
  }
  const Outcome swapped = swapIn(system, policy);
  system.closeVerified();
  system.removeFile(kPartialName);
  if (swapped != Outcome::Installed) {
    recordFailure(system, entry.version);
    return swapped;
  }
  system.removeFile(kOldProgramName);
  system.writeFile(kManifestName, server.ToBytes());
  system.removeFile(kFailureRecordName);
  return Outcome::Installed;
}

}  // namespace nimbo::updater

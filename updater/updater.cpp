#include "updater/updater.h"

#include <algorithm>

#include "xml/xml_document.h"

namespace nimbo::updater {
namespace {

constexpr int kRestartPauseMs = 3000;

// The download loop: a first attempt from offset 0, then resumed attempts from the bytes on disk.
class Download {
 public:
  Download(UpdaterSystem& system, std::string url, std::string partial)
      : system_(system), url_(std::move(url)), partial_(std::move(partial)) {}

  bool run(const RetryPolicy& policy) {
    int pauseMs = policy.firstPauseMs;
    for (int resumed = 0;; ++resumed) {
      if (system_.stopRequested()) return false;
      if (attempt()) return true;
      if (resumed >= policy.maxResumedAttempts || system_.stopRequested()) return false;
      system_.pause(pauseMs);
      pauseMs = std::min(pauseMs * 2, policy.maxPauseMs);
    }
  }

  std::uint64_t expectedLength() const { return expected_; }

 private:
  bool attempt() {
    const std::uint64_t offset = startOver_ ? 0 : onDisk_;
    std::uint64_t reported = 0;
    std::uint64_t received = 0;
    bool opened = false;
    auto onAnswer = [&](const Answer& a) {
      bool fresh = offset == 0;
      if (fresh) {
        if (a.status != 200) return false;
      } else if (a.status == 206 && a.hasRange && a.rangeStart == offset) {
        // The rest of the file, to append.
      } else if (a.status == 200) {
        fresh = true;  // the server sent the whole file again: never append it to a partial one
      } else {
        startOver_ = true;  // the partial file cannot be trusted any more (416, a wrong range...)
        return false;
      }
      if (!system_.openPartial(partial_, fresh)) return false;
      opened = true;
      if (fresh) {
        onDisk_ = 0;
        expected_ = a.contentLength;
      }
      reported = a.contentLength;
      startOver_ = false;
      return true;
    };
    auto onPiece = [&](std::string_view piece) {
      if (!system_.appendPartial(piece)) return false;
      onDisk_ += piece.size();
      received += piece.size();
      system_.setProgress(expected_ > 0 ? static_cast<int>(std::min<std::uint64_t>(onDisk_ * 100 / expected_, 100)) : -1);
      return !system_.stopRequested();
    };
    const DownloadEnd end = system_.download(url_, offset, onAnswer, onPiece);
    if (opened) system_.closePartial();
    // A body shorter than its own length is a dropped connection, not the end of the file.
    return end == DownloadEnd::Complete && opened && (reported == 0 || received >= reported);
  }

  UpdaterSystem& system_;
  const std::string url_;
  const std::string partial_;
  bool startOver_ = true;
  std::uint64_t onDisk_ = 0;
  std::uint64_t expected_ = 0;
};

}  // namespace

bool serverVersionDiffers(std::string_view serverManifest, std::string_view localManifest) {
  const Text server = readEntry(serverManifest).version;
  return !server.empty() && server != readEntry(localManifest).version;
}

Outcome runUpdate(UpdaterSystem& system, const std::string& updateFolderUrl, const RetryPolicy& policy) {
  const Bytes manifestBytes = system.fetch(updateFolderUrl + kManifestName);
  if (manifestBytes.empty()) return Outcome::NoManifest;
  XmlDocument server;
  server.Load(manifestBytes);
  const ManifestEntry entry = readEntry(server);
  if (entry.version.empty()) return Outcome::NoVersion;
  if (entry.version == readEntry(system.readFile(kManifestName).value_or(Bytes())).version) return Outcome::UpToDate;

  // Checked before anything is fetched: an unusable manifest installs nothing.
  if (!isPlainFileName(entry.name)) return Outcome::UnsafeName;
  const std::optional<std::uint64_t> size = parseSize(entry.size);
  const std::optional<Signature> signature = parseSignature(entry.signature);
  if (!size || !signature) return Outcome::Unsigned;

  const std::string partial = entry.name + ".tmp";
  Download download(system, updateFolderUrl + entry.name, partial);
  if (!download.run(policy)) return system.stopRequested() ? Outcome::Stopped : Outcome::DownloadFailed;

  const std::optional<std::uint64_t> onDisk = system.fileSize(partial);
  if (!onDisk || *onDisk != download.expectedLength()) return Outcome::WrongLength;
  const std::optional<Sha256> digest = system.sha256(partial);
  if (*onDisk != *size || !digest || !system.verifySignature(*digest, *signature)) {
    system.removeFile(partial);
    return Outcome::BadSignature;
  }

  system.showWindow();
  const bool replacing = system.fileSize(entry.name).has_value();
  if (replacing) {
    system.setMessage(Message::Restarting);
    system.endProcess(kMainProgram);
    system.pause(kRestartPauseMs);
  }
  if (!system.replaceFile(partial, entry.name)) {
    // The swap is all or nothing, so the old program is still there: give the user it back.
    if (replacing) system.startProgram(entry.name);
    return Outcome::ReplaceFailed;
  }
  system.writeFile(kManifestName, server.ToBytes());
  system.startProgram(entry.name);
  return Outcome::Installed;
}

}  // namespace nimbo::updater

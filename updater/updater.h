// The updater's whole run, as rules over a narrow system seam: check the versions, download the
// program file with resumed attempts, check its length and signature, swap it in atomically,
// record the version and start the new program.
//
// Threads: runUpdate runs on the updater's worker thread; the system's window calls must only
// post to the window (they are one-way notifications). Nothing throws; the outcome says why the
// run ended.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "updater/manifest.h"

namespace nimbo::updater {

// The status and headers of one download answer.
struct Answer {
  int status = 0;
  std::uint64_t contentLength = 0;  // 0 when the answer carries none
  bool hasRange = false;            // Content-Range present
  std::uint64_t rangeStart = 0;
};

enum class DownloadEnd {
  NoAnswer,   // connection or request failed: no status arrived
  Refused,    // the headers callback refused the answer
  Broken,     // a read failed or the piece callback stopped it
  Complete,   // the body was read to its end
};

enum class Message { Updating, Restarting };

using Sha256 = std::array<unsigned char, 32>;

// Everything the updater needs from the operating system. File names are GBK texts relative to
// the program folder.
class UpdaterSystem {
 public:
  virtual ~UpdaterSystem() = default;

  // A plain GET of the whole body; empty on any failure.
  virtual Bytes fetch(const std::string& url) = 0;
  // One GET of the program file, with the Range line when `offset` is above 0. `onAnswer` gets
  // the status and headers before any body; `onPiece` each piece of at most 10240 bytes. Either
  // returning false ends the exchange.
  virtual DownloadEnd download(const std::string& url, std::uint64_t offset,
                               const std::function<bool(const Answer&)>& onAnswer,
                               const std::function<bool(std::string_view)>& onPiece) = 0;

  virtual std::optional<Bytes> readFile(const std::string& name) = 0;
  virtual std::optional<std::uint64_t> fileSize(const std::string& name) = 0;  // nothing when missing
  // The partial download file: created or cut to zero when `truncate`, else appended to.
  virtual bool openPartial(const std::string& name, bool truncate) = 0;
  virtual bool appendPartial(std::string_view bytes) = 0;
  virtual void closePartial() = 0;
  virtual bool removeFile(const std::string& name) = 0;
  // Moves `from` over `to` in one step: `to` is either the old or the new file, never missing.
  virtual bool replaceFile(const std::string& from, const std::string& to) = 0;
  virtual bool writeFile(const std::string& name, std::string_view bytes) = 0;
  virtual std::optional<Sha256> sha256(const std::string& name) = 0;
  // ECDSA P-256 over the digest against the key built into the updater.
  virtual bool verifySignature(const Sha256& digest, const Signature& signature) = 0;

  virtual void endProcess(const std::string& exeName) = 0;
  virtual bool startProgram(const std::string& name) = 0;

  // Waits, returning early once a stop is requested.
  virtual void pause(int milliseconds) = 0;
  virtual bool stopRequested() = 0;

  virtual void showWindow() = 0;
  virtual void setMessage(Message message) = 0;
  virtual void setProgress(int percent) = 0;  // -1: no figure to show
};

// How the run ended; the updater's exit code is the number.
enum class Outcome {
  Installed = 0,
  UpToDate = 1,
  NoManifest = 10,     // nothing fetched
  NoVersion = 11,      // server manifest without "Ver" (also not XML, no entry element)
  UnsafeName = 12,     // "Name" is not a plain file name
  Unsigned = 13,       // "Size" or "Sig" missing or malformed
  DownloadFailed = 14, // every attempt failed
  WrongLength = 15,    // partial file missing or not the expected length
  BadSignature = 16,   // size or signature do not match the manifest
  ReplaceFailed = 17,  // the old program stays
  Stopped = 18,        // the window was closed
};

struct RetryPolicy {
  int maxResumedAttempts = 8;
  int firstPauseMs = 1000;
  int maxPauseMs = 30000;
};

// `updateFolderUrl` ends with "/"; file names are appended to it as they are.
Outcome runUpdate(UpdaterSystem& system, const std::string& updateFolderUrl, const RetryPolicy& policy = {});

// The check the main program makes once per start: true when the server names a version and it
// differs (case-sensitively, as text) from the local one.
bool serverVersionDiffers(std::string_view serverManifest, std::string_view localManifest);

}  // namespace nimbo::updater

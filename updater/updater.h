// The updater's whole run, as rules over a narrow system seam: check the signed manifest entry
// and the installed version, download the program file within its signed size and a deadline,
// check its size and SHA-256, swap it in while keeping the old program until the new one shows
// its bar, record the version and start the new program.
//
// Everything the server says is untrusted until the signature over the entry's canonical text
// (manifest.h) has verified with the key built into the updater; nothing is fetched beyond the
// manifest before that.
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

// The status and the raw length headers of one download answer; the rules read them with
// http_answer.h, so the system does no parsing of its own.
struct Answer {
  int status = 0;
  std::optional<std::string> contentLength;  // nothing when the answer carries none
  std::optional<std::string> contentRange;
};

enum class DownloadEnd {
  NoAnswer,  // connection or request failed: no status arrived
  Refused,   // the headers callback refused the answer
  Broken,    // a read failed or the piece callback stopped it
  Complete,  // the body was read to its end
  TimedOut,  // the exchange's time ran out
};

enum class Message { Updating, Restarting };

// The size and SHA-256 of a file as read through one handle.
struct FileDigest {
  std::uint64_t size = 0;
  Sha256 sha256{};
};

// Everything the updater needs from the operating system. File names are GBK texts relative to
// the program folder.
class UpdaterSystem {
 public:
  virtual ~UpdaterSystem() = default;

  // True for the one updater of this program folder; false when another one runs.
  virtual bool claimUpdater() = 0;
  // Milliseconds of a clock that only goes forward.
  virtual std::uint64_t nowMs() = 0;

  // A plain GET of the whole body; empty on any failure.
  virtual Bytes fetch(const std::string& url) = 0;
  // One GET of the program file, with the Range line when `offset` is above 0, ending with
  // TimedOut once `timeoutMs` have passed. `onAnswer` gets the status and headers before any
  // body; `onPiece` each piece of at most 10240 bytes. Either returning false ends the exchange.
  virtual DownloadEnd download(const std::string& url, std::uint64_t offset, std::uint64_t timeoutMs,
                               const std::function<bool(const Answer&)>& onAnswer,
                               const std::function<bool(std::string_view)>& onPiece) = 0;

  virtual std::optional<Bytes> readFile(const std::string& name) = 0;
  virtual std::optional<std::uint64_t> fileSize(const std::string& name) = 0;  // nothing when missing
  // The partial download file: created or cut to zero when `truncate`, else appended to.
  virtual bool openPartial(const std::string& name, bool truncate) = 0;
  virtual bool appendPartial(std::string_view bytes) = 0;
  // Flushes what was appended to the disk and closes the file.
  virtual void closePartial() = 0;
  // True when the file is gone afterwards.
  virtual bool removeFile(const std::string& name) = 0;
  // Renames `from` to `to`, which must not exist.
  virtual bool renameFile(const std::string& from, const std::string& to) = 0;
  // Moves `from` over `to` in one step: `to` is either the old or the new file, never missing.
  virtual bool replaceFile(const std::string& from, const std::string& to) = 0;
  virtual bool writeFile(const std::string& name, std::string_view bytes) = 0;

  // Opens the finished download so that nobody can write it until closeVerified, and reads its
  // size and SHA-256 through that handle: the bytes checked are the bytes renameVerified installs.
  virtual std::optional<FileDigest> openVerified(const std::string& name) = 0;
  // Renames the file opened by openVerified to `to` (which must not exist), through that handle.
  virtual bool renameVerified(const std::string& to) = 0;
  virtual void closeVerified() = 0;

  // ECDSA P-256 over the SHA-256 of `message` against the key built into the updater.
  virtual bool verifySignature(std::string_view message, const Signature& signature) = 0;
  // The file version of the program's version resource, as "a.b.c.d"; nothing when unreadable.
  virtual std::optional<std::string> programVersion(const std::string& name) = 0;

  // Ends the program `name` of the program folder running in this session (no other copy), and
  // waits until it has gone.
  virtual void endProgram(const std::string& name) = 0;
  virtual bool startProgram(const std::string& name) = 0;
  // True once the program started last shows its main bar; false when it ends or `timeoutMs`
  // pass first.
  virtual bool waitForMainWindow(int timeoutMs) = 0;
  // Ends the program started last, if it still runs, and waits until it has gone.
  virtual void endStartedProgram() = 0;

  // Waits, returning early once a stop is requested.
  virtual void pause(int milliseconds) = 0;
  virtual bool stopRequested() = 0;

  virtual void showWindow() = 0;
  virtual void setMessage(Message message) = 0;
  virtual void setProgress(int percent) = 0;  // -1: no figure to show
};

// How the run ended; the updater's exit code is the number. Nothing is installed unless the
// outcome is Installed.
enum class Outcome {
  Installed = 0,
  UpToDate = 1,          // the local manifest names the server's version already
  NoManifest = 10,       // nothing fetched
  NoVersion = 11,        // server manifest without "Ver" (also not XML, no entry element)
  WrongName = 12,        // "Name" is not the main program
  Unsigned = 13,         // "Size", "Sha256" or "Sig" missing or malformed
  DownloadFailed = 14,   // every attempt failed
  WrongLength = 15,      // an answer's length disagrees with the signed size
  BadSignature = 16,     // the signature does not hold for this entry (another key, another form)
  ReplaceFailed = 17,    // the swap failed; the old program is back
  Stopped = 18,          // the window was closed
  BadVersion = 19,       // the signed version is not dotted decimal numbers
  OlderVersion = 20,     // the signed version is older than the installed program
  SameVersion = 21,      // ... the same as the installed program
  UnknownInstalled = 22, // the installed program's version resource cannot be read
  WrongFile = 23,        // the downloaded file's size or SHA-256 is not the signed one
  TimedOut = 24,         // the download deadline passed
  Busy = 25,             // another updater works on this folder
  NewProgramFailed = 26, // the new program did not show its bar; the old one is back
  GaveUp = 27,           // this version failed to install too often before
};

struct RetryPolicy {
  int maxResumedAttempts = 8;
  int firstPauseMs = 1000;
  int maxPauseMs = 30000;
  // The whole download, every attempt and pause included: a trickling server ends here.
  int downloadDeadlineMs = 5 * 60 * 1000;
  // How long the new program has to show its bar before the old one is put back.
  int mainWindowWaitMs = 30000;
  // How often one version may fail to install before the updater stops trying it.
  int maxInstallTries = 2;
};

// Files the updater keeps beside the program while it works.
inline constexpr char kPartialName[] = "tarn.exe.tmp";
inline constexpr char kOldProgramName[] = "tarn.exe.old";
// The version whose install failed and how often ("[update]", "version=", "tries=").
inline constexpr char kFailureRecordName[] = "update-failed.ini";

// `updateFolderUrl` ends with "/"; file names are appended to it as they are.
Outcome runUpdate(UpdaterSystem& system, const std::string& updateFolderUrl, const RetryPolicy& policy = {});

// The check the main program makes once per start: true when the server names a version and it
// differs (case-sensitively, as text) from the local one.
bool serverVersionDiffers(std::string_view serverManifest, std::string_view localManifest);

}  // namespace nimbo::updater

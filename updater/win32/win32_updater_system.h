// The updater's system seam on Windows: WinINet for the manifest and the program file, the
// program folder through the wide file functions, BCrypt for SHA-256 and the ECDSA P-256 check,
// the version resource of the installed program, Toolhelp32 to end the main program of this
// folder and session, the main bar's window to tell that a started program works, a named mutex
// for one updater per folder, and posted messages to the updater's window.
//
// Threads: one worker thread makes every call. The stop event is the only thing shared: any
// thread may signal it, and a signalled event ends a running exchange at once, makes `pause`
// return and turns `stopRequested` true. Each exchange reads on a short-lived thread of its own
// while the caller waits for a piece or the stop; the callbacks run on the caller's thread. On a
// stop the caller leaves at once; the reading thread, which alone opens, uses and closes its
// internet handles, ends when its current call does (download_exchange.h says when that is),
// touching nothing but state it shares with nobody else.
//
// Ownership: the caller owns the stop event and the window and keeps both alive as long as this
// object; this object owns the partial download file while it is open; each exchange's reading
// thread owns that exchange's internet handles. Failure is a result (empty, nothing, false, a DownloadEnd); nothing
// throws across the seam except std::bad_alloc.
#pragma once

#include <windows.h>

#include <array>
#include <filesystem>
#include <utility>

#include "platform/win32/unique_handle.h"
#include "updater/updater.h"

namespace nimbo::updater::win32 {

using nimbo::win32::FileHandleTraits;
using nimbo::win32::KernelHandleTraits;
using nimbo::win32::NullableHandleTraits;
using nimbo::win32::UniqueFile;
using nimbo::win32::UniqueHandle;
using nimbo::win32::UniqueKernelHandle;

// ECDSA P-256 public key as raw X || Y; all zero means "no key", and then nothing verifies.
using PublicKey = std::array<unsigned char, 64>;

// The folder of the running program's executable: both programs' program folder.
std::filesystem::path programFolder();

// The window class of the main program's bar; the same text as the shell's own name for it,
// which a test holds them to (the updater does not include the shell).
inline constexpr wchar_t kMainBarWindowClass[] = L"NimboMainBar";

class Win32UpdaterSystem final : public UpdaterSystem {
 public:
  // `folder`: the program folder every file name is joined to. `window` receives the messages of
  // update_messages.h (null: none are sent). `stopEvent`: a manual-reset event (null: nothing
  // ever stops early).
  Win32UpdaterSystem(std::filesystem::path folder, HWND window, HANDLE stopEvent, const PublicKey& key);
  ~Win32UpdaterSystem() override = default;
  Win32UpdaterSystem(const Win32UpdaterSystem&) = delete;
  Win32UpdaterSystem& operator=(const Win32UpdaterSystem&) = delete;

  // A named mutex per program folder ("Local\\": this session), held until this object goes.
  bool claimUpdater() override;
  std::uint64_t nowMs() override;

  // Empty unless the status is 200 and the whole announced body arrived within a minute; a body
  // over 1 MiB is a failure too (a manifest is a few hundred bytes, and a hostile server must
  // fill neither memory nor time).
  Bytes fetch(const std::string& url) override;
  // Complete on a read of no data, which WinINet also gives when the server closes early: the
  // caller compares what arrived with the length it expects. A stop gives NoAnswer before the
  // status and Broken after it, never Complete; the time running out gives TimedOut. The body
  // comes in reads of kDownloadReadSize (download_exchange.h): what a failed read had gathered
  // is never handed on, so a resumed attempt fetches at most that much again.
  DownloadEnd download(const std::string& url, std::uint64_t offset, std::uint64_t timeoutMs,
                       const std::function<bool(const Answer&)>& onAnswer,
                       const std::function<bool(std::string_view)>& onPiece) override;

  std::optional<Bytes> readFile(const std::string& name) override;
  std::optional<std::uint64_t> fileSize(const std::string& name) override;
  // One partial file at a time: opening another closes the first. Appends go straight to the
  // system (no buffer of ours), so a stop loses nothing that was appended.
  bool openPartial(const std::string& name, bool truncate) override;
  bool appendPartial(std::string_view bytes) override;
  void closePartial() override;
  // True when the file is gone afterwards (deleted now, or it was not there).
  bool removeFile(const std::string& name) override;
  bool renameFile(const std::string& from, const std::string& to) override;
  bool replaceFile(const std::string& from, const std::string& to) override;
  bool writeFile(const std::string& name, std::string_view bytes) override;
  // The handle allows reading to others, no writing and no deleting or renaming, so the file
  // cannot change or move between the hash and the rename, which goes through the same handle
  // (FileRenameInfo).
  std::optional<FileDigest> openVerified(const std::string& name) override;
  bool renameVerified(const std::string& to) override;
  void closeVerified() override;
  bool verifySignature(std::string_view message, const Signature& signature) override;
  // VS_FIXEDFILEINFO's file version of the file's version resource.
  std::optional<std::string> programVersion(const std::string& name) override;

  // Only processes whose full image path is this folder's `name` and whose session is ours; waits
  // up to 5 s for each to go, so that its file can be renamed.
  void endProgram(const std::string& name) override;
  bool startProgram(const std::string& name) override;
  // A visible top-level window of class kMainBarWindowClass that belongs to the started process.
  bool waitForMainWindow(int timeoutMs) override;
  void endStartedProgram() override;

  void pause(int milliseconds) override;
  bool stopRequested() override;

  void showWindow() override;
  void setMessage(Message message) override;
  void setProgress(int percent) override;

 private:
  std::filesystem::path pathOf(const std::string& name) const;

  const std::filesystem::path folder_;
  const HWND window_;
  const HANDLE stop_;
  const PublicKey key_;
  UniqueFile partial_;
  UniqueFile verified_;
  UniqueKernelHandle started_;  // the process startProgram made last
  UniqueKernelHandle claim_;    // the updater's mutex
  // What the window was last told: a piece that leaves the whole percentage as it was posts
  // nothing, so a fast line does not flood the window with messages.
  int postedPercent_ = -2;
};

}  // namespace nimbo::updater::win32

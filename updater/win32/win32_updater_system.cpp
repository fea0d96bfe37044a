/*
 * Carries out the updater's system operations on Windows: files named relative to the program
 * folder, HTTP fetches and downloads through runExchange, SHA-256 and ECDSA P-256 checks through
 * BCrypt, and starting or ending programs. Names arrive as narrow text and pathOf turns each into
 * a wide path under folder_. Some calls come in sequences that share a held handle: openPartial,
 * appendPartial and closePartial use partial_; openVerified, renameVerified and closeVerified use
 * verified_; startProgram, waitForMainWindow and endStartedProgram use started_. The stop event
 * cuts fetches, pauses and window waits short. Window updates are only posted, never sent.
 */
#include "updater/win32/win32_updater_system.h"

#include <bcrypt.h>
#include <tlhelp32.h>
#include <winver.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/win32/wide_text.h"
#include "updater/http_answer.h"
#include "updater/win32/download_exchange.h"
#include "updater/win32/update_messages.h"

#ifndef BCRYPT_SUCCESS
// Defined here only when the SDK headers lack them; a non-negative NTSTATUS counts as success.
#define BCRYPT_SUCCESS(status) (((NTSTATUS)(status)) >= 0)
#endif
#ifndef BCRYPT_ECDSA_PUBLIC_P256_MAGIC
#define BCRYPT_ECDSA_PUBLIC_P256_MAGIC 0x31534345
#endif
#ifndef BCRYPT_ECDSA_P256_ALGORITHM
#define BCRYPT_ECDSA_P256_ALGORITHM L"ECDSA_P256"
#endif
#ifndef BCRYPT_ECCPUBLIC_BLOB
#define BCRYPT_ECCPUBLIC_BLOB L"ECCPUBLICBLOB"
#endif

namespace nimbo::updater::win32 {
namespace {

// Release functions for the BCrypt handle wrappers below, so every early return in the hashing and
// verifying code frees what it opened.
void closeAlgorithm(BCRYPT_ALG_HANDLE handle) noexcept { BCryptCloseAlgorithmProvider(handle, 0); }
void destroyHash(BCRYPT_HASH_HANDLE handle) noexcept { BCryptDestroyHash(handle); }
void destroyKey(BCRYPT_KEY_HANDLE handle) noexcept { BCryptDestroyKey(handle); }
using AlgorithmTraits = NullableHandleTraits<BCRYPT_ALG_HANDLE, &closeAlgorithm>;
using HashTraits = NullableHandleTraits<BCRYPT_HASH_HANDLE, &destroyHash>;
using KeyTraits = NullableHandleTraits<BCRYPT_KEY_HANDLE, &destroyKey>;

// Upper bound on a fetched body, checked against both the announced Content-Length and the bytes
// actually gathered.
constexpr std::size_t kMaxFetchSize = 1u << 20;
// How long ending a process waits for it to be gone after TerminateProcess; after that the code
// moves on whether or not it has exited.
constexpr DWORD kEndProcessWaitMs = 5000;
// A manifest is a few hundred bytes: a minute is ample, and a trickling server cannot hold the
// check (nor the bar's own check at start) for longer.
constexpr std::uint64_t kFetchTimeoutMs = 60000;
// Step between window searches in waitForMainWindow; the wait on the process handle returns early
// if the program exits.
constexpr DWORD kWindowPollMs = 100;

bool signalled(HANDLE event) { return event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// Request lines for download, with CR LF between them and none after the last, as runExchange
// expects. A nonzero offset asks for the rest of the file: offset 4096 adds "Range:bytes=4096-",
// while offset 0 asks for the whole file.
std::wstring downloadHeaders(std::uint64_t offset) {
  std::wstring headers =
      L"Accept: */*\r\n"
      L"Accept-Language: zh-cn\r\n"
      L"Accept-Encoding: gzip, deflate\r\n"
      L"User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)";
  if (offset > 0) headers += L"\r\nRange:bytes=" + std::to_wstring(offset) + L"-";
  return headers;
}

// SHA-256 of bytes read through `file` from its start; the size read comes back in `size`.
std::optional<Sha256> hashFile(HANDLE file, std::uint64_t& size) {
  LARGE_INTEGER zero{};
  // Starts from offset 0 whatever the handle's position, so the size returned is the count of
  // bytes actually hashed.
  if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) return std::nullopt;
  BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&rawAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return std::nullopt;
  UniqueHandle<AlgorithmTraits> algorithm(rawAlgorithm);
  BCRYPT_HASH_HANDLE rawHash = nullptr;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm.get(), &rawHash, nullptr, 0, nullptr, 0, 0))) return std::nullopt;
  UniqueHandle<HashTraits> hash(rawHash);
  // Reads 64 KiB at a time until ReadFile reports 0 bytes at the end of the file. Any read or hash
  // failure returns nullopt, and the wrappers release the hash and the algorithm.
  std::vector<unsigned char> buffer(64 * 1024);
  size = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    size += got;
    if (!BCRYPT_SUCCESS(BCryptHashData(hash.get(), buffer.data(), got, 0))) return std::nullopt;
  }
  Sha256 digest{};
  if (!BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0)))
    return std::nullopt;
  return digest;
}

std::optional<Sha256> hashBytes(std::string_view bytes) {
  BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&rawAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return std::nullopt;
  UniqueHandle<AlgorithmTraits> algorithm(rawAlgorithm);
  Sha256 digest{};
  // BCrypt takes a non-const buffer but does not write it.
  std::string copy(bytes);
  if (!BCRYPT_SUCCESS(BCryptHash(algorithm.get(), nullptr, 0, reinterpret_cast<PUCHAR>(copy.data()),
                                 static_cast<ULONG>(copy.size()), digest.data(), static_cast<ULONG>(digest.size()))))
    return std::nullopt;
  return digest;
}

// Ordinal and case-insensitive, so executable names and paths match regardless of case and without
// locale rules.
bool sameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring imagePath(HANDLE process) {
  // Sized for the longest path the system returns; size comes back as the characters written. On
  // failure the result is empty, so the process never matches in endProgram.
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
  path.resize(size);
  return path;
}

// The full path of a file as the system spells it, so that two spellings of one path compare
// equal (short names, "..", a relative start).
std::wstring fullPath(const std::filesystem::path& path) {
  std::wstring full(32768, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // If the full path cannot be formed, the path as given is used. If the long form fails, for
  // example because the file is missing, the full form is kept.
  if (n == 0 || n >= full.size()) return path.wstring();
  full.resize(n);
  std::wstring longer(32768, L'\0');
  n = GetLongPathNameW(full.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
  if (n == 0 || n >= longer.size()) return full;
  longer.resize(n);
  return longer;
}

// Carries the process id into findBar and the result back out through the LPARAM of EnumWindows.
struct BarSearch {
  DWORD processId;
  bool found;
};

// Returns TRUE to keep enumerating past windows of other processes, hidden windows and other
// classes. It returns FALSE to stop at the first visible main-bar window of that process.
BOOL CALLBACK findBar(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<BarSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search.processId || !IsWindowVisible(window)) return TRUE;
  wchar_t name[64];
  const int n = GetClassNameW(window, name, 64);
  if (n <= 0 || std::wstring_view(name, static_cast<std::size_t>(n)) != kMainBarWindowClass) return TRUE;
  search.found = true;
  return FALSE;
}

}  // namespace

// GetModuleFileNameW returns the number of characters copied, so resize drops the unused tail; on
// failure n is 0 and the folder is an empty path.
std::filesystem::path programFolder() {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(n);
  return std::filesystem::path(path).parent_path();
}

Win32UpdaterSystem::Win32UpdaterSystem(std::filesystem::path folder, HWND window, HANDLE stopEvent, const PublicKey& key)
    : folder_(std::move(folder)), window_(window), stop_(stopEvent), key_(key) {}

// Every name from the updater logic is taken relative to folder_, after wideFromGbk turns its
// narrow text into a wide path.
std::filesystem::path Win32UpdaterSystem::pathOf(const std::string& name) const {
  return folder_ / nimbo::win32::wideFromGbk(name);
}

bool Win32UpdaterSystem::claimUpdater() {
  // A claim already held in claim_ succeeds again, so a second call in the same run is not refused
  // by this object's own mutex.
  if (claim_) return true;
  // Mutex names cannot hold backslashes: the folder goes in as a hash of its upper-case path.
  std::wstring path = fullPath(folder_);
  CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  // Folds each UTF-16 unit of the upper-cased full path into a 64-bit value, so two spellings of
  // one folder that differ in case or in ".." name the same mutex.
  std::uint64_t hash = 14695981039346656037ull;
  for (wchar_t c : path) {
    hash ^= static_cast<std::uint16_t>(c);
    hash *= 1099511628211ull;
  }
  wchar_t name[64];
  // The Local prefix confines the mutex to the current session; %016llx always gives 16 hex
  // digits, which fits the 64-character buffer.
  swprintf(name, 64, L"Local\\NimboUpdate-%016llx", static_cast<unsigned long long>(hash));
  UniqueKernelHandle mutex(CreateMutexW(nullptr, TRUE, name));
  // ERROR_ALREADY_EXISTS means another updater for the same folder holds the mutex; the handle
  // opened here is then closed by its wrapper and the claim fails.
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return false;
  claim_ = std::move(mutex);
  return true;
}

std::uint64_t Win32UpdaterSystem::nowMs() { return GetTickCount64(); }

Bytes Win32UpdaterSystem::fetch(const std::string& url) {
  Bytes body;
  // announced holds the server's Content-Length when one was sent. A body is returned only if the
  // exchange completed and, when a length was announced, matches it exactly; every failure gives
  // an empty body.
  std::optional<std::uint64_t> announced;
  // A manifest is small enough that reads of what has arrived cost nothing, and the main program,
  // which fetches it too and runs on for days, then gets its reading thread back from a trickling
  // server at the next byte instead of when a whole read has filled.
  const DownloadEnd end = runExchange(
      stop_, nimbo::win32::wideFromGbk(url), {}, Reads::Arrived, kFetchTimeoutMs,
      [&](const Answer& answer) {
        if (answer.contentLength) announced = parseContentLength(*answer.contentLength);
        // A non-200 status or an announced size over 1 MiB refuses the answer before any body is
        // read. A missing length passes, and the piece check below bounds the body instead.
        return answer.status == 200 && announced.value_or(0) <= kMaxFetchSize;
      },
      [&](std::string_view piece) {
        // Ends the exchange as Broken once the body would pass the limit: 1048000 bytes already
        // held plus a 1000-byte piece is refused.
        if (body.size() + piece.size() > kMaxFetchSize) return false;
        body.append(piece);
        return true;
      });
  // A connection closed early also ends with a read of no data.
  if (end != DownloadEnd::Complete || (announced && body.size() != *announced)) return {};
  return body;
}

DownloadEnd Win32UpdaterSystem::download(const std::string& url, std::uint64_t offset, std::uint64_t timeoutMs,
                                         const std::function<bool(const Answer&)>& onAnswer,
                                         const std::function<bool(std::string_view)>& onPiece) {
  // Uses whole reads, so the body arrives in full halves. The offset becomes a Range line so that
  // a partial file can be resumed.
  return runExchange(stop_, nimbo::win32::wideFromGbk(url), downloadHeaders(offset), Reads::Whole, timeoutMs, onAnswer,
                     onPiece);
}

std::optional<Bytes> Win32UpdaterSystem::readFile(const std::string& name) {
  // Shares read, write and delete so that a file another process holds open can still be read.
  UniqueFile file(CreateFileW(pathOf(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  LARGE_INTEGER size{};
  // Sizes above 2^31-1 bytes are refused, so the whole file fits one ReadFile call whose count is
  // a DWORD.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > 0x7FFFFFFFu)
    return std::nullopt;
  Bytes bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  // An empty file needs no read and comes back as empty Bytes rather than nullopt; a short read
  // counts as failure.
  if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                         got != bytes.size()))
    return std::nullopt;
  return bytes;
}

std::optional<std::uint64_t> Win32UpdaterSystem::fileSize(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A directory of that name counts as no file. The two 32-bit halves are joined into the 64-bit
  // size.
  if (!GetFileAttributesExW(pathOf(name).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::nullopt;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool Win32UpdaterSystem::openPartial(const std::string& name, bool truncate) {
  // Closes any earlier partial file first without flushing it; only closePartial puts the bytes on
  // the disk.
  partial_.reset();
  UniqueFile file(CreateFileW(pathOf(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER zero{};
  // Positions at the end so that appends continue a resumed download; with truncate the file is
  // empty and the end is 0.
  if (!SetFilePointerEx(file.get(), zero, nullptr, FILE_END)) return false;
  partial_ = std::move(file);
  return true;
}

bool Win32UpdaterSystem::appendPartial(std::string_view bytes) {
  if (!partial_) return false;
  while (!bytes.empty()) {
    // Writes in pieces of at most 1 GiB so each count fits a DWORD. A write of zero bytes counts
    // as failure so the loop cannot spin forever.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(partial_.get(), bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

void Win32UpdaterSystem::closePartial() {
  // On the disk before anything is renamed: a power cut after the swap must not leave a program
  // file of zeros behind the new name.
  if (partial_) FlushFileBuffers(partial_.get());
  partial_.reset();
}

bool Win32UpdaterSystem::removeFile(const std::string& name) {
  // A file that is already gone counts as removed, so removing the same file twice succeeds.
  if (DeleteFileW(pathOf(name).c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool Win32UpdaterSystem::renameFile(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails if the target exists. MOVEFILE_WRITE_THROUGH
  // makes the call return only after the move is on the disk.
  return MoveFileExW(pathOf(from).c_str(), pathOf(to).c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool Win32UpdaterSystem::replaceFile(const std::string& from, const std::string& to) {
  // One rename over the old file: the target is never missing, even if the power goes.
  return MoveFileExW(pathOf(from).c_str(), pathOf(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
         FALSE;
}

bool Win32UpdaterSystem::writeFile(const std::string& name, std::string_view bytes) {
  return files::replaceFileContents(pathOf(name), bytes);
}

std::optional<FileDigest> Win32UpdaterSystem::openVerified(const std::string& name) {
  verified_.reset();
  // The rename by handle in renameVerified needs DELETE access. Sharing only reading keeps other
  // writers out while the handle is open.
  UniqueFile file(CreateFileW(pathOf(name).c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return std::nullopt;
  FileDigest digest;
  const std::optional<Sha256> sha = hashFile(file.get(), digest.size);
  if (!sha) return std::nullopt;
  digest.sha256 = *sha;
  // The handle stays in verified_ until renameVerified or closeVerified, so the file that was
  // hashed is the file that gets renamed.
  verified_ = std::move(file);
  return digest;
}

bool Win32UpdaterSystem::renameVerified(const std::string& to) {
  if (!verified_) return false;
  const std::wstring target = pathOf(to).wstring();
  // FILE_RENAME_INFO ends in the name; the structure is allocated with room for it.
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  // Set to FALSE, so the rename fails if the target name is already taken.
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  // The length counts bytes without the terminator; the terminator is still written, inside the
  // extra room in the buffer.
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::copy(target.begin(), target.end(), info->FileName);
  info->FileName[target.size()] = L'\0';
  return SetFileInformationByHandle(verified_.get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

void Win32UpdaterSystem::closeVerified() { verified_.reset(); }

bool Win32UpdaterSystem::verifySignature(std::string_view message, const Signature& signature) {
  // A key of all zeros fails every check before BCrypt is called at all.
  if (std::all_of(key_.begin(), key_.end(), [](unsigned char b) { return b == 0; })) return false;
  std::optional<Sha256> digest = hashBytes(message);
  if (!digest) return false;
  BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&rawAlgorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) return false;
  UniqueHandle<AlgorithmTraits> algorithm(rawAlgorithm);

  // The import blob is the BCRYPT_ECCKEY_BLOB header, giving the magic and a 32-byte coordinate
  // length, followed by the 64 key bytes.
  std::array<unsigned char, sizeof(BCRYPT_ECCKEY_BLOB) + 64> blob{};
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  std::copy_n(reinterpret_cast<const unsigned char*>(&header), sizeof header, blob.begin());
  std::copy(key_.begin(), key_.end(), blob.begin() + sizeof header);
  BCRYPT_KEY_HANDLE rawKey = nullptr;
  if (!BCRYPT_SUCCESS(BCryptImportKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &rawKey, blob.data(),
                                          static_cast<ULONG>(blob.size()), 0)))
    return false;
  UniqueHandle<KeyTraits> key(rawKey);
  // BCrypt takes a non-const signature but does not write it.
  Signature signatureCopy = signature;
  // The message's SHA-256 digest is what gets verified, and only status 0 counts as a valid
  // signature.
  return BCryptVerifySignature(key.get(), nullptr, digest->data(), static_cast<ULONG>(digest->size()),
                               signatureCopy.data(), static_cast<ULONG>(signatureCopy.size()), 0) == 0;
}

std::optional<std::string> Win32UpdaterSystem::programVersion(const std::string& name) {
  // version.dll is not one of the system's known libraries: linked, it would be looked for in the
  // program folder before anything else, and this code is in tarn.exe too. Taken from System32
  // by name instead, only when needed.
  static const HMODULE library = LoadLibraryExW(L"version.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The static handle is loaded on the first call and kept for the process; if it fails to load,
  // every call returns nullopt.
  if (library == nullptr) return std::nullopt;
  using SizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
  const auto infoSize = reinterpret_cast<SizeFn>(reinterpret_cast<void*>(GetProcAddress(library, "GetFileVersionInfoSizeW")));
  const auto info = reinterpret_cast<InfoFn>(reinterpret_cast<void*>(GetProcAddress(library, "GetFileVersionInfoW")));
  const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(library, "VerQueryValueW")));
  if (!infoSize || !info || !query) return std::nullopt;

  const std::wstring path = pathOf(name).wstring();
  DWORD ignored = 0;
  const DWORD size = infoSize(path.c_str(), &ignored);
  // Zero means the file has no version resource or cannot be read.
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> data(size);
  if (!info(path.c_str(), 0, size, data.data())) return std::nullopt;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!query(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD)
    return std::nullopt;
  return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
}

void Win32UpdaterSystem::endProgram(const std::string& name) {
  // Candidates are filtered cheaply first, by executable name and by sharing this process's
  // session. Only then is each one opened and its full image path compared with the wanted path,
  // so a program with the same name in another folder is left running.
  const std::wstring wanted = fullPath(pathOf(name));
  const std::wstring fileName = pathOf(name).filename().wstring();
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return;
  HANDLE rawSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (rawSnapshot == INVALID_HANDLE_VALUE) return;
  UniqueKernelHandle snapshot(rawSnapshot);
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    DWORD theirs = 0;
    if (entry.th32ProcessID == self || !sameText(entry.szExeFile, fileName) ||
        !ProcessIdToSessionId(entry.th32ProcessID, &theirs) || theirs != session)
      continue;
    UniqueKernelHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process || !sameText(fullPath(imagePath(process.get())), wanted)) continue;
    // Each match is ended in turn, with a wait of up to five seconds for it to exit. A process
    // that cannot be opened is skipped, and so is one whose path differs.
    if (TerminateProcess(process.get(), 1)) WaitForSingleObject(process.get(), kEndProcessWaitMs);
  }
}

bool Win32UpdaterSystem::startProgram(const std::string& name) {
  // Drops any earlier started process, so only the latest start is waited for or ended.
  started_.reset();
  const std::wstring path = pathOf(name).wstring();
  // The quoted path is argument zero, so a path with spaces stays one argument; the working folder
  // is the program folder.
  std::wstring commandLine = L"\"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &startup,
                      &info))
    return false;
  // The thread handle is closed at once, while the process handle stays in started_ for
  // waitForMainWindow and endStartedProgram.
  UniqueKernelHandle thread(info.hThread);
  started_.reset(info.hProcess);
  return true;
}

bool Win32UpdaterSystem::waitForMainWindow(int timeoutMs) {
  if (!started_) return false;
  const DWORD processId = GetProcessId(started_.get());
  // A negative timeout counts as zero, which means one search followed by false if the bar is not
  // found.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
  for (;;) {
    BarSearch search{processId, false};
    EnumWindows(&findBar, reinterpret_cast<LPARAM>(&search));
    if (search.found) return true;
    const ULONGLONG now = GetTickCount64();
    // The deadline and the stop are checked only after a search, so a bar that is already up is
    // found even with a timeout of 0.
    if (now >= deadline || stopRequested()) return false;
    // Returns at once when the program has ended: it will show no bar any more.
    if (WaitForSingleObject(started_.get(), static_cast<DWORD>(std::min<ULONGLONG>(kWindowPollMs, deadline - now))) ==
        WAIT_OBJECT_0)
      return false;
  }
}

void Win32UpdaterSystem::endStartedProgram() {
  if (!started_) return;
  // Ends only the process that startProgram created, and releases the handle whether or not the
  // process has exited.
  if (TerminateProcess(started_.get(), 1)) WaitForSingleObject(started_.get(), kEndProcessWaitMs);
  started_.reset();
}

void Win32UpdaterSystem::pause(int milliseconds) {
  // Waiting on the stop event lets a stop cut the pause short; a negative value does not pause at
  // all.
  const DWORD ms = milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0;
  if (stop_ != nullptr)
    WaitForSingleObject(stop_, ms);
  else
    Sleep(ms);
}

bool Win32UpdaterSystem::stopRequested() { return signalled(stop_); }

void Win32UpdaterSystem::showWindow() {
  // Posted, never sent, so the worker never waits on the UI thread. With no window, as in the main
  // program's check, nothing happens.
  if (window_ != nullptr) PostMessageW(window_, kMsgShow, 0, 0);
}

void Win32UpdaterSystem::setMessage(Message message) {
  if (window_ != nullptr) PostMessageW(window_, kMsgMessage, static_cast<WPARAM>(message), 0);
}

void Win32UpdaterSystem::setProgress(int percent) {
  // A repeat of the last posted figure is not posted again. The figure is stored only when the
  // post succeeds, so a failed post is retried on the next call.
  if (window_ == nullptr || percent == postedPercent_) return;
  if (PostMessageW(window_, kMsgProgress, static_cast<WPARAM>(static_cast<INT_PTR>(percent)), 0)) postedPercent_ = percent;
}

}  // namespace nimbo::updater::win32

// One HTTP GET of the updater, run on a reading thread of its own while the calling thread waits
// for the answer, for each read of the body, for its stop event or for its time limit, whichever
// comes first.
//
// The body passes through one buffer of two halves: while the caller hands one half on (and the
// file is written), the reading thread fills the other. Whole reads block until the half is full
// or the body ends: a read that fails hands on nothing it gathered, but the half before it has
// been handed on already, so a dropped line costs at most one read again. Reads of what has
// arrived return as soon as anything has (a few KiB per call under Wine, slow for a large body),
// so an exchange given up on lets its thread go at the next byte.
//
// Threads: the reading thread alone opens, uses and closes its Internet handles. On a stop or at
// the time limit the caller leaves at once; the reading thread ends when its current call does,
// touching only state it shares with nobody but the exchange that let it go. A call ends when the
// line has been silent for the receive time-out on the request; a whole read also when its half
// is full or the body ends, so a server that trickles keeps it to the end of that half (the
// updater ends first: a download that ran out of time or was stopped ends it).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "updater/updater.h"

namespace nimbo::updater::win32 {

// The size of one read of the body; the buffer holds two.
inline constexpr unsigned long kDownloadReadSize = 512ul * 1024;
// The most bytes handed to `onPiece` at once.
inline constexpr unsigned long kDownloadPieceSize = 10240;

enum class Reads { Whole, Arrived };

// NoAnswer when the stop came before the status (or the thread could not start), Broken after;
// TimedOut once `timeoutMs` have passed, whatever the server was doing; Refused when `onAnswer`
// said no. `headers`: extra request lines, CR LF between them (empty: none). `stop` may be null.
DownloadEnd runExchange(HANDLE stop, std::wstring url, std::wstring headers, Reads reads, std::uint64_t timeoutMs,
                        const std::function<bool(const Answer&)>& onAnswer,
                        const std::function<bool(std::string_view)>& onPiece);

}  // namespace nimbo::updater::win32

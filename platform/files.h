// File seam: whole-file writes that never leave a half-written file behind.
#pragma once

#include <filesystem>
#include <string_view>

namespace nimbo::files {

// Writes `bytes` to a new file beside `path`, flushes it and moves it over `path` in one step,
// so readers see either the old or the new content. False (and `path` untouched) on any failure.
bool replaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace nimbo::files

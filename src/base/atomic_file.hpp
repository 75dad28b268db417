#pragma once
// Whole-file writes that a crash or a power cut cannot leave half done.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tavrix::base {

// Writes bytes to a temporary file "<name>.tmp-XXXXXX" in the same directory, flushes (fsync), renames it over
// `path`, then fsyncs the directory. On failure the old file is untouched and the temporary file removed.
// A failed flush of the directory after the rename is reported too (the new file is then in place).
// A file that is replaced keeps its permission bits; a new file gets the usual mode of a created file (0666 less
// the umask). Blocking: run it on the blocking pool.
std::error_code write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Moves the file at `path` aside, to "<path>.corrupt-<stamp>", or, when that name is taken, to the first free one
// of "<path>.corrupt-<stamp>-1", "-2", …: never over another file, so repeated stamps keep every copy.
// `moved_to` is the name used. Blocking.
std::error_code move_aside(const std::filesystem::path& path, std::int64_t stamp, std::filesystem::path& moved_to);

// How long a temporary file stays untouched before it counts as left behind by a save that was cut short.
inline constexpr std::chrono::seconds kStaleTempFileAge{60};

// Removes our own stale temporary files of `file_name` ("<file_name>.tmp-*") in `dir`: those last written at
// least kStaleTempFileAge ago (a newer one may belong to a save in another process).
// Only regular files and links are removed; a missing or unreadable directory is no error. Blocking.
void remove_stale_temp_files(const std::filesystem::path& dir, std::string_view file_name);

}  // namespace tavrix::base

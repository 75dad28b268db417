#pragma once
// Whole-file reads of the program's own data files, bounded, that never wait on a pipe or a device.
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace tavrix::base {

// The largest data file read whole (game notes, LP histories, config.json).
inline constexpr std::size_t kMaxDataFileBytes = std::size_t{64} << 20;

struct FileRead {
    enum class Status {
        Ok,          // `bytes` holds the whole file
        Missing,     // no file at the path (ENOENT)
        NotRegular,  // a directory, pipe, socket or device (`error` is EISDIR for a directory)
        TooLarge,    // more than the bound (`error` is EFBIG)
        Error,       // opening, looking at or reading it failed (`error` is the system's error)
    };
    Status status = Status::Error;
    std::error_code error;
    std::string bytes;

    bool ok() const { return status == Status::Ok; }
    // The system's text of `error`; "Not a regular file" for a pipe, socket or device.
    std::string error_text() const;
};

// Reads the file at `path` (links are followed) when it is a regular file of at most `max_bytes`. The file is
// opened without waiting (O_NONBLOCK, so a pipe with no writer answers at once) and every check is made on the
// opened descriptor; at most `max_bytes` + 1 bytes are ever read, so a file that grows while it is read is TooLarge
// too. Nothing is written, moved or created. Blocking: run it on the blocking pool.
FileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace tavrix::base

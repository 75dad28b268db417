/*
 * Reads a whole regular file into memory under a size bound and reports each outcome as a status.
 * The path is opened once, and type and size are checked on that descriptor, so a path that is
 * replaced meanwhile cannot change what was checked. The size from fstat only refuses early and
 * sizes the first buffer; the read loop finds the real end.
 */
#include "base/file_read.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd.hpp"

namespace tavrix::base {

namespace {

std::error_code sys_error(int err) { return {err, std::system_category()}; }

// An err of 0 leaves `error` empty, which error_text() relies on to pick its own wording for
// NotRegular.
FileRead failed(FileRead::Status status, int err) {
    FileRead out;
    out.status = status;
    out.error = err ? sys_error(err) : std::error_code();
    return out;
}

}  // namespace

std::string FileRead::error_text() const {
    if (status == Status::NotRegular && !error) return "Not a regular file";
    return error.message();
}

FileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return failed(err == ENOENT ? FileRead::Status::Missing : FileRead::Status::Error, err);
    }
    const Fd closer(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failed(FileRead::Status::Error, errno);
    if (S_ISDIR(st.st_mode)) return failed(FileRead::Status::NotRegular, EISDIR);
    if (!S_ISREG(st.st_mode)) return failed(FileRead::Status::NotRegular, 0);
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > max_bytes)
        return failed(FileRead::Status::TooLarge, EFBIG);
    // Reads of a regular file do not wait anyway; plain blocking reads leave no EAGAIN to handle.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return failed(FileRead::Status::Error, errno);

    FileRead out;
    // One byte past the bound tells a file that grew beyond it from one that ends there.
    const std::size_t limit = max_bytes + 1;
    std::string& bytes = out.bytes;
    // The extra byte leaves room for the read that returns 0: a file of 10 bytes gets a buffer of
    // 11 and ends without growing it.
    bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, limit));
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() >= limit) break;
            // Reached when the file holds more than fstat said, as files under /proc that report
            // size 0 do.
            bytes.resize(std::min(limit, std::max<std::size_t>(bytes.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(FileRead::Status::Error, errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > max_bytes) return failed(FileRead::Status::TooLarge, EFBIG);
    bytes.resize(got);
    out.status = FileRead::Status::Ok;
    return out;
}

}  // namespace tavrix::base

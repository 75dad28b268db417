// Writing the installer into a private directory and starting it detached.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/update_detail.hpp"

#include "base/fd.hpp"
#include "base/process.hpp"


namespace tavrix::commands::update_detail {

namespace {

// Turns an errno value, or the code a posix_spawn function returns, into text.
std::string system_message(int err) { return std::generic_category().message(err); }

}  // namespace

// Creates a new directory, then the file in it, and undoes both steps if a later one fails.
Result<std::filesystem::path, std::string> write_private(std::string_view name, std::string_view bytes) {
    std::error_code ec;
    const auto tmp = std::filesystem::temp_directory_path(ec);
    if (ec) return Err{ec.message()};
    // mkdtemp replaces the six X characters in place, so this must be a writable string, and it
    // creates the directory with mode 0700.
    std::string dir = (tmp / "tavrix-update-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) return Err{system_message(errno)};

    const std::filesystem::path file = std::filesystem::path(dir) / std::string(name);
    // O_EXCL makes the open fail if the name already exists, and O_CLOEXEC keeps the descriptor
    // out of programs started meanwhile.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) {
        // Saved first, because rmdir may overwrite errno.
        const int err = errno;
        ::rmdir(dir.c_str());
        return Err{system_message(err)};
    }
    int err = base::write_all(fd, bytes).value();
    // close can report a delayed write error, so it counts as a failure too, but an earlier write
    // error is the one kept.
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        remove_private(file);
        return Err{system_message(err)};
    }
    return file;
}

// The file must go first, since rmdir removes only an empty directory. Errors are ignored.
void remove_private(const std::filesystem::path& file) {
    ::unlink(file.c_str());
    ::rmdir(file.parent_path().c_str());
}

// The spawn functions return their error code instead of setting errno, so `rc` carries the first
// failure and every later step is skipped once it is nonzero.
Result<Unit, std::string> launch_detached(const std::filesystem::path& program) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) return Err{system_message(rc)};
    if (int rc = posix_spawnattr_init(&attr); rc != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return Err{system_message(rc)};
    }

    int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Runs after the three opens, so the child keeps only descriptors 0, 1 and 2.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // A session of its own, no blocked signals and default dispositions, whatever this thread had.
    sigset_t empty;
    sigset_t all;
    sigemptyset(&empty);
    sigfillset(&all);
    // The mask and the default-signal set below take effect only because their flags are set here.
    if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &empty);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);

    pid_t pid = -1;
    const std::string path = program.string();
    // The argument list holds just the program path as argv[0] and the closing null that
    // posix_spawn requires.
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    base::ChildEnvironment env;
    if (rc == 0) rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, env.data());

    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return Err{system_message(rc)};

    // Nothing waits for the installer; only its exit status is collected, so that it leaves no zombie. Without a
    // thread for that the installer runs all the same.
    (void)base::reap_in_background(pid);
    return Unit{};
}

}  // namespace tavrix::commands::update_detail

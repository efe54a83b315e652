/*
 * Reads a regular file into a string through a single POSIX descriptor, using the size from fstat
 * both for the limit check and to size the buffer.
 */
#include "engine/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

FileRead readSmallFile(const std::filesystem::path& file, std::uint64_t maxBytes, std::string& text,
                       std::uint64_t* size) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        return FileRead::Unreadable;
    }
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return FileRead::TooLarge;
    }
    text.assign(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        // A signal that interrupts the read is no failure; the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Cuts the zero filler if the file shrank after fstat.
    text.resize(got);
    return FileRead::Ok;
}

}  // namespace engine

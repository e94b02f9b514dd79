#include "model/read_file.h"

#include <algorithm>
#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace korvan {

namespace {

// Bytes read per call; the buffer grows only as far as the file goes.
constexpr std::size_t kChunk = 64 * 1024;

// Reads up to limit + 1 bytes with `readSome(buffer, size)` (bytes read, 0 at the end, -1 on a
// failure), so that a file longer than the limit is told without reading the rest of it.
template <class ReadSome>
FileBytes ReadUpTo(std::size_t limit, ReadSome&& readSome) {
    FileBytes out;
    out.status = ReadFileStatus::kReadFailed;
    const std::size_t wanted = limit + 1;
    std::size_t got = 0;
    try {
        while (got < wanted) {
            out.bytes.resize(got + std::min(kChunk, wanted - got));
            const long long n = readSome(out.bytes.data() + got, out.bytes.size() - got);
            if (n < 0) {
                out.bytes.clear();
                return out;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
    } catch (const std::bad_alloc&) {
        out.bytes.clear();
        return out;
    }
    out.bytes.resize(std::min(got, limit));
    out.truncated = got > limit;
    out.status = ReadFileStatus::kOk;
    return out;
}

}  // namespace

#ifdef _WIN32

FileBytes ReadRegularFile(const std::filesystem::path& path, std::size_t limit) {
    FileBytes out;
    // A folder cannot be opened as a file at all; say what it is rather than "no right".
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        out.status = ReadFileStatus::kNotRegular;
        return out;
    }
    // Opening does not wait: a pipe whose server is busy answers ERROR_PIPE_BUSY at once.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        out.status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
                         ? ReadFileStatus::kMissing
                     : error == ERROR_PIPE_BUSY ? ReadFileStatus::kNotRegular
                                                : ReadFileStatus::kCannotOpen;
        return out;
    }
    // CON, NUL, COM ports and pipes are character or pipe handles; only a disk file is read.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        out.status = ReadFileStatus::kNotRegular;
        return out;
    }
    out = ReadUpTo(limit, [&](std::uint8_t* buffer, std::size_t size) -> long long {
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!ReadFile(handle, buffer, ask, &got, nullptr)) {
            return -1;
        }
        return got;
    });
    CloseHandle(handle);
    return out;
}

#else

FileBytes ReadRegularFile(const std::filesystem::path& path, std::size_t limit) {
    FileBytes out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        out.status = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? ReadFileStatus::kMissing
                     : errno == ENXIO ? ReadFileStatus::kNotRegular  // a socket, a device without a driver
                                      : ReadFileStatus::kCannotOpen;
        return out;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        out.status = ReadFileStatus::kCannotOpen;
        return out;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        out.status = ReadFileStatus::kNotRegular;
        return out;
    }
    out = ReadUpTo(limit, [&](std::uint8_t* buffer, std::size_t size) -> long long {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, size);
            if (n >= 0 || errno != EINTR) {
                return n;
            }
        }
    });
    ::close(fd);
    return out;
}

#endif

}  // namespace korvan

#include "model/atomic_file.h"

#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace korvan {

namespace fs = std::filesystem;

namespace {

// The file a save through `path` replaces: a symbolic link is followed, link by link, so that the
// link stays and the file it names gets the new bytes. A loop of links ends after a bound.
fs::path ResolveLinks(fs::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            break;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// How often a new temporary name is tried when the one before already exists (left by a save
// that was killed, or taken by another process's save at the same moment).
constexpr int kNameAttempts = 100;

// A name beside the target for one attempt. The process id keeps forked processes, which share
// the generator's state, apart; the number keeps attempts apart.
fs::path TemporaryNameFor(const fs::path& target, unsigned long processId) {
    static std::mt19937_64 rng{std::random_device{}()};
    fs::path temporary = target;
    temporary += ".tmp" + std::to_string(processId) + "-" + std::to_string(rng() % 1000000000ull);
    return temporary;
}

// Writes and flushes the bytes; false when any of it failed.
bool WriteAll(std::FILE* file, std::span<const std::uint8_t> bytes, const FileWriteFn& write) {
    const std::size_t written = write ? write(bytes.data(), bytes.size(), file)
                                      : std::fwrite(bytes.data(), 1, bytes.size(), file);
    return written == bytes.size() && std::fflush(file) == 0 && std::ferror(file) == 0;
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

#ifdef _WIN32

namespace {

// The name in full, as the system resolves it against the current folder. ReplaceFileW does not
// take every relative name (wine refuses a bare file name such as "korvan.ini" with error 267),
// so the temporary file and the target are both named in full. A name the system cannot resolve
// is kept as given, and the calls below report it.
fs::path FullPath(const fs::path& path) {
    const std::wstring name = path.wstring();
    const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    return fs::path(full);
}

}  // namespace

AtomicWriteResult WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                                      const FileWriteFn& write) {
    const fs::path target = FullPath(ResolveLinks(path));
    fs::path temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kNameAttempts && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = TemporaryNameFor(target, GetCurrentProcessId());
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return AtomicWriteResult::kCannotCreate;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    std::FILE* file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr) {
        if (descriptor >= 0) {
            _close(descriptor);
        } else {
            CloseHandle(handle);
        }
        RemoveQuietly(temporary);
        return AtomicWriteResult::kWriteFailed;
    }
    bool ok = WriteAll(file, bytes, write) && FlushFileBuffers(handle) != 0;
    ok = std::fclose(file) == 0 && ok;  // closes the handle too
    if (!ok) {
        RemoveQuietly(temporary);
        return AtomicWriteResult::kWriteFailed;
    }
    // ReplaceFileW gives the new file the owner and access rights of the one it replaces; its
    // attributes are copied first, since not every system's ReplaceFileW carries them over. A
    // target that does not exist yet is simply renamed into place.
    std::error_code ec;
    const bool replacing = fs::is_regular_file(target, ec);
    if (replacing) {
        const DWORD attributes = GetFileAttributesW(target.c_str());
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKept) != 0) {
            SetFileAttributesW(temporary.c_str(), attributes & kKept);
        }
    }
    const bool moved =
        replacing ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                 nullptr, nullptr) != 0
                  : MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved) {
        RemoveQuietly(temporary);
        return AtomicWriteResult::kWriteFailed;
    }
    return AtomicWriteResult::kOk;
}

#else

namespace {

// Makes the rename durable. A file system that cannot sync folders (EINVAL) has nothing to do.
bool SyncFolder(const fs::path& folder) {
    const fs::path name = folder.empty() ? fs::path(".") : folder;
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return true;  // a folder this user may write but not read cannot be synced from here
    }
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
    ::close(descriptor);
    return synced;
}

}  // namespace

AtomicWriteResult WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                                      const FileWriteFn& write) {
    const fs::path target = ResolveLinks(path);
    struct stat earlier {};
    const bool replacing = ::stat(target.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode);

    fs::path temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < kNameAttempts && descriptor < 0; ++attempt) {
        temporary = TemporaryNameFor(target, static_cast<unsigned long>(::getpid()));
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        return AtomicWriteResult::kCannotCreate;
    }
    bool ok = true;
    if (replacing) {
        // The owner can be kept only by a user allowed to give files away; otherwise this user
        // owns the new file, as with any save.
        if (::fchown(descriptor, earlier.st_uid, earlier.st_gid) != 0 &&
            ::fchown(descriptor, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
            // neither: the new file belongs to this user and its group
        }
        ok = ::fchmod(descriptor, earlier.st_mode & 07777) == 0;
    }
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        ::close(descriptor);
        RemoveQuietly(temporary);
        return AtomicWriteResult::kWriteFailed;
    }
    ok = ok && WriteAll(file, bytes, write) && ::fsync(descriptor) == 0;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        RemoveQuietly(temporary);
        return AtomicWriteResult::kWriteFailed;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        RemoveQuietly(temporary);
        return AtomicWriteResult::kWriteFailed;
    }
    return SyncFolder(target.parent_path()) ? AtomicWriteResult::kOk : AtomicWriteResult::kWriteFailed;
}

#endif

}  // namespace korvan

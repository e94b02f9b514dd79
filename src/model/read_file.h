#pragma once

// Reading a file the user named (a configuration, a JSON backup, a firmware file, the language
// setting file, a password file). Declared here so every layer reads files the same way without
// knowing the system; defined by the platform layer (platform/files), because telling a regular
// file from a named pipe or a device before waiting on it takes the system's own calls.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace korvan {

enum class ReadFileStatus {
    kOk,
    kMissing,     // no such file (or a folder on its way does not exist)
    kNotRegular,  // a folder, a named pipe, a device, a socket: nothing a file of ours can be
    kCannotOpen,  // it exists but may not be opened (no right)
    kReadFailed,  // opened, but reading it failed
};

struct FileBytes {
    ReadFileStatus status = ReadFileStatus::kCannotOpen;
    // At most `limit` bytes from the start of the file.
    std::vector<std::uint8_t> bytes;
    // The file holds more than `limit` bytes (only the first `limit` were read).
    bool truncated = false;
};

// Reads at most `limit` bytes of the regular file at `path`. Anything that is not a regular file is
// refused without waiting on it: the file is opened without blocking (a named pipe without a writer
// would hold a plain open for good) and checked through the opened handle before a byte is read,
// so nothing can be swapped in between. Never reads more than `limit` + 1 bytes, whatever the file.
FileBytes ReadRegularFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace korvan

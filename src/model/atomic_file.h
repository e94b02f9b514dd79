#pragma once

// Replacing a whole file in one step, for the saved configurations and the language setting file.
// Declared here so the model and the user interface can save without knowing the system; defined
// by the platform layer (platform/files), because making the bytes durable takes the system's own
// calls.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>

namespace korvan {

enum class AtomicWriteResult {
    kOk,
    kCannotCreate,  // no temporary file could be made beside the target (missing folder, no right)
    kWriteFailed,   // a write, flush, sync or the rename failed; the earlier file is untouched
};

// How the bytes go into the temporary file; tests replace it to make a write fail.
using FileWriteFn = std::function<std::size_t(const void* data, std::size_t size, std::FILE* file)>;

// Replaces the file at `path` with `bytes`. The bytes go to a new file in the same folder, which is
// synced to the disk and then renamed over the target; the folder is synced after the rename. So a
// failed or interrupted save never destroys or truncates the earlier file, and a finished one
// survives a power cut. The new file keeps the permissions (and, where the system allows, the
// owner) of the file it replaces. When `path` is a symbolic link, the file it points to is
// replaced and the link stays.
AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                      const FileWriteFn& write = {});

}  // namespace korvan

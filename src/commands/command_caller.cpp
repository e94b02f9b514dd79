/*
 * Waits for the upload to finish, checking every 50 ms and cancelling it for as long as the caller
 * asks to cancel.
 */
#include "commands/command_caller.h"

#include <thread>

namespace korvan {

void CommandCaller::WatchUpload(UploadThread& upload) {
    while (!upload.Finished()) {
        if (CancelRequested()) {
            upload.Cancel();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace korvan

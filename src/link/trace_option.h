#pragma once

// The window's --trace FILE: every report exchanged with the gateway logged as korvan-cli --trace
// logs it (report_trace.h), for a bug report. The option is taken out of the program's arguments
// and the file created at once, so that a name that cannot be written is said before the window
// opens rather than found out at the first command.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "link/hid_device.h"

namespace korvan {

struct WindowTrace {
    std::string path;   // empty: no --trace given
    std::string error;  // a line for the user when the option or the file is wrong
    std::unique_ptr<std::ofstream> file;
};

// Takes "--trace FILE" or "--trace=FILE" out of `arguments` and creates FILE (replacing one that
// is there). UTF-8 names on every system.
WindowTrace TakeTraceOption(std::vector<std::string>& arguments);

// `enumerator` with every device it opens logged into the trace's file; unchanged without a trace.
std::unique_ptr<HidEnumerator> TraceThrough(std::unique_ptr<HidEnumerator> enumerator, WindowTrace& trace);

}  // namespace korvan

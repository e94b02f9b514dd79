/*
 * Takes the trace option out of the command-line arguments, checks its file name and opens that
 * file for writing, then wraps a device enumerator so the devices it opens are logged into that
 * file. TakeTraceOption has to run first, because TraceThrough wraps only when the returned
 * WindowTrace holds an open stream, which it hands to the sink by reference.
 */
#include "link/trace_option.h"

#include <filesystem>

#include "link/report_trace.h"

namespace korvan {

WindowTrace TakeTraceOption(std::vector<std::string>& arguments) {
    WindowTrace trace;
    static constexpr std::string_view kOption = "--trace";
    for (auto it = arguments.begin(); it != arguments.end();) {
        if (*it == kOption) {
            // A bare "--trace" as the last argument, or one followed by an empty argument, is an
            // error, and the option stays in the arguments on this early return.
            if (it + 1 == arguments.end() || (it + 1)->empty()) {
                trace.error = "--trace needs the name of a file to record the conversation with the gateway in";
                return trace;
            }
            trace.path = *(it + 1);
            // Erases both the option and its value, so the loop goes on with the element after
            // FILE; when the option is given twice, the later name wins.
            it = arguments.erase(it, it + 2);
        } else if (it->starts_with(std::string(kOption) + "=")) {
            // For "--trace=out.log" this skips the 8 characters of "--trace=" and keeps "out.log".
            trace.path = it->substr(kOption.size() + 1);
            if (trace.path.empty()) {
                trace.error = "--trace needs the name of a file to record the conversation with the gateway in";
                return trace;
            }
            it = arguments.erase(it);
        } else {
            ++it;
        }
    }
    if (trace.path.empty()) {
        return trace;
    }
    // The bytes are taken as UTF-8, so a non-ASCII name means the same on every system.
    const std::filesystem::path name(std::u8string(trace.path.begin(), trace.path.end()));
    std::error_code ec;
    // With the error code, is_directory does not throw; a name that does not exist yet reads as
    // not a folder and is created below.
    if (std::filesystem::is_directory(name, ec)) {
        trace.error = "--trace " + trace.path + ": this is a folder; give the name of a file to write";
        return trace;
    }
    trace.file = std::make_unique<std::ofstream>(name, std::ios::binary | std::ios::trunc);
    if (!*trace.file) {
        // Dropping the stream makes TraceThrough see no file and leave the enumerator unwrapped.
        trace.file.reset();
        trace.error = "--trace " + trace.path +
                      ": the file cannot be written (does its folder exist, and may you write there?)";
    }
    return trace;
}

std::unique_ptr<HidEnumerator> TraceThrough(std::unique_ptr<HidEnumerator> enumerator, WindowTrace& trace) {
    if (!trace.file || !enumerator) {
        return enumerator;
    }
    return std::make_unique<TracingEnumerator>(std::move(enumerator), std::make_shared<ReportTraceSink>(*trace.file));
}

}  // namespace korvan

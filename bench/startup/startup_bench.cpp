// Start-up benchmark: starts the tool (offscreen, over the simulated gateway) and a bare Qt window
// with ten empty tabs, one after the other, several times, and measures for each start the time
// from starting the process to its window shown and idle, the peak RSS until then, and the
// instructions it ran in user space until then. Prints every run, the medians and the two ratios
// (tool / bare window) of time and peak RSS, and that of the instructions where the kernel lets
// a process count them.
//
//   korvan_startup_bench [runs] [tool]       (default 10 runs of the tool of this build)
//
// Another tool executable (an installed one, an older build) may be given to compare. At the end
// the tool changes between its first two pages 1,000 times; the mean time of a change to each page
// and the growth of the resident memory over all of them are printed.
//
// The start-up probe plugin (startup_probe_plugin.cpp) tells when the window is shown and idle.

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Sample {
    double ms = 0;
    long rssKb = 0;
    std::optional<long long> instructions;
};

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A counter of the user-space instructions of `pid` and its threads, started when it calls exec;
// -1 where the kernel does not allow it.
int InstructionCounter(pid_t pid) {
    perf_event_attr attr{};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.enable_on_exec = 1;
    attr.inherit = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    return static_cast<int>(syscall(SYS_perf_event_open, &attr, pid, -1, -1, PERF_FLAG_FD_CLOEXEC));
}

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "korvan_startup_bench: %s\n", what.c_str());
    std::exit(1);
}

Sample Measure(const char* program) {
    int output[2];
    int input[2];
    int go[2];
    if (pipe(output) != 0 || pipe(input) != 0 || pipe(go) != 0) {
        Die("pipe failed");
    }
    const pid_t child = fork();
    if (child < 0) {
        Die("fork failed");
    }
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(input[0], STDIN_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(output[0]);
        close(input[1]);
        close(go[1]);
        char byte = 0;
        if (read(go[0], &byte, 1) < 0) {  // until the parent has set up the counter
            _exit(126);
        }
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KORVAN_SIMULATOR", "1", 1);
        setenv("QT_PLUGIN_PATH", KORVAN_PROBE_PLUGIN_PATH, 1);
        setenv("QT_QPA_GENERIC_PLUGINS", "korvanstartupprobe:wait", 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    close(input[0]);
    close(go[0]);
    const int counter = InstructionCounter(child);
    const long long start = MonotonicNs();
    close(go[1]);  // exec now

    std::string text;
    char buffer[512];
    std::size_t line = std::string::npos;
    while ((line = text.find("probe: shown and idle ")) == std::string::npos ||
           text.find('\n', line) == std::string::npos) {
        const ssize_t n = read(output[0], buffer, sizeof buffer);
        if (n <= 0) {
            Die(std::string(program) + " ended before its window was shown and idle");
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    Sample sample;
    long long idle = 0;
    if (std::sscanf(text.c_str() + line, "probe: shown and idle %lld peak-rss-kb %ld", &idle, &sample.rssKb) != 2) {
        Die("cannot read the probe's line: " + text);
    }
    sample.ms = static_cast<double>(idle - start) / 1e6;
    if (counter >= 0) {
        long long count = 0;
        if (read(counter, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
            sample.instructions = count;
        }
        close(counter);
    }
    if (write(input[1], "\n", 1) != 1) {
        Die("cannot tell the program to quit");
    }
    close(input[1]);
    int status = 0;
    waitpid(child, &status, 0);
    close(output[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Die(std::string(program) + " did not end cleanly");
    }
    return sample;
}

// Runs `program` with the probe in `mode` and returns the probe's line that starts with `prefix`.
std::string ProbeLine(const char* program, const char* mode, const std::string& prefix) {
    int output[2];
    if (pipe(output) != 0) {
        Die("pipe failed");
    }
    const pid_t child = fork();
    if (child < 0) {
        Die("fork failed");
    }
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDERR_FILENO);
        dup2(null, STDIN_FILENO);
        close(output[0]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KORVAN_SIMULATOR", "1", 1);
        setenv("QT_PLUGIN_PATH", KORVAN_PROBE_PLUGIN_PATH, 1);
        setenv("QT_QPA_GENERIC_PLUGINS", (std::string("korvanstartupprobe:") + mode).c_str(), 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n = 0; (n = read(output[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) {
        Die(std::string(program) + " printed no \"" + prefix + "\" line: " + text);
    }
    return text.substr(at, text.find('\n', at) - at);
}

template <class T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
    double ms;
    long rssKb;
    std::optional<long long> instructions;
};

Summary Summarise(const std::vector<Sample>& samples) {
    std::vector<double> ms;
    std::vector<long> rss;
    std::vector<long long> instructions;
    for (const Sample& s : samples) {
        ms.push_back(s.ms);
        rss.push_back(s.rssKb);
        if (s.instructions) {
            instructions.push_back(*s.instructions);
        }
    }
    Summary summary{Median(ms), Median(rss), std::nullopt};
    if (instructions.size() == samples.size()) {
        summary.instructions = Median(instructions);
    }
    return summary;
}

void Print(const char* name, const Sample& s) {
    std::printf("  %-12s %8.1f ms  %8ld kB", name, s.ms, s.rssKb);
    if (s.instructions) {
        std::printf("  %8.1f M instructions", static_cast<double>(*s.instructions) / 1e6);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    if (runs < 1) {
        Die("the number of runs must be at least 1");
    }
    const char* const toolPath = argc > 2 ? argv[2] : KORVAN_TOOL_PATH;
    // One start of each first, unmeasured, so that both find their files in the page cache.
    Measure(toolPath);
    Measure(KORVAN_BARE_PATH);

    std::vector<Sample> tool;
    std::vector<Sample> bare;
    std::printf("start to shown and idle, peak RSS, user-space instructions (offscreen):\n");
    for (int i = 0; i < runs; ++i) {
        tool.push_back(Measure(toolPath));
        bare.push_back(Measure(KORVAN_BARE_PATH));
        std::printf("run %d\n", i + 1);
        Print("tool", tool.back());
        Print("bare window", bare.back());
    }
    const Summary t = Summarise(tool);
    const Summary b = Summarise(bare);
    std::printf("median: tool %.1f ms, %ld kB; bare window %.1f ms, %ld kB\n", t.ms, t.rssKb, b.ms, b.rssKb);
    std::printf("time ratio %.2f (goal 1.2 or less)\n", t.ms / b.ms);
    std::printf("peak RSS ratio %.2f (goal 1.1 or less)\n", static_cast<double>(t.rssKb) / static_cast<double>(b.rssKb));
    if (t.instructions && b.instructions) {
        std::printf("instructions: tool %.1f M, bare window %.1f M, ratio %.2f\n",
                    static_cast<double>(*t.instructions) / 1e6, static_cast<double>(*b.instructions) / 1e6,
                    static_cast<double>(*t.instructions) / static_cast<double>(*b.instructions));
    } else {
        std::printf("instructions: not counted (the kernel refuses performance counters here)\n");
    }
    std::printf("page changes of the tool (1,000, between its first two pages):\n  %s\n",
                ProbeLine(toolPath, "switch:1000", "probe: switches ").c_str());
    return 0;
}

// korvan-cli's entry point: the real streams, the platform's HID back end and a password prompt
// without echo; everything else is in RunCli.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/cli_common.h"
#include "sim/simulator_environment.h"

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "platform/win32/setupapi_hid_enumerator.h"
#include "platform/win32/windows_language_provider.h"
#else
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iterator>

#include "platform/hidapi/hidapi_enumerator.h"
#endif

namespace {

#ifdef _WIN32

// The console input and its mode to put back should Ctrl+C or a closed console end the program
// while echo is off; the handler runs on a thread of its own.
HANDLE echoConsole = INVALID_HANDLE_VALUE;
DWORD echoMode = 0;

BOOL WINAPI RestoreEchoOnExit(DWORD /*event*/) {
    if (echoConsole != INVALID_HANDLE_VALUE) {
        SetConsoleMode(echoConsole, echoMode);
    }
    return FALSE;  // the next handler (in the end the default one) ends the program as usual
}

// A typed line is kept no longer than this (the command refuses more than 20 characters anyway).
constexpr std::size_t kTypedLimit = 256;

korvan::cli::PromptAnswer AskPassword(const std::string& prompt) {
    using korvan::cli::PromptAnswer;
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        return {};
    }
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) {
        CloseHandle(in);
        return {};
    }
    std::cerr << prompt << std::flush;
    echoMode = mode;
    echoConsole = in;
    SetConsoleCtrlHandler(RestoreEchoOnExit, TRUE);
    SetConsoleMode(in, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    std::wstring typed;
    typed.reserve(kTypedLimit + 1);
    wchar_t c = 0;
    DWORD got = 0;
    bool lineEnded = false;
    while (ReadConsoleW(in, &c, 1, &got, nullptr) && got == 1) {
        if (c == L'\n') {
            lineEnded = true;
            break;
        }
        if (c != L'\r' && typed.size() <= kTypedLimit) {
            typed.push_back(c);
        }
    }
    // Ctrl+Z and Enter is the console's end of input, as Ctrl+D is a terminal's.
    if (typed == L"\x1A") {
        lineEnded = false;
    }
    SetConsoleMode(in, mode);
    SetConsoleCtrlHandler(RestoreEchoOnExit, FALSE);
    echoConsole = INVALID_HANDLE_VALUE;
    CloseHandle(in);
    std::cerr << '\n';
    std::string utf8;
    utf8.reserve(typed.size() * 3 + 1);
    const int n = WideCharToMultiByte(CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()), nullptr, 0, nullptr,
                                      nullptr);
    utf8.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()), utf8.data(), n, nullptr, nullptr);
    SecureZeroMemory(typed.data(), typed.size() * sizeof(wchar_t));
    return PromptAnswer{lineEnded ? PromptAnswer::Ending::kLine : PromptAnswer::Ending::kEndOfInput, std::move(utf8)};
}

bool ErrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

bool OutIsTerminal() {
    return _isatty(_fileno(stdout)) != 0;
}

std::string Utf8FromWide(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
    utf8.pop_back();  // the terminating zero
    return utf8;
}

// The arguments in UTF-8, taken from the wide command line: argv holds them in the code page,
// which cannot spell every file name (a Cyrillic folder on a Czech system, say).
std::vector<std::string> Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        args.push_back(Utf8FromWide(wide[i]));
    }
    LocalFree(wide);
    return args;
}

#else

// The terminal settings to put back should a signal end the program while echo is off: the signal
// handler can reach nothing else. The settings are written before the descriptor is published.
termios echoSettings{};
volatile std::sig_atomic_t echoTerminal = -1;

extern "C" void RestoreEchoAndDie(int signal) {
    if (echoTerminal >= 0) {
        tcsetattr(echoTerminal, TCSANOW, &echoSettings);
    }
    // The default action, once the handler returns and the signal is no longer blocked: the program
    // ends by the signal, as a shell expects of Ctrl+C.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
}

// Echo off on the terminal `fd` while it lives; the earlier settings come back when it ends, and
// also when Ctrl+C, a hang-up or a kill ends the program before that.
class EchoOff {
  public:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

    EchoOff(int fd, const termios& saved) {
        echoSettings = saved;
        echoTerminal = fd;
        struct sigaction restore {};
        restore.sa_handler = RestoreEchoAndDie;
        sigemptyset(&restore.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaddset(&restore.sa_mask, kSignals[i]);  // one restore at a time
        }
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN) {  // a signal ignored from the start stays ignored
                sigaction(kSignals[i], &restore, nullptr);
            }
        }
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        tcsetattr(echoTerminal, TCSAFLUSH, &echoSettings);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &previous_[i], nullptr);
        }
        echoTerminal = -1;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    struct sigaction previous_[std::size(kSignals)] {};
};

// A typed line is kept no longer than this; the command refuses a password of more than 20
// characters anyway, and holding all of an endless line would only grow the memory.
constexpr std::size_t kTypedLimit = 256;

// Reads one line from the controlling terminal with echo switched off. Ctrl+D (the end of input)
// before Enter gives no password, and the prompt's line is ended all the same.
korvan::cli::PromptAnswer AskPassword(const std::string& prompt) {
    using korvan::cli::PromptAnswer;
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (tty == nullptr) {
        return {};
    }
    const int fd = fileno(tty);
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        std::fclose(tty);
        return {};
    }
    std::fputs(prompt.c_str(), tty);
    std::fflush(tty);
    PromptAnswer answer{PromptAnswer::Ending::kEndOfInput, {}};
    answer.text.reserve(kTypedLimit + 1);
    {
        const EchoOff quiet(fd, saved);
        for (int c; (c = std::fgetc(tty)) != EOF;) {
            if (c == '\n') {
                answer.ending = PromptAnswer::Ending::kLine;  // echoed by the terminal (ECHONL)
                break;
            }
            if (answer.text.size() <= kTypedLimit) {
                answer.text.push_back(static_cast<char>(c));
            }
        }
    }
    if (answer.ending != PromptAnswer::Ending::kLine) {
        std::fputc('\n', tty);
    }
    std::fclose(tty);
    return answer;
}

bool ErrIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

bool OutIsTerminal() {
    return isatty(STDOUT_FILENO) != 0;
}

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

#endif

}  // namespace

int main(int argc, char** argv) {
    using namespace korvan;
#ifdef _WIN32
    // The messages are UTF-8 (Russian, Czech, ...); the console shows them as such.
    SetConsoleOutputCP(CP_UTF8);
    // "import -o -" writes a binary image to standard output: no line end may be changed on the way.
    _setmode(_fileno(stdout), _O_BINARY);
    static const WindowsLanguageProvider windowsLanguage;
    InstallSystemLanguageProvider(&windowsLanguage);
#endif
    const std::vector<std::string> args = Arguments(argc, argv);
    cli::CliEnvironment env{std::cin, std::cout, std::cerr};
    env.simulatorVariable = std::getenv(kSimulatorVariable);
#ifdef _WIN32
    env.usbEnumerator = [] { return MakeSetupApiHidEnumerator(); };
#else
    env.usbEnumerator = [] { return MakeHidapiEnumerator(); };
#endif
    env.askPassword = AskPassword;
    env.errIsTerminal = ErrIsTerminal();
    env.outIsTerminal = OutIsTerminal();
    const int status = cli::RunCli(args, env);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << cli::kProgramName << ": standard output could not be written\n";
        return status == cli::kExitOk ? cli::kExitOutput : status;
    }
    return status;
}

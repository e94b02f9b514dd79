// korvan-cli's entry point: the real streams, the platform's HID back end and a password prompt
// without echo; everything else is in RunCli.

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "sim/simulator_environment.h"

#ifdef _WIN32
#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include "platform/win32/setupapi_hid_enumerator.h"
#include "platform/win32/windows_language_provider.h"
#else
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "platform/hidapi/hidapi_enumerator.h"
#endif

namespace {

#ifdef _WIN32

std::optional<std::string> AskPassword(const std::string& prompt) {
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) {
        CloseHandle(in);
        return std::nullopt;
    }
    std::cerr << prompt << std::flush;
    SetConsoleMode(in, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    std::wstring typed;
    typed.reserve(256);
    wchar_t c = 0;
    DWORD got = 0;
    while (ReadConsoleW(in, &c, 1, &got, nullptr) && got == 1 && c != L'\n') {
        if (c != L'\r') {
            typed.push_back(c);
        }
    }
    SetConsoleMode(in, mode);
    CloseHandle(in);
    std::cerr << '\n';
    std::string utf8;
    utf8.reserve(typed.size() * 3 + 1);
    const int n = WideCharToMultiByte(CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()), nullptr, 0, nullptr,
                                      nullptr);
    utf8.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()), utf8.data(), n, nullptr, nullptr);
    SecureZeroMemory(typed.data(), typed.size() * sizeof(wchar_t));
    return utf8;
}

bool ErrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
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

// Reads one line from the controlling terminal with echo switched off.
std::optional<std::string> AskPassword(const std::string& prompt) {
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (tty == nullptr) {
        return std::nullopt;
    }
    const int fd = fileno(tty);
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        std::fclose(tty);
        return std::nullopt;
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    std::fputs(prompt.c_str(), tty);
    std::fflush(tty);
    tcsetattr(fd, TCSAFLUSH, &quiet);
    std::string typed;
    typed.reserve(256);
    for (int c; (c = std::fgetc(tty)) != EOF && c != '\n';) {
        typed.push_back(static_cast<char>(c));
    }
    tcsetattr(fd, TCSAFLUSH, &saved);
    std::fclose(tty);
    return typed;
}

bool ErrIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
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
    const int status = cli::RunCli(args, env);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << cli::kProgramName << ": standard output could not be written\n";
        return status == cli::kExitOk ? cli::kExitOutput : status;
    }
    return status;
}

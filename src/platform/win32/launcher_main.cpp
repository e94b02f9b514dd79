// korvan-launcher.exe: what the Start-menu shortcut of an installed tool starts. It starts
// korvan.exe from the same folder with the user's application-data folder (%APPDATA%\Korvan) as
// the working folder: the tool keeps its language setting in the folder it is started from, and an
// installed tool must neither write into its program folder nor share one setting between users.
// Its arguments go on to the tool (a .gsm file that Explorer opens with it, or an option); a file
// named relative to the launcher's own folder is made absolute first, since the tool starts elsewhere.

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

namespace {

std::wstring SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
        message.pop_back();
    }
    return message;
}

int Fail(const std::wstring& what, DWORD error) {
    const std::wstring text = what + L"\n\n" + SystemMessage(error);
    MessageBoxW(nullptr, text.c_str(), L"Korvan", MB_ICONERROR | MB_OK);
    return 1;
}

// The folder of this executable, where the installer put korvan.exe as well.
std::wstring OwnFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::wstring::size_type slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// One argument as CommandLineToArgvW (and the C runtime) will split it again: in quotes, with the
// backslashes before a quote and at the end doubled and every quote escaped.
std::wstring QuotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

// The launcher's own arguments; those that are not options are file names, made absolute against
// the folder the launcher was started in.
std::vector<std::wstring> ForwardedArguments() {
    std::vector<std::wstring> arguments;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (argv == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        std::wstring argument = argv[i];
        if (!argument.empty() && argument[0] != L'-') {
            std::wstring full(MAX_PATH, L'\0');
            DWORD length = GetFullPathNameW(argument.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
            if (length >= full.size()) {
                full.resize(length);
                length = GetFullPathNameW(argument.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
            }
            if (length > 0 && length < full.size()) {
                full.resize(length);
                argument = full;
            }
        }
        arguments.push_back(std::move(argument));
    }
    LocalFree(argv);
    return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
    PWSTR roaming = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming);
    if (FAILED(found)) {
        CoTaskMemFree(roaming);
        return Fail(L"The application-data folder could not be found.", static_cast<DWORD>(found));
    }
    const std::wstring folder = std::wstring(roaming) + L"\\Korvan";
    CoTaskMemFree(roaming);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return Fail(L"The folder " + folder + L" could not be created.", GetLastError());
    }

    const std::wstring exe = OwnFolder() + L"\\korvan.exe";
    std::wstring commandLine = QuotedArgument(exe);
    for (const std::wstring& argument : ForwardedArguments()) {
        commandLine += L' ';
        commandLine += QuotedArgument(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process)) {
        return Fail(L"Korvan could not be started (" + exe + L").", GetLastError());
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

// Stands in for the port driver's installer in the device set-up test. It
// writes what it was started with into InstallDriver.log beside itself, then
// stays until a file named "release" appears beside it (30 s at most), so the
// test can tell that the connector did not wait for it, and notes its end.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* wide)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string text(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace

int main()
{
    wchar_t self[4096] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, 4096);
    if (length == 0 || length >= 4096)
        return 2;
    std::wstring folder(self, length);
    folder.resize(folder.find_last_of(L'\\'));

    wchar_t cwd[4096] = {};
    GetCurrentDirectoryW(4096, cwd);

    // Written whole under another name and then renamed, so the test never
    // reads half a line.
    const std::wstring log = folder + L"\\InstallDriver.log";
    const std::wstring staged = log + L".new";
    FILE* file = _wfopen(staged.c_str(), L"wb");
    if (!file)
        return 2;
    std::fprintf(file, "command %s\ncwd %s\n", utf8(GetCommandLineW()).c_str(), utf8(cwd).c_str());
    std::fclose(file);
    if (!MoveFileExW(staged.c_str(), log.c_str(), MOVEFILE_REPLACE_EXISTING))
        return 2;

    const std::wstring release = folder + L"\\release";
    for (int i = 0; i < 600 && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);

    file = _wfopen(log.c_str(), L"ab");
    if (!file)
        return 2;
    std::fputs("ended\n", file);
    std::fclose(file);
    return 0;
}

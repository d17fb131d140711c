// The helpers the Windows files of the platform share. See system_windows.h.
#include "platform/system_windows.h"

namespace {

// Converts text between UTF-8 and the system's wide strings, and turns an error number into one
// line of words through utf8Of. Both conversions call the system twice, first for the length and
// then to fill a string of that size.
constexpr char kCr = '\r';
constexpr char kLf = '\n';

}  // namespace

std::wstring wideOf(std::string_view text) {
    if (text.empty()) return {};
    // The size is passed explicitly, so no terminating zero is counted. A failure gives 0 and so
    // an empty string.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

std::string utf8Of(std::wstring_view text) {
    if (text.empty()) return {};
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr,
                              nullptr);
    return out;
}

std::string errorText(DWORD error) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer and stores its address through the cast pointer; LocalFree
    // must release it, after the copy.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? utf8Of(std::wstring_view(buffer, length)) : std::string{};
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == kLf || text.back() == kCr || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // An error without system text, say 12345, becomes "error 12345".
    if (text.empty()) text = "error " + std::to_string(error);
    return text;
}

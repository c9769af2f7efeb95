/*
 * Converts text between UTF-8 and UTF-16 in two passes, one to measure and one to fill; malformed
 * input is replaced, not rejected, as no error flag is passed.
 */
#include "win32/Texto.h"

#include <windows.h>

std::wstring Largo(const std::string& utf8) {
    // The API treats a zero length as an error, so empty text returns early.
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring largo(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), largo.data(), n);
    return largo;
}

std::string Utf8(const std::wstring& largo) {
    if (largo.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, largo.data(), static_cast<int>(largo.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, largo.data(), static_cast<int>(largo.size()), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

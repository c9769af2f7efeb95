// UTF-8 (the behaviour's texts) to UTF-16 (the Win32 calls) and back, at the window's edges.
#pragma once

#include <string>

std::wstring Largo(const std::string& utf8);
std::string Utf8(const std::wstring& largo);

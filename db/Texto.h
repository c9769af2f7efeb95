// Conversion between the tool's UTF-8 text and the suite's ANSI code page (Windows-1252).
#pragma once

#include <string>
#include <string_view>

namespace vardelo {

// UTF-8 to Windows-1252 bytes. A character the code page lacks becomes "?", as the
// system's own ANSI conversion does. Invalid UTF-8 raises ErroCliente.
std::string ParaAnsi(std::string_view utf8);

// Windows-1252 bytes to UTF-8. Bytes the code page leaves undefined map to the C1 controls,
// as the system's conversion does, so nothing read back is lost.
std::string DeAnsi(std::string_view ansi);

// True when the texts differ at most in the case of ASCII letters (names, keys, placeholders).
bool IguaisSemCaixa(std::string_view a, std::string_view b);

// The text with its ASCII letters in upper case (catalog names as the catalog stores them).
std::string Maiusculas(std::string texto);

// UTF-16 code units (little or big endian bytes, no byte-order mark) to UTF-8.
std::string DeUtf16(std::string_view bytes, bool bigEndian);

} // namespace vardelo

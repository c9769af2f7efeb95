// Reading one value of a system's settings file (BaseZirel.ini).
#pragma once

#include <filesystem>
#include <string>

namespace vardelo {

// The value of `chave` in `secao`, by the rules of the system's profile-string reader:
// section and key matched without regard to case, blanks around key and value ignored,
// one pair of matching quotes stripped, the value cut to 2047 characters; the first
// occurrence of a section or key wins. A missing file, section or key gives "".
// The file is in the databases' code page unless it starts with a UTF-16 byte-order mark.
std::string LeValorIni(const std::filesystem::path& arquivo, const std::string& secao,
                       const std::string& chave);

// The value from the text of a settings file, already decoded to UTF-8.
std::string ValorIni(const std::string& texto, const std::string& secao, const std::string& chave);

} // namespace vardelo

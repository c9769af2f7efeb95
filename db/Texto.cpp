/*
 * Converts text between UTF-8, Windows-1252 and UTF-16, and compares or upper-cases names.
 * ParaAnsi and DeAnsi first return pure ASCII unchanged, and only other text reaches the system
 * converter: the Win32 calls on Windows, iconv elsewhere. The helpers that encode and decode one
 * UTF-8 character serve both platforms: the decoder tells malformed input, which raises an error,
 * from a valid character the code page lacks. No state outlives a call.
 */
#include "db/Texto.h"

#include "db/Erros.h"

#include <cctype>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace vardelo {

namespace {

// Shared by both iconv directions, so that writing and reading back use the same code page.
constexpr const char* kCodigoPagina = "WINDOWS-1252";

// Picks the length by range and spreads the bits over a lead byte and continuation bytes of six
// bits each: U+00E7 gives 0xC0 | 3 and 0x80 | 0x27, the bytes C3 A7. It does not check `c`, so
// callers must pass a valid code point.
void AnexaUtf8(std::string& saida, char32_t c) {
    if (c < 0x80) {
        saida += static_cast<char>(c);
    } else if (c < 0x800) {
        saida += static_cast<char>(0xC0 | (c >> 6));
        saida += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        saida += static_cast<char>(0xE0 | (c >> 12));
        saida += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        saida += static_cast<char>(0xF0 | (c >> 18));
        saida += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        saida += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at `pos`; returns its length, 0 when the sequence is invalid.
size_t LeUtf8(std::string_view s, size_t pos, char32_t& c) {
    // `pos` must be inside the text, since this byte is read before any length check.
    const auto b = static_cast<unsigned char>(s[pos]);
    // The lead byte's high bits give the length. A continuation byte (10xxxxxx) in this position
    // matches no pattern and gives 0.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || pos + n > s.size())
        return 0;
    c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t i = 1; i < n; ++i) {
        const auto t = static_cast<unsigned char>(s[pos + i]);
        if ((t >> 6) != 2)
            return 0;
        c = (c << 6) | (t & 0x3F);
    }
    // The smallest code point that needs each length, indexed by `n`. It rejects overlong forms:
    // C0 80 decodes to 0, below the 0x80 a two-byte sequence must reach. Surrogates and values
    // above U+10FFFF are refused as well.
    const char32_t minimo[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < minimo[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

// Plain ASCII is the same text in Windows-1252 and UTF-8: most names and codes need no conversion.
bool Ascii(std::string_view s) {
    // Empty text counts as ASCII, so the conversions return it before reaching any system call.
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

[[noreturn]] void FalhaUtf8() {
    throw ErroCliente("Invalid UTF-8 text");
}

} // namespace

#ifdef _WIN32

std::string ParaAnsi(std::string_view utf8) {
    if (Ascii(utf8))
        return std::string(utf8);
    std::string saida;
    // Checks the whole text before converting: with flags 0 the system call does not report
    // malformed input as an error, so this loop is what raises it. The decoded characters
    // themselves are discarded.
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        const size_t n = LeUtf8(utf8, pos, c);
        if (n == 0)
            FalhaUtf8();
        pos += n;
    }
    if (utf8.empty())
        return saida;
    // Each system conversion is called twice, first without an output buffer to learn the size,
    // then to fill it. Lengths are passed explicitly, so no terminator is counted or written.
    const int tam = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring largo(static_cast<size_t>(tam), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), largo.data(), tam);
    // The second half goes from UTF-16 to the code page, with "?" standing for a character that
    // has no counterpart there.
    const int bytes = WideCharToMultiByte(1252, 0, largo.data(), tam, nullptr, 0, "?", nullptr);
    saida.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(1252, 0, largo.data(), tam, saida.data(), bytes, "?", nullptr);
    return saida;
}

std::string DeAnsi(std::string_view ansi) {
    if (Ascii(ansi))
        return std::string(ansi);
    if (ansi.empty())
        return {};
    const int tam = MultiByteToWideChar(1252, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring largo(static_cast<size_t>(tam), L'\0');
    MultiByteToWideChar(1252, 0, ansi.data(), static_cast<int>(ansi.size()), largo.data(), tam);
    std::string saida;
    for (size_t i = 0; i < largo.size(); ++i) {
        // wchar_t holds one UTF-16 unit here, and the cast through char16_t keeps its value when
        // it is widened.
        char32_t c = static_cast<char16_t>(largo[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < largo.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(largo[++i]) - 0xDC00);
        AnexaUtf8(saida, c);
    }
    return saida;
}

#else

namespace {

// One conversion descriptor per call: iconv_t keeps shift state, and calls are rare.
class Conversor {
public:
    Conversor(const char* para, const char* de) : cd_(iconv_open(para, de)) {
        // iconv_open reports failure as the value -1, not as null. Throwing from the constructor
        // means the destructor does not run, so iconv_close never sees that value.
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw ErroCliente(std::string("Code page conversion not available: ") + de + " to " + para);
    }
    ~Conversor() { iconv_close(cd_); }
    Conversor(const Conversor&) = delete;
    Conversor& operator=(const Conversor&) = delete;

    // Converts as much as possible; returns false at an input sequence it cannot convert.
    bool Converte(std::string_view entrada, size_t& pos, std::string& saida) {
        // The output goes through this fixed buffer piece by piece, so the input may have any
        // length.
        char buffer[256];
        while (pos < entrada.size()) {
            char* in = const_cast<char*>(entrada.data() + pos);
            size_t inLeft = entrada.size() - pos;
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t r = iconv(cd_, &in, &inLeft, &out, &outLeft);
            // errno is saved at once, because the append that follows may allocate and change it.
            const int erro = errno;
            saida.append(buffer, static_cast<size_t>(out - buffer));
            // Advances past what was consumed, on failure too: the caller finds `pos` at the first
            // byte that could not be converted and must move it on before calling again.
            pos = entrada.size() - inLeft;
            // E2BIG only says that the buffer is full; the loop goes round again with an empty
            // one.
            if (r == static_cast<size_t>(-1) && erro != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t cd_;
};

} // namespace

std::string ParaAnsi(std::string_view utf8) {
    if (Ascii(utf8))
        return std::string(utf8);
    Conversor conv(kCodigoPagina, "UTF-8");
    std::string saida;
    size_t pos = 0;
    // Each stop is either malformed UTF-8, which raises, or a valid character the code page lacks,
    // which is replaced. `pos` then skips the whole character, so one character gives one byte of
    // output and the loop always advances.
    while (!conv.Converte(utf8, pos, saida)) {
        char32_t c = 0;
        const size_t n = LeUtf8(utf8, pos, c);
        if (n == 0)
            FalhaUtf8();
        // The five bytes Windows-1252 leaves undefined round-trip as C1 controls.
        saida += (c >= 0x80 && c <= 0x9F) ? static_cast<char>(c) : '?';
        pos += n;
    }
    return saida;
}

std::string DeAnsi(std::string_view ansi) {
    if (Ascii(ansi))
        return std::string(ansi);
    Conversor conv("UTF-8", kCodigoPagina);
    std::string saida;
    size_t pos = 0;
    while (!conv.Converte(ansi, pos, saida)) {
        // An undefined byte becomes the code point of the same number: 0x81 is written as C2 81,
        // which ParaAnsi turns back into 0x81.
        AnexaUtf8(saida, static_cast<unsigned char>(ansi[pos]));
        ++pos;
    }
    return saida;
}

#endif

std::string Maiusculas(std::string texto) {
    for (char& c : texto)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return texto;
}

bool IguaisSemCaixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // Bytes from 0x80 up must be identical, so accented letters that differ in case count as
        // different, while "cli_codigo" equals "CLI_CODIGO".
        if (x != y && !(x < 0x80 && y < 0x80 && std::tolower(x) == std::tolower(y)))
            return false;
    }
    return true;
}

std::string DeUtf16(std::string_view bytes, bool bigEndian) {
    std::string saida;
    auto unidade = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
    };
    // Stops when fewer than two bytes remain, so an odd last byte is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unidade(i);
        // The bound i + 3 makes sure the second unit is complete before it is read.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t d = unidade(i + 2);
            if (d >= 0xDC00 && d < 0xE000) {
                // For the units D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The
                // extra step of `i` consumes the second unit only when the pair is valid;
                // otherwise that unit is decoded on its own next.
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i += 2;
            }
        }
        // A surrogate still here had no partner and has no UTF-8 form, so the replacement
        // character takes its place.
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        AnexaUtf8(saida, c);
    }
    return saida;
}

} // namespace vardelo

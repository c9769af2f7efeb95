/*
 * Builds the window's captions, warnings and error texts from plain strings, with no state.
 * PastaDoExecutavel keeps the final separator because the folder guard compares with it, while the
 * displayed texts drop it through PastaSemSeparador.
 */
#include "janela/Textos.h"

#include "sessao/Mensagens.h"

#include <algorithm>

namespace vardelo::janela {

std::string TituloAplicacao(const std::string& caminhoExecutavel) {
    const size_t barra = caminhoExecutavel.find_last_of("/\\");
    std::string nome = barra == std::string::npos ? caminhoExecutavel : caminhoExecutavel.substr(barra + 1);
    // Without a dot, find gives npos and substr keeps the whole name.
    nome = nome.substr(0, nome.find('.'));
    // Past the first character (one to four bytes): ASCII and Latin-1 capitals in lower case.
    size_t i = 1;
    while (i < nome.size() && (static_cast<unsigned char>(nome[i]) & 0xC0) == 0x80)
        ++i;
    for (; i < nome.size(); ++i) {
        const auto c = static_cast<unsigned char>(nome[i]);
        if (c >= 'A' && c <= 'Z') {
            nome[i] = static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xC3 && i + 1 < nome.size()) {
            const auto d = static_cast<unsigned char>(nome[i + 1]);
            // In UTF-8 these capitals lie 0x20 below their small letters in the second byte: É (C3
            // 89) becomes é (C3 A9). 0x9F is ß, already small.
            if (d >= 0x80 && d <= 0x9E && d != 0x97) // À..Þ, not ×
                nome[i + 1] = static_cast<char>(d + 0x20);
            // Steps over the second byte, so the loop goes on at the next character.
            ++i;
        }
    }
    return nome;
}

std::string TextoCaixaErro(const std::string& mensagem) {
    return ComPontoFinal(mensagem);
}

std::string PastaDoExecutavel(const std::string& caminho) {
#ifdef _WIN32
    const size_t fim = caminho.find_last_of("\\:");
#else
    const size_t fim = caminho.find_last_of('/');
#endif
    return fim == std::string::npos ? std::string() : caminho.substr(0, fim + 1);
}

std::string PastaSemSeparador(const std::string& pasta) {
    // Removes one separator at most; "C:\" becomes "C:", and a final ":" stays.
    if (!pasta.empty() && (pasta.back() == '/' || pasta.back() == '\\'))
        return pasta.substr(0, pasta.size() - 1);
    return pasta;
}

std::string TextoAviso(const std::string& pastaSuite) {
    return "Atenção: Este aplicativo deve ser executado dentro da pasta " + PastaSemSeparador(pastaSuite) +
           " da maquina do QZ";
}

std::string TextoGuarda(const std::string& pastaSuite) {
    return "É necessário executar este aplicativo dentro da pasta " + PastaSemSeparador(pastaSuite);
}

// Recurses through nested exceptions. An empty inner message, or a nested object that is no
// std::exception, falls back to the enclosing failure's text.
std::string MensagemMaisInterna(const std::exception& erro) {
    try {
        std::rethrow_if_nested(erro);
    } catch (const std::exception& interno) {
        std::string mensagem = MensagemMaisInterna(interno);
        if (!mensagem.empty())
            return mensagem;
    } catch (...) {
    }
    return erro.what();
}

} // namespace vardelo::janela

// What vardelo-cli prints for the demo installation, shared by the tests of the Linux build and
// of the Windows build run under wine.
#pragma once

#include <string>

namespace vardelo::teste {

// The demo rows give, for each system choice, these groups and duplicates.
struct CasoDemo {
    const char* sistema;
    int grupos;
    int duplicatas;
};
inline constexpr CasoDemo kCasosDemo[] = {{"quenlo", 6, 8}, {"financeiro", 5, 6}, {"integrado", 6, 8}};

// The preview's totals line (its start).
inline std::string TotaisDaPrevia(const CasoDemo& c) {
    return "Totais: " + std::to_string(c.grupos) + " grupos, " + std::to_string(c.duplicatas) + " duplicatas";
}

// The preview's closing words.
inline std::string FimDaPrevia(const CasoDemo& c) {
    return "Simulação concluída: " + std::to_string(c.duplicatas) + " duplicatas em " +
           std::to_string(c.grupos) + " grupos seriam unificadas. Nada foi gravado.\n";
}

// The whole standard output of a merge: the dangling-reference check, what the databases now
// hold, the final text.
inline std::string SaidaDaUnificacao(const CasoDemo& c) {
    return "Referências soltas aos códigos excluídos: 0 (verificação rápida)\nGravado nas bases: " +
           std::to_string(c.duplicatas) + " duplicatas unificada(s) por inteiro, em " +
           std::to_string(c.grupos) + " grupos.\nProcesso finalizado com sucesso! - Foram unificados " +
           std::to_string(c.grupos) + " registros\n";
}

} // namespace vardelo::teste

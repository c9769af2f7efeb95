// What vardelo-cli prints for the demo installation and the tables its runs touch, shared by the
// tests of the Linux build and of the Windows build run under wine.
#pragma once

#include <map>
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

// Every table the runs touch: its key and the column compared before and after a run.
struct Tabela {
    const char* nome;
    const char* chave;
    const char* codigo;
    bool financeiro;
};
inline constexpr Tabela kTabelas[] = {
    {"TB_Clientes", "CLI_CODIGO", "CLI_CODIGOFINANCEIRO", false},
    {"TB_Contrato", "CTR_CODIGO", "CLI_CODIGO", false},
    {"TB_Materiais", "MAT_CODIGO", "CLI_CODIGO", false},
    {"TB_Pessoas", "PES_CODIGO", "PES_CGCCPF", true},
    {"TB_Contratos", "CON_CODIGO", "PES_CODIGO", true},
    {"TB_Boletos", "BOL_CODIGO", "PES_CODIGO", true},
    {"TB_CarteiraCobranca", "CAR_CODIGO", "PES_CODIGO", true},
    {"TB_Cheques", "CHQ_CODIGO", "PES_CODIGO", true},
    {"TB_ComissionadosContrato", "CMC_CODIGO", "PES_CODIGO", true},
    {"TB_ContaMensal", "CTM_CODIGO", "PES_CODIGO", true},
    {"TB_ContasPagar", "CPG_CODIGO", "PES_CODIGO", true},
    {"TB_ContasReceber", "CRC_CODIGO", "PES_CODIGO", true},
};

// Table name -> key -> code column, as committed.
using Foto = std::map<std::string, std::map<std::string, std::string>>;

} // namespace vardelo::teste

/*
 * Holds the merge's fixed SQL statements as constant records, together with the code that runs one
 * of them. A caller hands a record and its codes to ExecutaRotina, which pairs the codes with the
 * statement's placeholders by name, prepares it, binds and executes it in the connection's current
 * transaction. The short overload takes the codes by position and names them from the record, so
 * the order of a record's parametros decides which code goes where.
 */
#include "merge/Rotinas.h"

#include "db/Comando.h"
#include "db/Consulta.h"
#include "db/Erros.h"
#include "db/Texto.h"

namespace vardelo {

namespace {

// The value of each position, found by the name of its placeholder (case ignored).
std::vector<int32_t> ValoresPorPosicao(const std::vector<std::string>& nomes,
                                       const std::vector<std::pair<std::string, int32_t>>& valores) {
    // The result follows the order of the placeholders in the SQL, not the order in which the
    // caller lists the values. Values whose name matches no placeholder are ignored.
    std::vector<int32_t> porPosicao(nomes.size());
    for (size_t i = 0; i < nomes.size(); ++i) {
        bool achou = false;
        for (const auto& [nome, valor] : valores)
            if (IguaisSemCaixa(nome, nomes[i])) {
                porPosicao[i] = valor;
                achou = true;
            }
        // Values are looked up after the preparation but before the execution, so a missing one
        // raises the error with no row changed.
        if (!achou)
            throw ErroCliente("No value for parameter '" + nomes[i] + "'");
    }
    return porPosicao;
}

} // namespace

long ExecutaRotina(Conexao& conexao, const Rotina& rotina,
                   const std::vector<std::pair<std::string, int32_t>>& valores, ContaLinhas conta) {
    // The marking yields the text to prepare and the placeholder names by position, and those
    // names are what lets the values be matched below.
    const SqlMarcado marcado = MarcaParametros(rotina.sql);
    Comando comando; // dropped when the call ends, on every path
    // Every parameter is an integer and no routine returns rows: nothing of the server's
    // description is needed. The preparation asks for the statement type alone (where that
    // saves work, see Conexao::Prepara) and the input is described here.
    conexao.Prepara(comando, marcado.texto, Descricao::SoTipo);
    // The input has to be described between preparing and executing, as the preparation was not
    // asked to describe it.
    comando.Entrada().DefineInteiros(ValoresPorPosicao(marcado.nomes, valores));
    comando.Executa(conexao.Transacao());
    // A result of 0 means the statement ran and matched no row, whereas -1 means nobody asked for
    // the count.
    return conta == ContaLinhas::Sim ? comando.LinhasAlteradas() : -1;
}

long ExecutaRotina(Conexao& conexao, const Rotina& rotina, int32_t primeiro, int32_t segundo,
                   ContaLinhas conta) {
    // A routine with one placeholder ignores segundo. The early return also keeps the null name
    // from being turned into a std::string, which is undefined behaviour.
    if (!rotina.parametros[1])
        return ExecutaRotina(conexao, rotina, {{rotina.parametros[0], primeiro}}, conta);
    return ExecutaRotina(conexao, rotina, {{rotina.parametros[0], primeiro}, {rotina.parametros[1], segundo}},
                         conta);
}

// Each record: name, table, runs on DB_Financeiro, statement, matched column, placeholders,
// deletes. Written out whole so that a search for a routine's name or table finds it.
// clang-format off
const Rotina kAtualizaContrato{"AtualizaContrato", "TB_Contrato", false,
    "Update TB_Contrato set cli_codigo = :Ultimo where cli_codigo = :Anterior",
    "cli_codigo", {"Ultimo", "Anterior"}, false};
// A const at namespace scope is private to its source file by default. The extern declarations in
// the header are what make these records visible elsewhere, so a new record needs one too.
const Rotina kAtualizaMateriais{"AtualizaMateriais", "TB_Materiais", false,
    "Update TB_Materiais set cli_codigo = :Ultimo where cli_codigo = :Anterior",
    "cli_codigo", {"Ultimo", "Anterior"}, false};
// From here the flag is true and rows are matched by person code, not client code. TB_Contratos
// here and TB_Contrato above differ by one letter but belong to different databases. Called with
// 10 and 25, this sets pes_codigo to 10 wherever it was 25.
const Rotina kAtualizaContratos{"AtualizaContratos", "TB_Contratos", true,
    "Update TB_Contratos set pes_codigo = :Ultimo where pes_codigo = :Anterior",
    "pes_codigo", {"Ultimo", "Anterior"}, false};
const Rotina kAtualizaBoletos{"AtualizaBoletos", "TB_Boletos", true,
    "Update TB_Boletos set pes_codigo = :Ultimo where pes_codigo = :Anterior",
    "pes_codigo", {"Ultimo", "Anterior"}, false};
const Rotina kAtualizaCarteiraCobranca{"AtualizaCarteiraCobranca", "TB_CarteiraCobranca", true,
    "Update TB_CarteiraCobranca set pes_codigo = :Ultimo where pes_codigo = :Anterior",
    "pes_codigo", {"Ultimo", "Anterior"}, false};
const Rotina kAtualizaCheques{"AtualizaCheques", "TB_Cheques", true,
    "Update TB_Cheques set pes_codigo = :Ultimo where pes_codigo = :Anterior",
    "pes_codigo", {"Ultimo", "Anterior"}, false};
const Rotina kAtualizaComissionadosContrato{"AtualizaComissionadosContrato", "TB_ComissionadosContrato", true,
    "Update TB_ComissionadosContrato set pes_codigo = :Ultimo where pes_codigo = :Anterior",
    "pes_codigo", {"Ultimo", "Anterior"}, false};
const Rotina kAtualizaContaMensal{"AtualizaContaMensal", "TB_ContaMensal", true,
    "Update TB_ContaMensal set pes_codigo = :Ultimo where pes_codigo = :Anterior",
    "pes_codigo", {"Ultimo", "Anterior"}, false};
const Rotina kAtualizaContasPagar{"AtualizaContasPagar", "TB_ContasPagar", true,
    "Update TB_ContasPagar set pes_codigo = :Ultimo where pes_codigo = :Anterior",
    "pes_codigo", {"Ultimo", "Anterior"}, false};
const Rotina kAtualizaContasReceber{"AtualizaContasReceber", "TB_ContasReceber", true,
    "Update TB_ContasReceber set pes_codigo = :Ultimo where pes_codigo = :Anterior",
    "pes_codigo", {"Ultimo", "Anterior"}, false};
// The deletions take one code, the duplicate's, and leave the second placeholder null. They belong
// after the repointing, since rows still holding the code would be left without their target or
// make a foreign key refuse the deletion.
const Rotina kExcluiPessoa{"ExcluiPessoa", "TB_Pessoas", true,
    "Delete from TB_Pessoas where pes_codigo = :codigo",
    "pes_codigo", {"codigo", nullptr}, true};
const Rotina kExcluiCliente{"ExcluiCliente", "TB_Clientes", false,
    "Delete from TB_Clientes where cli_codigo = :codigo",
    "cli_codigo", {"codigo", nullptr}, true};
// Runs on the client database although both codes are persons. It matches by the link and not by
// the client's key, so it can change several rows: with 55 and 70, each client linked to person 70
// moves to person 55.
const Rotina kAtualizaPessoaClientes{"AtualizaPessoaClientes", "TB_Clientes", false,
    "Update TB_Clientes set cli_codigofinanceiro = :Ultimo where cli_codigofinanceiro = :Anterior",
    "cli_codigofinanceiro", {"Ultimo", "Anterior"}, false};
// The two codes are of different kinds: Ultimo is a person and codigo a client. Called with 70 and
// 12, it links client 12 to person 70. The matched column, cli_codigo, is therefore not the one
// being set, unlike in the other updates.
const Rotina kAssumePessoa{"AssumePessoa", "TB_Clientes", false,
    "Update TB_Clientes set cli_codigofinanceiro = :Ultimo where cli_codigo = :codigo",
    "cli_codigo", {"Ultimo", "codigo"}, false};
// clang-format on

const std::vector<const Rotina*>& RotinasFinanceiras() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // ExcluiPessoa is left out because it deletes rather than repoints.
    static const std::vector<const Rotina*> rotinas{&kAtualizaContratos,
                                                    &kAtualizaBoletos,
                                                    &kAtualizaCarteiraCobranca,
                                                    &kAtualizaCheques,
                                                    &kAtualizaComissionadosContrato,
                                                    &kAtualizaContaMensal,
                                                    &kAtualizaContasPagar,
                                                    &kAtualizaContasReceber};
    return rotinas;
}

} // namespace vardelo

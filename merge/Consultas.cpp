/*
 * Builds the merge's queries, each a Consulta made of its SQL lines and the fields expected from
 * them. One pair finds the document numbers that repeat, a second reads the records of one number,
 * and a third reads those of several numbers in one statement; in each pair one query runs on
 * DB_Zirel and the other on DB_Financeiro. The caller sets the cnpj parameters before opening.
 * Documento and Codigo then read the current row, with a plain value in place of null.
 */
#include "merge/Consultas.h"

namespace vardelo {

namespace {

using T = TipoCampo;

// Shared by the one-document and the many-document query, so that a row has the same fields from
// either. Both select "*", so this list, not the SQL, is where the expected columns are named.
std::vector<Campo> CamposClientes() {
    return {{"CLI_CODIGO", T::Inteiro},
            {"ATI_CODIGO", T::Inteiro},
            {"CLI_NOME", T::Texto, 120},
            {"CLI_ENDERECO", T::Texto, 45},
            {"CLI_BAIRRO", T::Texto, 20},
            {"CLI_CIDADE", T::Texto, 200},
            {"CLI_ESTADO", T::Texto, 2},
            {"CLI_CGCCPF", T::Texto, kTamanhoDocumento},
            {"CLI_INSCRICAO", T::Texto, 15},
            {"CLI_CEP", T::Texto, 9},
            {"CLI_FONE", T::Texto, 20},
            {"CLI_FAX", T::Texto, 20},
            {"CLI_RAZAOSOCIAL", T::Texto, 120},
            {"CLI_EMAIL", T::Texto, 150},
            {"CLI_WEB", T::Texto, 45},
            {"CLI_PESSOA", T::Texto, 1},
            {"CLI_CELULAR", T::Texto, 20},
            {"CLI_ANIVDIA", T::Texto, 2},
            {"CLI_ANIVMES", T::Texto, 2},
            {"CLI_STATUS", T::Texto, 1},
            {"CLI_CODIGOFINANCEIRO", T::Inteiro},
            {"CLI_OBSERVACAO", T::Memo},
            {"CLI_NUMERO", T::Texto, 60}};
}

// The TB_Pessoas counterpart, again shared by two queries. Sizes differ from those of the clients
// (PES_ENDERECO 120 against 45, PES_BAIRRO 50 against 20), so one list cannot be derived from the
// other by changing the prefix.
std::vector<Campo> CamposPessoas() {
    return {{"PES_CODIGO", T::Inteiro},         {"ATI_CODIGO", T::Inteiro},
            {"PES_NOME", T::Texto, 120},        {"PES_ENDERECO", T::Texto, 120},
            {"PES_BAIRRO", T::Texto, 50},       {"PES_CIDADE", T::Texto, 200},
            {"PES_ESTADO", T::Texto, 2},        {"PES_CGCCPF", T::Texto, kTamanhoDocumento},
            {"PES_INSCRICAO", T::Texto, 15},    {"PES_CEP", T::Texto, 9},
            {"PES_FONE", T::Texto, 20},         {"PES_FAX", T::Texto, 20},
            {"PES_RAZAOSOCIAL", T::Texto, 120}, {"PES_EMAIL", T::Texto, 150},
            {"PES_WEB", T::Texto, 100},         {"PES_PESSOA", T::Texto, 1},
            {"PES_CELULAR", T::Texto, 20},      {"PES_ANIVDIA", T::Texto, 2},
            {"PES_ANIVMES", T::Texto, 2},       {"PES_STATUS", T::Texto, 1},
            {"PES_CLIENTE", T::Texto, 1},       {"PES_FORNECEDOR", T::Texto, 1},
            {"PES_VENDEDOR", T::Texto, 1},      {"PES_FUNCIONARIO", T::Texto, 1},
            {"PES_COMISSAO", T::Decimal, 2},    {"PES_CODIGOCOM", T::Inteiro},
            {"EMP_CODIGO", T::Inteiro},         {"PES_NUMERO", T::Texto, 60},
            {"PES_OBSERVACAO", T::Memo},        {"PES_CONTATO", T::Texto, 120},
            {"PES_CLIENTEDESDE", T::Data},      {"PES_GUID", T::Texto, 50}};
}

// "(:cnpj0, :cnpj1, ...)" for n documents.
std::string ListaDocumentos(int n) {
    // For n = 3 this gives "(:cnpj0, :cnpj1, :cnpj2)". With n = 0 it would be "()", which is not a
    // valid IN list, so callers need at least one document.
    std::string lista = "(";
    for (int i = 0; i < n; ++i)
        lista += (i ? ", :cnpj" : ":cnpj") + std::to_string(i);
    return lista + ")";
}

} // namespace

// A null and an empty document look the same to the caller.
std::string Documento(const Consulta& consulta, const std::string& coluna) {
    return consulta.Texto(coluna).value_or("");
}

// A null code cannot be told from a stored 0.
int32_t Codigo(const Consulta& consulta, const std::string& coluna) {
    return consulta.Inteiro(coluna).value_or(0);
}

// The comparison with '' drops empty numbers and also nulls, for which it is not true; without it,
// all clients lacking a document would form one group of duplicates. Grouping returns each
// repeated number once, in no promised order.
std::unique_ptr<Consulta> CriaQ_Busca(Conexao& DB_Zirel) {
    return std::make_unique<Consulta>(
        "Q_Busca", DB_Zirel,
        std::vector<std::string>{"SELECT cli_cgccpf FROM tb_clientes where cli_cgccpf <> ''",
                                 "GROUP BY cli_cgccpf", "HAVING  Count(*) > 1"},
        std::vector<Campo>{{"CLI_CGCCPF", T::Texto, kTamanhoDocumento}});
}

// The same search over TB_Pessoas, with the same treatment of empty and null numbers.
std::unique_ptr<Consulta> CriaQ_BuscaFinanceiro(Conexao& DB_Financeiro) {
    return std::make_unique<Consulta>(
        "Q_BuscaFinanceiro", DB_Financeiro,
        std::vector<std::string>{"SELECT pes_cgccpf FROM tb_pessoas where pes_cgccpf <> ''",
                                 "GROUP BY pes_cgccpf", "HAVING  Count(*) > 1"},
        std::vector<Campo>{{"PES_CGCCPF", T::Texto, kTamanhoDocumento}});
}

// The descending order is part of the contract: for codes 7, 12 and 30 the first row read is 30.
std::unique_ptr<Consulta> CriaQ_Clientes(Conexao& DB_Zirel) {
    return std::make_unique<Consulta>("Q_Clientes", DB_Zirel,
                                      std::vector<std::string>{"SELECT *", "FROM Tb_Clientes",
                                                               "WHERE cli_cgccpf= :cnpj",
                                                               "Order by Cli_Codigo desc"},
                                      CamposClientes());
}

std::unique_ptr<Consulta> CriaQ_Pessoas(Conexao& DB_Financeiro) {
    return std::make_unique<Consulta>("Q_Pessoas", DB_Financeiro,
                                      std::vector<std::string>{"SELECT *", "FROM Tb_Pessoas",
                                                               "WHERE pes_cgccpf= :cnpj",
                                                               "Order by Pes_codigo desc"},
                                      CamposPessoas());
}

// Sorting by document first keeps the rows of one number together, so a reader can split the
// result where the document changes; within a number the order is that of Q_Clientes. The
// statement's text depends on `documentos`, so another count needs another query, and each of
// cnpj0 to cnpj(n-1) needs its value.
std::unique_ptr<Consulta> CriaQ_ClientesDeVarios(Conexao& DB_Zirel, int documentos) {
    return std::make_unique<Consulta>(
        "Q_ClientesDeVarios", DB_Zirel,
        std::vector<std::string>{"SELECT *", "FROM Tb_Clientes",
                                 "WHERE cli_cgccpf IN " + ListaDocumentos(documentos),
                                 "Order by cli_cgccpf, Cli_Codigo desc"},
        CamposClientes());
}

// Grouped and ordered like Q_ClientesDeVarios, with the fields of Q_Pessoas.
std::unique_ptr<Consulta> CriaQ_PessoasDeVarios(Conexao& DB_Financeiro, int documentos) {
    return std::make_unique<Consulta>(
        "Q_PessoasDeVarios", DB_Financeiro,
        std::vector<std::string>{"SELECT *", "FROM Tb_Pessoas",
                                 "WHERE pes_cgccpf IN " + ListaDocumentos(documentos),
                                 "Order by pes_cgccpf, Pes_codigo desc"},
        CamposPessoas());
}

} // namespace vardelo

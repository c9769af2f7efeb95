#include "Rotinas.h"

#include "Comando.h"
#include "Consulta.h"
#include "Erros.h"
#include "Texto.h"

#include <cctype>
#include <cstring>

namespace vardelo {

namespace {

// Binds each position by the name of its placeholder, as a 32-bit integer, scale 0, not null.
void LigaParametros(Descritor& entrada, const std::vector<std::string>& nomes,
                    const std::vector<std::pair<std::string, int32_t>>& valores) {
    std::vector<int32_t> porPosicao(nomes.size());
    for (size_t i = 0; i < nomes.size(); ++i) {
        bool achou = false;
        for (const auto& [nome, valor] : valores)
            if (IguaisSemCaixa(nome, nomes[i])) {
                porPosicao[i] = valor;
                achou = true;
            }
        if (!achou)
            throw ErroCliente("No value for parameter '" + nomes[i] + "'");
    }
    if (static_cast<size_t>(entrada.Quantidade()) != nomes.size())
        throw ErroCliente("The statement's parameters do not match its placeholders");
    for (int i = 0; i < entrada.Quantidade(); ++i) {
        XSQLVAR& v = entrada.Var(i);
        v.sqltype = SQL_LONG;
        v.sqlscale = 0;
        v.sqlsubtype = 0;
        v.sqllen = sizeof(int32_t);
    }
    entrada.AlocaDados();
    for (int i = 0; i < entrada.Quantidade(); ++i)
        std::memcpy(entrada.Var(i).sqldata, &porPosicao[static_cast<size_t>(i)], sizeof(int32_t));
}

} // namespace

long ExecutaRotina(Conexao& conexao, const Rotina& rotina,
                   const std::vector<std::pair<std::string, int32_t>>& valores) {
    const SqlMarcado marcado = MarcaParametros(rotina.sql);
    Comando comando; // dropped when the call ends, on every path
    conexao.Prepara(comando, marcado.texto);
    comando.Tipo();
    comando.DescreveEntrada();
    LigaParametros(comando.Entrada(), marcado.nomes, valores);
    comando.Executa(conexao.Transacao());
    return comando.LinhasAlteradas();
}

long ExecutaRotina(Conexao& conexao, const Rotina& rotina, int32_t primeiro, int32_t segundo) {
    if (!rotina.parametros[1])
        return ExecutaRotina(conexao, rotina, {{rotina.parametros[0], primeiro}});
    return ExecutaRotina(conexao, rotina,
                         {{rotina.parametros[0], primeiro}, {rotina.parametros[1], segundo}});
}

#define VARDELO_ATUALIZA(nome, tabela, financeiro, coluna)                                                   \
    const Rotina k##nome{                                                                                    \
        #nome,      #tabela,                                                                                 \
        financeiro, "Update " #tabela " set " #coluna " = :Ultimo where " #coluna " = :Anterior",            \
        #coluna,    {"Ultimo", "Anterior"},                                                                  \
        false};                                                                                              \
    long nome(Conexao& conexao, int32_t Ultimo, int32_t Anterior) {                                          \
        return ExecutaRotina(conexao, k##nome, {{"Ultimo", Ultimo}, {"Anterior", Anterior}});                \
    }

VARDELO_ATUALIZA(AtualizaContrato, TB_Contrato, false, cli_codigo)
VARDELO_ATUALIZA(AtualizaMateriais, TB_Materiais, false, cli_codigo)
VARDELO_ATUALIZA(AtualizaContratos, TB_Contratos, true, pes_codigo)
VARDELO_ATUALIZA(AtualizaBoletos, TB_Boletos, true, pes_codigo)
VARDELO_ATUALIZA(AtualizaCarteiraCobranca, TB_CarteiraCobranca, true, pes_codigo)
VARDELO_ATUALIZA(AtualizaCheques, TB_Cheques, true, pes_codigo)
VARDELO_ATUALIZA(AtualizaComissionadosContrato, TB_ComissionadosContrato, true, pes_codigo)
VARDELO_ATUALIZA(AtualizaContaMensal, TB_ContaMensal, true, pes_codigo)
VARDELO_ATUALIZA(AtualizaContasPagar, TB_ContasPagar, true, pes_codigo)
VARDELO_ATUALIZA(AtualizaContasReceber, TB_ContasReceber, true, pes_codigo)
#undef VARDELO_ATUALIZA

const Rotina kExcluiPessoa{
    "ExcluiPessoa", "TB_Pessoas",        true, "Delete from TB_Pessoas where pes_codigo = :codigo",
    "pes_codigo",   {"codigo", nullptr}, true};
const Rotina kExcluiCliente{
    "ExcluiCliente", "TB_Clientes",       false, "Delete from TB_Clientes where cli_codigo = :codigo",
    "cli_codigo",    {"codigo", nullptr}, true};
const Rotina kAtualizaPessoaClientes{
    "AtualizaPessoaClientes",
    "TB_Clientes",
    false,
    "Update TB_Clientes set cli_codigofinanceiro = :Ultimo where cli_codigofinanceiro = :Anterior",
    "cli_codigofinanceiro",
    {"Ultimo", "Anterior"},
    false};
const Rotina kAssumePessoa{
    "AssumePessoa", "TB_Clientes",
    false,          "Update TB_Clientes set cli_codigofinanceiro = :Ultimo where cli_codigo = :codigo",
    "cli_codigo",   {"Ultimo", "codigo"},
    false};

long ExcluiPessoa(Conexao& conexao, int32_t codigo) {
    return ExecutaRotina(conexao, kExcluiPessoa, {{"codigo", codigo}});
}

long ExcluiCliente(Conexao& conexao, int32_t codigo) {
    return ExecutaRotina(conexao, kExcluiCliente, {{"codigo", codigo}});
}

const std::vector<const Rotina*>& RotinasFinanceiras() {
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

// Writes every row of the given tables of one database, each column as text with its exact
// byte count (blobs by their contents, not their ids), one line per row, rows sorted; so two
// dumps are equal exactly when the tables hold the same rows.
// Usage: vardelo-bench-despeja BANCO DIALETO TABELA...
// The credentials come from ISC_USER and ISC_PASSWORD.
#include "db/BibliotecaCliente.h"
#include "db/Comando.h"
#include "db/Conexao.h"
#include "db/Valores.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

using namespace vardelo;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "uso: vardelo-bench-despeja BANCO DIALETO TABELA...\n");
        return 2;
    }
    try {
        CarregaBibliotecaCliente();
        const auto dialeto = static_cast<unsigned short>(std::atoi(argv[2]));
        Conexao conexao(ConfiguracaoConexao{"DB_Despejo", "", argv[1], dialeto}, Credenciais::DoAmbiente());
        for (int t = 3; t < argc; ++t) {
            const std::string tabela = argv[t];
            Comando comando;
            conexao.Prepara(comando, "SELECT * FROM " + tabela);
            comando.Executa(conexao.Transacao());
            std::vector<std::string> linhas;
            while (comando.Busca()) {
                std::string linha = tabela + ":";
                for (int i = 0; i < comando.Saida().Quantidade(); ++i) {
                    const ValorColuna v =
                        LeValor(comando.Saida().Var(i), "", conexao.Banco(), conexao.Transacao());
                    linha += v.nulo ? " <nulo>"
                                    : " " + TextoLegivel(v) + "[" + std::to_string(v.bytes.size()) + "]";
                }
                linhas.push_back(std::move(linha));
            }
            std::sort(linhas.begin(), linhas.end());
            for (const std::string& l : linhas)
                std::printf("%s\n", l.c_str());
        }
        conexao.Rollback();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-bench-despeja: %s\n", e.what());
        return 1;
    }
}

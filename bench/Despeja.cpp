// Writes every row of the given tables of one database (tools/Bancos.h LinhasDaTabela: every
// column as text with its byte count, blobs by their contents), one line per row, rows sorted;
// so two dumps are equal exactly when the tables hold the same rows.
// Usage: vardelo-bench-despeja BANCO DIALETO TABELA...
// The credentials come from ISC_USER and ISC_PASSWORD.
#include "db/BibliotecaCliente.h"
#include "db/Conexao.h"
#include "tools/Bancos.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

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
        for (int t = 3; t < argc; ++t)
            for (const std::string& linha : ferramentas::LinhasDaTabela(conexao, argv[t]))
                std::printf("%s: %s\n", argv[t], linha.c_str());
        conexao.Rollback();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-bench-despeja: %s\n", e.what());
        return 1;
    }
}

// Reading, in a run's own transaction, the rows a statement routine is about to delete or
// change, and the catalog facts that needs.
#pragma once

#include "Conexao.h"
#include "Diario.h"
#include "Rotinas.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vardelo {

// The stored (not computed) columns of a table in order, and its primary key's columns.
struct TabelaCatalogo {
    std::string nome; // as the catalog writes it
    std::vector<std::string> colunas;
    std::vector<std::string> chave; // empty: the table has no primary key
};

// Reads a table's columns and primary key from RDB$RELATION_FIELDS, RDB$RELATION_CONSTRAINTS and
// RDB$INDEX_SEGMENTS, in the connection's transaction. A missing table has no columns.
TabelaCatalogo LeTabela(Conexao& conexao, const std::string& tabela);

// An identifier from the catalog as the statement text writes it: a plain upper-case name as
// it is, any other name quoted (dialect 3); a name that cannot be written in the connection's
// dialect raises ErroCliente.
std::string Identificador(const std::string& nome, unsigned short dialeto);

// The column a routine's statement sets ("set <coluna> = :Ultimo"), in upper case; empty for a deletion.
std::string ColunaAlterada(const Rotina& rotina);

// Reads before-images with statements prepared once per table and connection, dropped when the
// connection closes. One query per routine call: the rows the routine will delete (every
// column) or change (key and changed column, or the whole row without a key).
class LeitorImagens : public RecursoConexao {
public:
    LeitorImagens(Conexao& zirel, Conexao& financeiro);
    ~LeitorImagens();
    LeitorImagens(const LeitorImagens&) = delete;
    LeitorImagens& operator=(const LeitorImagens&) = delete;

    // Forgets the catalog (read again on the next call): a new run may see other tables.
    void Reinicia() noexcept;
    // The rows `rotina`, called with these values, will delete or change.
    std::vector<LinhaImagem> Le(const Rotina& rotina, int passo, int32_t primeiro, int32_t segundo);

    void FechaPorConexao() noexcept override;

private:
    struct Preparada;
    Conexao& zirel_;
    Conexao& financeiro_;
    std::map<const Rotina*, std::unique_ptr<Preparada>> preparadas_;
};

} // namespace vardelo

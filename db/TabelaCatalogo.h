// What the catalog says of a table, and how a catalog name is written in a statement.
#pragma once

#include "db/Conexao.h"
#include "db/Valores.h"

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

// The columns of any unique index (primary and unique keys included) or foreign key of a table.
std::vector<std::string> ColunasDeChaves(Conexao& conexao, const std::string& tabela);

// Each stored column of the table, in order, as the engine describes it (name, type, scale,
// subtype, length; no value): the statement "SELECT <columns> FROM <table>" prepared, not run.
std::vector<ValorColuna> DescreveColunas(Conexao& conexao, const TabelaCatalogo& tabela);

// An identifier from the catalog as the statement text writes it: a plain upper-case name as
// it is, any other name quoted (dialect 3); a name that cannot be written in the connection's
// dialect raises ErroCliente.
std::string Identificador(const std::string& nome, unsigned short dialeto);

} // namespace vardelo

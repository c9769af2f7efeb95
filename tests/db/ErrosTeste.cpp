// The kinds of database refusal, each recognised where the failure is raised, on a real database.
#include "db/Conexao.h"
#include "db/Erros.h"
#include "tools/BancoTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

namespace vardelo {
namespace {

using teste::BancoTeste;

// Which kind a failure is: the most specific one it was raised as.
std::string Tipo(const std::function<void()>& comando) {
    // Handlers are tried from top to bottom, so ErroBanco has to stay below the kinds derived from
    // it, or it would catch them first. An exception of another type passes through and fails the
    // test.
    try {
        comando();
    } catch (const ConexaoPerdida&) {
        return "ConexaoPerdida";
    } catch (const ConflitoBloqueio&) {
        return "ConflitoBloqueio";
    } catch (const ChaveEstrangeira&) {
        return "ChaveEstrangeira";
    } catch (const ObjetoDesconhecido&) {
        return "ObjetoDesconhecido";
    } catch (const LoginRecusado&) {
        return "LoginRecusado";
    } catch (const ErroBanco&) {
        return "ErroBanco";
    } catch (const UsoIndevido&) {
        return "UsoIndevido";
    }
    // Reached only when the command raised nothing. No case expects this name, so a statement that
    // unexpectedly succeeds shows up as a mismatch.
    return "nada";
}

TEST(Erros, CadaRecusaTemOSeuTipo) {
    teste::PastaTemporaria pasta;
    BancoTeste banco((pasta / "z.fdb").string(), teste::EsquemaZirel());
    // The child row (1, 1) added below refers to client 1, which gives the later delete a key to
    // violate.
    banco.Executa(
        "CREATE TABLE TB_Filha (F INTEGER, CLI_CODIGO INTEGER REFERENCES TB_Clientes (CLI_CODIGO))");
    banco.Executa("INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
    banco.Executa("INSERT INTO TB_Filha VALUES (1, 1)");
    Conexao db(ConfiguracaoConexao{"DB_Zirel", "Zirel Quenlo", banco.Nome(), 1},
               teste::CredenciaisEmbutidas());
    Conexao outra(ConfiguracaoConexao{"DB_Outra", "Zirel Quenlo", banco.Nome(), 1},
                  teste::CredenciaisEmbutidas());
    // Left uncommitted on purpose: this transaction holds client 1 until the rollback after the
    // loop, and that is what makes the delete and update from db conflict.
    teste::ExecutaNaConexao(outra, "UPDATE TB_Clientes SET CLI_NOME = 'x' WHERE CLI_CODIGO = 1");

    // Client 99 has no parent row, so that insert breaks the foreign key. Client 1 is both
    // referenced and locked, and while the lock lasts its delete counts as a conflict. The
    // misspelt SELEKT fits no narrower kind and stays a plain ErroBanco.
    const struct {
        const char* sql;
        const char* tipo;
    } casos[] = {
        {"SELECT * FROM TB_NaoExiste", "ObjetoDesconhecido"},
        {"SELECT CLI_NAOEXISTE FROM TB_Clientes", "ObjetoDesconhecido"},
        {"EXECUTE PROCEDURE SP_NAOEXISTE", "ObjetoDesconhecido"},
        {"INSERT INTO TB_Filha VALUES (2, 99)", "ChaveEstrangeira"},
        {"DELETE FROM TB_Clientes WHERE CLI_CODIGO = 1", "ConflitoBloqueio"},
        {"UPDATE TB_Clientes SET CLI_NOME = 'y' WHERE CLI_CODIGO = 1", "ConflitoBloqueio"},
        {"SELEKT 1 FROM RDB$DATABASE", "ErroBanco"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(Tipo([&] { teste::ExecutaNaConexao(db, caso.sql); }), caso.tipo) << caso.sql;
        // Each case starts without a transaction left over from the one before; the "if active"
        // form also accepts that none is running.
        db.DesfazSeAtiva();
    }
    outra.Rollback();
    // Without the other transaction's lock the key alone refuses the delete.
    EXPECT_EQ(Tipo([&] { teste::ExecutaNaConexao(db, "DELETE FROM TB_Clientes WHERE CLI_CODIGO = 1"); }),
              "ChaveEstrangeira");
    // Clears the failed delete's transaction, so the Commit below really finds none.
    db.DesfazSeAtiva();
    // Ending a transaction that is not there is the caller's fault, not a database's refusal.
    EXPECT_EQ(Tipo([&] { db.Commit(); }), "UsoIndevido");
}

// Codes alone make the kind, whatever else the status vector carries.
TEST(Erros, OsCodigosDizemOTipo) {
    // No database takes part: text and SQL code are the same for each row, so only the list can
    // change the outcome. Three rows begin with isc_dsql_error and differ in the second code, so
    // looking at the first alone would not tell them apart. An empty list still gives ErroBanco.
    const struct {
        std::vector<long> codigos;
        const char* tipo;
    } casos[] = {
        {{isc_network_error, isc_net_read_err}, "ConexaoPerdida"},
        {{isc_lost_db_connection}, "ConexaoPerdida"},
        {{isc_att_shutdown}, "ConexaoPerdida"},
        {{isc_login}, "LoginRecusado"},
        {{isc_deadlock, isc_update_conflict}, "ConflitoBloqueio"},
        {{isc_lock_conflict}, "ConflitoBloqueio"},
        {{isc_foreign_key, isc_foreign_key_references_present}, "ChaveEstrangeira"},
        {{isc_dsql_error, isc_dsql_relation_err}, "ObjetoDesconhecido"},
        {{isc_dsql_error, isc_dsql_field_err}, "ObjetoDesconhecido"},
        {{isc_dsql_error, isc_sqlerr}, "ErroBanco"},
        {{}, "ErroBanco"},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(Tipo([&] { LancaErroBanco("texto", -1, caso.codigos); }), caso.tipo)
            << (caso.codigos.empty() ? 0 : caso.codigos.back());
}

} // namespace
} // namespace vardelo

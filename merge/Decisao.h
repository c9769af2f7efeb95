// What merging one duplicate does, decided before anything runs: its steps, their values, and
// what it leaves for the next duplicates of the run.
#pragma once

#include "merge/Referencias.h"
#include "merge/Tarefa.h"

#include <unordered_map>
#include <vector>

namespace vardelo {

class Decisor {
public:
    // A new run of `lado` with its steps; the person run with the client system installed
    // also repoints the clients' links.
    void Inicia(const Lado& lado, const std::vector<Passo>* plano, const Referencias* referencias,
                bool comSistemaClientes);
    // Reads which persons more than one client links to (integrated run).
    void LeVinculos(Conexao& zirel);
    // Decides the steps of a duplicate of `grupo` and what the next ones see of it.
    Tarefa Decide(Grupo& grupo, const Linha& linha);

private:
    const Lado* lado_ = nullptr;
    const std::vector<Passo>* plano_ = nullptr;
    const Referencias* referencias_ = nullptr;
    bool comSistemaClientes_ = false;
    // Persons that more than one client links to, with the number of clients; kept current.
    std::unordered_map<int32_t, int> vinculosCompartilhados_;
};

} // namespace vardelo

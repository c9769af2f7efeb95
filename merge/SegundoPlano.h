// One job at a time on a thread of its own: the batched engine's journal writes, while the next
// batch runs on the databases.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vardelo {

class SegundoPlano {
public:
    SegundoPlano() = default;
    // Waits for the job under way, then ends the thread.
    ~SegundoPlano();
    SegundoPlano(const SegundoPlano&) = delete;
    SegundoPlano& operator=(const SegundoPlano&) = delete;

    // Starts `trabalho` on the thread (started at the first job). The job before must have been
    // waited for.
    void Envia(std::function<void()> trabalho);
    // Waits for the job sent last: what it raised, or null (also when none was sent).
    std::exception_ptr Espera();
    // A job was sent and not yet waited for.
    bool Pendente() const { return pendente_; }

private:
    void Laco();

    std::mutex mutex_;
    std::condition_variable sinal_;
    std::function<void()> trabalho_; // the job to start; empty once started
    bool rodando_ = false;           // a job was sent and has not finished
    bool fim_ = false;
    std::exception_ptr falha_;
    bool pendente_ = false; // only the sender's thread reads and writes it
    std::thread linha_;
};

} // namespace vardelo

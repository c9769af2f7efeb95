/*
 * Passes jobs from one sending thread to a single worker under one mutex and one condition
 * variable, which signals both ways: job ready and job finished. An exception from a job is kept
 * until the sender waits for it.
 */
#include "merge/SegundoPlano.h"

#include "db/Erros.h"

#include <utility>

namespace vardelo {

SegundoPlano::~SegundoPlano() {
    if (!linha_.joinable())
        return;
    {
        std::unique_lock<std::mutex> trava(mutex_);
        sinal_.wait(trava, [this] { return !rodando_; });
        fim_ = true;
    }
    sinal_.notify_all();
    linha_.join();
}

void SegundoPlano::Envia(std::function<void()> trabalho) {
    if (pendente_)
        throw UsoIndevido("A job was sent before the one under way was waited for");
    if (!linha_.joinable())
        linha_ = std::thread([this] { Laco(); });
    {
        const std::lock_guard<std::mutex> trava(mutex_);
        trabalho_ = std::move(trabalho);
        falha_ = nullptr;
        // Set by the sender, not the worker, so a wait that starts before the worker wakes still
        // blocks.
        rodando_ = true;
    }
    pendente_ = true;
    sinal_.notify_all();
}

std::exception_ptr SegundoPlano::Espera() {
    if (!pendente_)
        return nullptr;
    std::unique_lock<std::mutex> trava(mutex_);
    sinal_.wait(trava, [this] { return !rodando_; });
    pendente_ = false;
    return std::exchange(falha_, nullptr);
}

void SegundoPlano::Laco() {
    std::unique_lock<std::mutex> trava(mutex_);
    for (;;) {
        sinal_.wait(trava, [this] { return fim_ || trabalho_; });
        if (fim_ && !trabalho_)
            return;
        std::function<void()> trabalho = std::move(trabalho_);
        // A moved-from std::function has an unspecified value; without this reset the loop could
        // take the same job again.
        trabalho_ = nullptr;
        // The job runs unlocked.
        trava.unlock();
        std::exception_ptr falha;
        try {
            trabalho();
        } catch (...) {
            falha = std::current_exception();
        }
        trava.lock();
        falha_ = falha;
        rodando_ = false;
        sinal_.notify_all();
    }
}

} // namespace vardelo

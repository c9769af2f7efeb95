/*
 * Outside Windows, turns off core dumps for the calling process; zeroing the hard limit too stops
 * an unprivileged process raising it later.
 */
#include "db/Processo.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace vardelo {

void ProibeDespejoDeMemoria() {
#if !defined(_WIN32)
    const rlimit semDespejo{0, 0};
    setrlimit(RLIMIT_CORE, &semDespejo);
#endif
#ifdef __linux__
    prctl(PR_SET_DUMPABLE, 0);
#endif
}

} // namespace vardelo

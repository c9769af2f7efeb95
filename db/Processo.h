// What every program of the suite does to its own process before it asks for a password.
#pragma once

namespace vardelo {

// No core dump of this process is ever written: its memory holds the database password. On
// Linux the core size limit goes to zero and the process becomes non-dumpable (which also keeps
// other processes of the same user from reading its memory); elsewhere it does nothing.
void ProibeDespejoDeMemoria();

} // namespace vardelo

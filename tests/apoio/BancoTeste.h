// The test databases' support lives in tools/ (bench/ uses it too, without the test framework).
#pragma once

#include "tools/BancoTeste.h"

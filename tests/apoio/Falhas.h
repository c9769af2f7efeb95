// Matchers for the tool's failures, for EXPECT_THAT(chamada, Throws<ErroBanco>(...)).
#pragma once

#include "db/Erros.h"

#include <gmock/gmock.h>

namespace vardelo::teste {

// A database failure whose status vector carried the engine code anywhere.
MATCHER_P(ContemCodigoMotor, codigo, "carries engine code " + ::testing::PrintToString(codigo)) {
    return arg.Contem(codigo);
}

} // namespace vardelo::teste

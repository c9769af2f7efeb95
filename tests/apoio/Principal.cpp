// Test entry: loads the database client library once, as the program does at start-up.
#include "db/BibliotecaCliente.h"

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // As the window does: the client library reads file names in the locale's encoding.
    std::setlocale(LC_ALL, "");
    vardelo::CarregaBibliotecaCliente();
    return RUN_ALL_TESTS();
}

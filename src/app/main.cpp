/*
 * Runs the whole program through RunProgram and returns its exit code.
 */
#include "app/program.h"

int main(int argc, char** argv) {
    return quandor::RunProgram(argc, argv);
}

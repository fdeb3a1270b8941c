/*
 * Program entry point: passes the command line to run_program with an empty third argument.
 */
#include "program.hpp"

int main(int argc, char** argv) { return pw::shell::run_program(argc, argv, {}); }

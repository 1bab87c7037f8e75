/*
 * Hands the command line to QuendoMain(), whose result becomes the exit code.
 */
#include "shell/mainwin/Program.h"

int main(int argc, char **argv) { return QuendoMain(argc, argv); }

/*
 * Passes the arguments to programEntry, whose result becomes the exit status.
 */
#include "app/Entry.h"

int main(int argc, char** argv) { return zavo::programEntry(argc, argv); }

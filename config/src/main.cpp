/*
 * Program entry point: runs qvcfgMain and returns its result as the exit status.
 */
#include "config/cfgPage.h"

int main() { return qvcfgMain(); }

// qvdir.exe: the folder view in the file manager's frame.
#include "folderview/modQvMainDir.h"

int main() { return qvdirMain(); }

// qvjs.exe: the script generator.
#include "qvjs/modQvJs.h"

int main() { return qvjsMain(); }

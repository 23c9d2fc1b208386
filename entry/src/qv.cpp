// qv.exe: the entry page.
#include "entry.h"

int main() {
    entpLayoutHooksBind();
    entpMain(entpProcessData);
    return 0;
}

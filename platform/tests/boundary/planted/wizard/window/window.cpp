// A folder declared to use FLTK may include its headers; OpenSSL's are not
// declared for it.
#include <FL/Fl.H>
#include <openssl/evp.h>

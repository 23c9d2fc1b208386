// Multipart form data.
#include "wtslob_internal.h"

namespace wtslob {

// Multipart bodies are not read yet: the request keeps no data.
void CgiRequest::readMultipartBody() {}

} // namespace wtslob

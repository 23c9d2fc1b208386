/*
 * Returns the one context per process, made on first call and shared by every caller.
 */
#include "common/RequestContext.h"

RequestContext& requestContext() {
    static RequestContext ctx;
    return ctx;
}

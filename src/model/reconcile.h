#pragma once

#include "document.h"

namespace ruvo {

// After a change function has written into `work` (a working copy of
// `before`), put back every node of `before` that the change cloned but left
// equal, so that untouched records keep their identity. Returns true when
// nothing changed at all: then the caller keeps `before` itself.
bool reconcile(Project& work, const Project& before);

} // namespace ruvo

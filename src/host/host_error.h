#pragma once

// The one error type of the host services. Its text is a readable Spanish
// sentence naming the path involved, ready to follow the caller's own
// sentence and ": " in a toast.

#include <stdexcept>

namespace ruvo::host {

struct HostError : std::runtime_error {
    using runtime_error::runtime_error;
};

} // namespace ruvo::host

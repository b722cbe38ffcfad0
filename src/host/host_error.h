#pragma once

// The one error type of the host services. Its text is a readable Spanish
// sentence naming the path involved, ready to follow the caller's own
// sentence and ": " in a toast. A failure the system reported also carries
// the system's reason on its own (see system_reason.h), for a message that
// must not name the path.

#include <stdexcept>
#include <string>

namespace ruvo::host {

struct HostError : std::runtime_error {
    using runtime_error::runtime_error;
    HostError(const std::string& text, std::string reason)
        : runtime_error(text), m_reason(std::move(reason)) {}

    // Empty when the failure is not the system's.
    const std::string& reason() const { return m_reason; }

  private:
    std::string m_reason;
};

} // namespace ruvo::host

#pragma once

// Why the system refused a file operation, as the short Spanish sentence
// that ends a HostError's text: "No hay espacio en el disco" for ENOSPC.
// The system's own text is English and never reaches the user.

#include <string>
#include <system_error>

namespace ruvo::host {

std::string systemReason(int errorNumber);
std::string systemReason(const std::error_code& error);

} // namespace ruvo::host

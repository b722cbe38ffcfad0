#pragma once

// project.json: the document as compact UTF-8 JSON. Known keys are written in
// the file form's order, unknown ones kept from reading and written after
// them; whole numbers as integers, other numbers in their shortest
// round-trip form. Pure functions, any thread.

#include "document.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ruvo {

// Far above any real project (a long one with every filmstrip is a few
// megabytes); a larger file is not read at all, so a received or sparse
// file cannot take the memory of whoever reads it.
inline constexpr std::size_t kMaxDocumentBytes = 64 * 1024 * 1024;

// A file that is not a readable project: not JSON, or a field of the wrong
// type. The project list skips such a file.
struct ProjectFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ProjectFormatError for a document it could not read back: a number
// that is not finite (infinity reached by arithmetic on huge values).
std::string writeProjectJson(const Project& project);
// Refuses non-finite numbers anywhere, unknown fields included.
Project readProjectJson(std::string_view text);

// The compact text of any JSON value with this file's number rules; throws
// as writeProjectJson does.
std::string writeCompactJson(const Json& value);

} // namespace ruvo

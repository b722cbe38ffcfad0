#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace ruvo {

// The result of an asynchronous operation: a value, or the error's own text.
template <class T> struct Outcome {
    std::optional<T> value;
    std::string error;
    bool ok() const { return value.has_value(); }
};

using Done = Outcome<std::monostate>;

template <class T> using Reply = std::function<void(Outcome<T>)>;

} // namespace ruvo

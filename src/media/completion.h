#pragma once

// A completion several callers may wait for: it finishes once, and every
// waiter, earlier or later, gets its outcome. Interface thread only.

#include "outcome.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

class Completion {
  public:
    void then(std::function<void(const Done&)> waiter) {
        if (m_result) return waiter(*m_result);
        m_waiting.push_back(std::move(waiter));
    }
    // Later calls are ignored.
    void finish(Done result) {
        if (m_result) return;
        m_result = std::move(result);
        for (auto& waiter : std::exchange(m_waiting, {}))
            waiter(*m_result);
    }
    bool finished() const { return m_result.has_value(); }

  private:
    std::optional<Done> m_result;
    std::vector<std::function<void(const Done&)>> m_waiting;
};

} // namespace ruvo

#pragma once

#include <memory>
#include <utility>

namespace ruvo {

// An immutable node of a snapshot, shared between snapshots until written.
// Reading goes through operator-> and operator*; write() clones the node first
// unless this holder is its only owner, so a working copy never changes a node
// that an older snapshot (or another thread) still sees.
// Any thread may read; write() only on a working copy owned by one thread.
template <class T> class Shared {
  public:
    Shared() : m_node(std::make_shared<T>()) {}
    Shared(T value) : m_node(std::make_shared<T>(std::move(value))) {}

    const T& operator*() const { return *m_node; }
    const T* operator->() const { return m_node.get(); }

    T& write() {
        if (m_node.use_count() != 1) m_node = std::make_shared<T>(*m_node);
        return *m_node;
    }

    // Identity, which is what the store and the views compare.
    bool same(const Shared& other) const { return m_node == other.m_node; }
    const void* identity() const { return m_node.get(); }

    friend bool operator==(const Shared& a, const Shared& b) {
        return a.m_node == b.m_node || *a.m_node == *b.m_node;
    }

  private:
    // Never const-qualified so that write() on a sole owner is well defined;
    // constness is what the interface gives out.
    std::shared_ptr<T> m_node;
};

} // namespace ruvo

#pragma once

// The editor's single state: the open project as a chain of immutable
// snapshots, its undo history, the selection, the playhead and the flags.
// Interface thread only; observers run synchronously after each operation
// that replaced the state, and an operation that changes nothing tells nobody.

#include "document.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

using Change = std::function<void(Project&)>;
// Runs inside every edit and gesture step after its change, on the same
// working copy, so that what depends on the change moves in the same step
// and undo restores both.
using FollowUp = std::function<void(const Project& before, Project& work)>;

class EditorStore;

// An observer's registration with a store: it stops being told when this
// goes or is reset, also when the store has gone first. Move only.
class StoreSubscription {
  public:
    StoreSubscription() = default;
    StoreSubscription(StoreSubscription&& other) noexcept;
    StoreSubscription& operator=(StoreSubscription&& other) noexcept;
    ~StoreSubscription() { reset(); }
    void reset();

  private:
    friend class EditorStore;
    struct Observers {
        std::vector<std::pair<int, std::function<void()>>> list;
        int nextToken = 1;
    };
    StoreSubscription(std::weak_ptr<Observers> observers, int token)
        : m_observers(std::move(observers)), m_token(token) {}

    std::weak_ptr<Observers> m_observers;
    int m_token = 0;
};

class EditorStore {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr std::size_t kHistoryLimit = 100;

    explicit EditorStore(Clock clock = std::chrono::system_clock::now);

    const std::optional<Snapshot>& project() const { return m_project; }
    const std::deque<Snapshot>& past() const { return m_past; }
    const std::deque<Snapshot>& future() const { return m_future; }
    const std::optional<std::string>& selectedId() const { return m_selectedId; }
    Micros playhead() const { return m_playhead; }
    bool playing() const { return m_playing; }
    bool dirty() const { return m_dirty; }
    bool canUndo() const { return !m_past.empty(); }
    bool canRedo() const { return !m_future.empty(); }

    void setFollowUp(FollowUp followUp) { m_followUp = std::move(followUp); }

    void open(Snapshot project);
    void close();

    // One undoable step: `change` runs on a working copy; a change that
    // modifies nothing records nothing.
    void edit(const Change& change);
    // Gesture steps: no history, no stamp, `dirty` untouched.
    void live(const Change& change);
    void liveFrom(const Snapshot& before, const Change& change);
    // Ends a gesture begun at `before` as one step, or as nothing if the
    // project came back to `before`.
    void commitFrom(const Snapshot& before);
    void undo();
    void redo();
    // Applies `change` to the current project and to every snapshot of the
    // history, so that undo never loses what it adds; marks dirty, no stamp.
    void patchAllSnapshots(const Change& change);

    void select(std::optional<std::string> id);
    void setPlayhead(Micros t);
    void setPlaying(bool playing);
    void markSaved();

    // `observer` is told of every change for as long as the returned
    // subscription lives.
    [[nodiscard]] StoreSubscription subscribe(std::function<void()> observer);

  private:
    // `change` applied to a working copy of `base`, reconciled against it:
    // `base` itself when nothing changed.
    static Snapshot apply(const Snapshot& base, const Change& change);
    // apply with the follow-up after the change.
    Snapshot applyFollowed(const Snapshot& base, const Change& change) const;
    void record(const Snapshot& before, const Snapshot& after);
    Snapshot stamped(const Snapshot& snapshot) const;
    void notify();

    Clock m_clock;
    FollowUp m_followUp;
    std::optional<Snapshot> m_project;
    std::deque<Snapshot> m_past;
    std::deque<Snapshot> m_future;
    std::optional<std::string> m_selectedId;
    Micros m_playhead = 0;
    bool m_playing = false;
    bool m_dirty = false;
    std::shared_ptr<StoreSubscription::Observers> m_observers =
        std::make_shared<StoreSubscription::Observers>();
};

} // namespace ruvo

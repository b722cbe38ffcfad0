#pragma once

// The editor's keyboard map: which command a key press means. The rows are
// tried in order and the first that matches acts.

#include <Qt>

namespace ruvo {

enum class KeyCommand {
    None,
    TogglePlay,
    Split,
    Delete,
    Escape,
    Undo,
    Redo,
    Duplicate,
    StepBack, // one frame
    StepForward,
    SecondBack,
    SecondForward,
};

// The arrows act only while not playing.
KeyCommand keyCommand(int key, Qt::KeyboardModifiers modifiers, bool playing);

} // namespace ruvo

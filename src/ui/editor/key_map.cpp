/*
 * Maps a key, its modifiers and the playing state to one command, without carrying anything out or
 * keeping state. A combination that has no meaning gives None, so the caller can tell it apart
 * from a handled key.
 */
#include "key_map.h"

namespace ruvo {

KeyCommand keyCommand(int key, Qt::KeyboardModifiers modifiers, bool playing) {
    // Control and Meta count as the same modifier.
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    // This key and those down to Escape answer whatever modifiers are held.
    case Qt::Key_Space:
        return KeyCommand::TogglePlay;
    case Qt::Key_S:
        return KeyCommand::Split;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return KeyCommand::Delete;
    case Qt::Key_Escape:
        return KeyCommand::Escape;
    case Qt::Key_Z:
        // Shift turns undo into redo; a plain Z breaks out and gives None.
        if (command) return shift ? KeyCommand::Redo : KeyCommand::Undo;
        break;
    case Qt::Key_Y:
        if (command) return KeyCommand::Redo;
        break;
    case Qt::Key_D:
        if (command) return KeyCommand::Duplicate;
        break;
    case Qt::Key_Left:
        if (!playing) return shift ? KeyCommand::SecondBack : KeyCommand::StepBack;
        break;
    case Qt::Key_Right:
        if (!playing) return shift ? KeyCommand::SecondForward : KeyCommand::StepForward;
        break;
    default:
        break;
    }
    return KeyCommand::None;
}

} // namespace ruvo

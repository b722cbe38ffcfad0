#pragma once

// The program's answer to a termination signal (a logout, `kill`, a
// terminal closing): the open project is saved as leaving the editor saves
// it (or removed when it was left untouched), and then the window closes,
// which ends the program as closing it by hand does. A save that has not
// ended by `deadline` is not waited for: the window closes all the same,
// and what the autosave wrote stays. Interface thread only.

#include "app_state.h"
#include "quit_signals.h"

#include <QWindow>

#include <chrono>

namespace ruvo {

void closeOnQuitSignals(host::QuitSignals& quitSignals, AppState& state, QWindow& window,
                        std::chrono::milliseconds deadline = std::chrono::milliseconds(1500));

} // namespace ruvo

/*
 * On a termination signal, closes the window at once from the home screen; from the editor, when
 * it has been left or the deadline runs out, whichever comes first.
 */
#include "quit_on_signal.h"

#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace ruvo {

void closeOnQuitSignals(host::QuitSignals& quitSignals, AppState& state, QWindow& window,
                        std::chrono::milliseconds deadline) {
    QObject::connect(&quitSignals, &host::QuitSignals::received, &window,
                     [&state, target = QPointer<QWindow>(&window), deadline](int number) {
                         std::fprintf(stderr, "[salida] señal %d: guardo el proyecto y cierro\n",
                                      number);
                         const auto close = [target] {
                             if (target) target->close();
                         };
                         // Started before the leave, so one that fails to save still ends in a
                         // close. The timer and left may both call close, hence the guarded
                         // pointer.
                         QTimer::singleShot(deadline, target, close);
                         if (state.screen() != AppState::Screen::Editor) return close();
                         // Connected before leave(), in case left is emitted during that call.
                         QObject::connect(state.editor(), &EditorSession::left, target, close,
                                          Qt::SingleShotConnection);
                         state.editor()->leaving().leave();
                     });
}

} // namespace ruvo

/*
 * Keeps events turning while the program's thread waits: a timed loop that runs all but the
 * operator's input, and a narrower pump handed to the waiting layer.
 */
#include "platform/qt/event_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "platform/library_thread.h"
#include "platform/qt/modal_hold.h"

namespace muv {

void LetEventsRun(int milliseconds) {
    const ModalHold hold;
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(1);
    } while (clock.elapsed() < milliseconds);
}

void InstallWaitingPump() {
    SetWaitingPump([] {
        QCoreApplication* app = QCoreApplication::instance();
        // Events can be processed only on the application's thread, so any other caller returns at
        // once.
        if (!app || QThread::currentThread() != app->thread()) return;
        const ModalHold hold;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    });
}

}  // namespace muv

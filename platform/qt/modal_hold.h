// Windows that wait for the operator (message boxes, the sound-card window opened after a device
// failed) and that a timer or an outside event raises while the program is in the middle of something
// that must not wait on the operator (the end of a transmission, before the transmitter is released; a
// wait on a sound library) come after it, in the order they were raised: a box that waits for OK must
// never keep a transmitter keyed.
#pragma once

#include <functional>

class QObject;

namespace muv {

class ModalHold {
public:
    // Holds until destroyed; holds nest.
    ModalHold();
    ~ModalHold();
    ModalHold(const ModalHold&) = delete;
    ModalHold& operator=(const ModalHold&) = delete;

    static bool Held();
    // Runs f from the event loop once nothing holds, after whatever was put off before it; not at all
    // once context is gone.
    static void Later(QObject* context, std::function<void()> f);
};

}  // namespace muv

#include "platform/qt/modal_hold.h"

#include <QCoreApplication>
#include <QPointer>
#include <deque>
#include <utility>

namespace muv {

namespace {

int holds = 0;
struct PutOff {
    QPointer<QObject> context;
    std::function<void()> run;
};
std::deque<PutOff> putOff;
bool flushAsked = false;

void Flush() {
    flushAsked = false;
    // One at a time: what runs may wait in a loop of its own (a box), and what is put off meanwhile
    // comes after it.
    while (!ModalHold::Held() && !putOff.empty()) {
        PutOff next = std::move(putOff.front());
        putOff.pop_front();
        if (next.context) next.run();
    }
}

void AskForFlush() {
    if (flushAsked || putOff.empty() || !QCoreApplication::instance()) return;
    flushAsked = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &Flush, Qt::QueuedConnection);
}

}  // namespace

ModalHold::ModalHold() {
    ++holds;
}

ModalHold::~ModalHold() {
    if (--holds == 0) AskForFlush();
}

bool ModalHold::Held() {
    return holds > 0;
}

void ModalHold::Later(QObject* context, std::function<void()> f) {
    putOff.push_back({context, std::move(f)});
    if (!Held()) AskForFlush();
}

}  // namespace muv

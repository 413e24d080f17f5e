#include <GL/freeglut.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "glow/endings.h"
#include "glow/toolkit_state.h"

namespace glow {

namespace {

// How often the loop looks for a signal that asked the program to end.
constexpr unsigned kSignalTurnMs = 50;
// How long the program has to end in its own words after a signal before the
// signal ends it.
constexpr time_t kGraceSeconds = 1;

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

GlowSignals& signals() {
    return toolkit().signals;
}

void killChildPrograms() {
    for (std::atomic<long>& child : signals().children) {
        const long pid = child.load();
        if (pid > 0)
            kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

// Only async-signal-safe calls: the programs are killed and the watchdog
// woken at once; the process itself ends at the loop's next turn, at the
// watchdog's, or now, at a second signal.
void onEndingSignal(int signalNumber) {
    killChildPrograms();
    int none = 0;
    if (!signals().pending.compare_exchange_strong(none, signalNumber))
        endBySignal(signalNumber);
    sem_post(&signals().wake);
}

// The end a signal asked for, when the event loop cannot give it: the thread
// sleeps until a signal came, gives the loop its grace, and ends the process.
void watchdog() {
    while (sem_wait(&signals().wake) != 0 && errno == EINTR) {
    }
    timespec grace{kGraceSeconds, 0};
    while (nanosleep(&grace, &grace) != 0 && errno == EINTR) {
    }
    endBySignal(signals().pending.load());
}

void checkSignal(int) {
    const int signalNumber = signals().pending.load();
    if (signalNumber == 0) {
        glutTimerFunc(kSignalTurnMs, checkSignal, 0);
        return;
    }
    if (signals().handlerRan)
        return;
    signals().handlerRan = true;
    if (signals().onSignal != nullptr)
        signals().onSignal(signalNumber);
    else
        endBySignal(signalNumber);
}

} // namespace

void installSignalHandlers(GlowSignalHandler onSignal) {
    GlowSignals& s = signals();
    s.onSignal = onSignal;
    sem_init(&s.wake, 0, 0);
    // The thread must see no signal of its own before the handlers exist,
    // and runs as long as the process.
    std::thread(watchdog).detach();
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kEndingSignals)
        sigaction(signalNumber, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signalNumber : {SIGPIPE, SIGXFSZ})
        sigaction(signalNumber, &ignore, nullptr);
    glutTimerFunc(kSignalTurnMs, checkSignal, 0);
}

int endingSignal() {
    return signals().pending.load();
}

void endBySignal(int signalNumber) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // Taken by this thread before raise returns; the default action ends
    // every thread, and the parent sees the signal.
    raise(signalNumber);
    // Not reached while the signal's default action is to end the process.
    _exit(128 + signalNumber);
}

void registerChildProgram(long processId) {
    for (std::atomic<long>& child : signals().children) {
        long free = 0;
        if (child.compare_exchange_strong(free, processId))
            return;
    }
}

void forgetChildProgram(long processId) {
    for (std::atomic<long>& child : signals().children) {
        long known = processId;
        child.compare_exchange_strong(known, 0);
    }
}

} // namespace glow

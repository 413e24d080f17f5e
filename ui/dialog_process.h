#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "glow/modal.h"

enum class DialogRun { NotFound, Cancelled, Chosen };

// One dialog program (zenity, kdialog) running: a fixed argument vector
// executed directly, never through a shell, so nothing a user types or a file
// name holds can change what is executed. GTK's session-bus settings are set
// in its environment. Polled by the event loop: Chosen once it exits with
// status 0, Cancelled with any other status, NotFound when the program cannot
// be started. What it prints on standard error reaches ours only when it
// fails (neither chosen nor cancelled), its first few KB; the rest is read
// and dropped. An answer longer than a path can be ends the program, is
// refused with one line and counts as Cancelled. Its standard input is a pipe kept
// open and never written (a progress window pulses until it is closed).
// Destroyed while it runs, the program is killed; a signal that ends ours
// kills it too.
class DialogProcess final : public glow::Pending<DialogRun> {
  public:
    explicit DialogProcess(const std::vector<std::string>& arguments);
    ~DialogProcess() override;
    DialogProcess(const DialogProcess&) = delete;
    DialogProcess& operator=(const DialogProcess&) = delete;

    std::optional<DialogRun> poll() override;
    // What it printed on standard output, all of it once it has ended.
    const std::string& output() const { return output_; }

  private:
    void drain();
    // Kills and reaps the program, if it still runs.
    void endProgram();

    pid_t pid_ = -1;
    int input_ = -1; // our end of its standard input
    int out_ = -1;   // our ends of its standard output and error
    int err_ = -1;
    std::optional<DialogRun> result_;
    std::string output_;
    std::string warnings_;
    std::string program_;
    bool refused_ = false;
    // Until its window is on screen, now and then the dialog is made a
    // transient of the window the user clicked in (0: none).
    unsigned long owner_ = 0;
    bool attached_ = true;
    long nextLookMs_ = 0;
};

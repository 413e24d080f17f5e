#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "ui/dialog_process.h"

// How a progress window ended before it was asked to close.
enum class ProgressEnd {
    NotShown,  // it could not be shown (no program, no session bus): nothing to cancel
    Cancelled, // the user pressed Cancel or closed it
};

// Where kdialog's progress dialog answers on the session bus, as its
// --progressbar prints it: "org.kde.kdialog-1234 /ProgressDialog".
struct KdialogReference {
    std::string service;
    std::string path;
};

// kdialog's progress window with a pulsing bar (its maximum 0) and a Cancel
// button. kdialog prints the dialog's reference and exits; a helper of its
// own, in a session of its own, shows the dialog and answers on the session
// bus. Every step is a program run with a fixed argument vector (kdialog,
// then dbus-send for each call) and polled, never waited for:
//   1. the bus is asked its id (dbus-send missing, or no bus: NotShown,
//      where kdialog itself would wait for a bus without end);
//   2. kdialog starts the window and prints its reference; while it runs our
//      process is the sub-reaper of its descendants, so that the helper,
//      orphaned by kdialog, becomes our child: it can be killed without
//      mistaking another process for it, and it ends with ours;
//   3. the bus names the helper's process, taken when it is our child;
//   4. the Cancel button is shown (the window is then up);
//   5. wasCancelled is asked every 200 ms: true, or no answer (the helper
//      ends as soon as Cancel is pressed or its window is closed), is
//      Cancelled.
// A step that fails before the window is up gives NotShown. close() asks the
// dialog over the bus to close, waits (polled) for the helper to end and
// kills it once a second has passed; a close while kdialog is still starting
// waits for its reference first. Destroyed, it kills whatever still runs.
class KdialogProgress {
  public:
    KdialogProgress(const std::string& title, const std::string& text);
    ~KdialogProgress();
    KdialogProgress(const KdialogProgress&) = delete;
    KdialogProgress& operator=(const KdialogProgress&) = delete;

    // Nothing while the window starts or shows; then how it ended (it is
    // then gone). Not asked again after it has given its result.
    std::optional<ProgressEnd> poll();
    // Closes the window (the load has ended); true once it and its helper
    // are gone. Polled until then; poll() is not asked any more.
    bool close();

  private:
    enum class Step {
        Probing,
        Starting,
        AskingProcess,
        ShowingCancel,
        Shown,
        Closing,
        Reaping,
        Ended
    };
    using Clock = std::chrono::steady_clock;

    // One step further, where the program of the step under way has ended.
    std::optional<ProgressEnd> advance();
    void call(const std::string& method, const std::vector<std::string>& arguments = {});
    // Ends kdialog's start: our sub-reaper setting goes back as it was.
    void endStart();
    std::optional<ProgressEnd> end(ProgressEnd how);
    void adoptHelper(const std::string& reply);
    void killHelper();

    std::string title_;
    std::string text_;
    Step step_ = Step::Probing;
    // The program of the step under way (kdialog, or dbus-send).
    std::unique_ptr<DialogProcess> running_;
    KdialogReference reference_;
    pid_t helper_ = -1;
    // Our sub-reaper setting before kdialog started; -1 once it is back.
    int savedSubreaper_ = -1;
    Clock::time_point startLimit_;
    Clock::time_point nextAsk_;
    Clock::time_point closeLimit_;
    bool closing_ = false;
    // Until the helper's window is found, it is made a transient of the
    // window the user clicked in (0: none), as DialogProcess does.
    unsigned long owner_ = 0;
    bool attached_ = true;
    Clock::time_point nextLook_;
};

// kdialog's arguments for a progress window titled `title` showing `text`.
std::vector<std::string> kdialogProgressArgs(const std::string& title, const std::string& text);

// dbus-send's arguments for a call on the session bus of `method` (with its
// interface) of the object `path` at `destination`, each argument in
// dbus-send's "type:value" form; the reply is printed.
std::vector<std::string> dbusCallArgs(const std::string& destination, const std::string& path,
                                      const std::string& method,
                                      const std::vector<std::string>& arguments = {});

// The reference kdialog printed, when it is one bus name (at least two
// dot-separated elements of letters, digits, '_' and '-', none starting with
// a digit) and one object path (absolute, elements of letters, digits and
// '_'), so that neither can read as another argument of dbus-send.
std::optional<KdialogReference> parseKdialogReference(const std::string& output);

// The value of the first reply line of `type` that dbus-send printed
// ("   boolean true" gives "true"); nothing when there is none.
std::optional<std::string> dbusReplyValue(const std::string& output, const std::string& type);

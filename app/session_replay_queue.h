#pragma once
// A replay's recorded events as queues: the events still to come, in the
// order they were recorded; a "Load Texture" press held until the frame its
// load ended before; and the answers taken out for that press (the file
// dialog's, then the load's outcome), which its job takes in turn. An event
// leaves its queue as it is taken, and nothing walks a queue while another
// part of it is taken.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "record/session.h"

class ReplayQueue {
  public:
    explicit ReplayQueue(std::vector<SessionEvent> events);

    // The next event recorded before `frame` that is no frame line, taken;
    // none when the next is a frame line.
    std::optional<SessionEvent> takeDue(std::uint64_t frame);
    // The frame line of `frame`, taken when it is next.
    std::optional<SessionEvent> takeFrameLine(std::uint64_t frame);

    // What becomes of a "Load Texture" press just taken before `frame`.
    enum class Press {
        // Pressed now: its answers, if any came, are in the queue of answers.
        Now,
        // Held (takeHeldPress gives it back at its frame), its answers taken.
        Held,
        // The recording ended (a signal) while its dialog was open or its
        // load ran: the user saw no answer, and the press is dropped, as the
        // events after the last frame are.
        Dropped,
    };
    // Takes out the dialog's answer that follows the press and, for a chosen
    // file, the load's outcome that follows that: only frames, sizes and
    // panels' closes may stand between them (what happens while a dialog or
    // a load runs), and those keep their places. A press whose answers all
    // came before `frame` is pressed now; a later one is held until the
    // frame the last of them came before, so that each frame shows the
    // texture the user saw then.
    Press holdLoadTexture(const SessionEvent& press, std::uint64_t frame);
    // The held press, once `frame` is the one it waits for.
    std::optional<SessionEvent> takeHeldPress(std::uint64_t frame);

    // The next answer, taken when it is of `kind`; none otherwise.
    std::optional<SessionEvent> takeAnswer(SessionEventKind kind);
    // The next answer is a load the user cancelled.
    bool nextAnswerIsCancelledLoad() const;

  private:
    // The index in pending_ of the first event at or after `index` that is
    // none of a frame, a size or a panel's close.
    std::size_t pastEventsDuringAJob(std::size_t index) const;

    std::deque<SessionEvent> pending_;
    std::optional<SessionEvent> heldPress_;
    std::uint64_t heldUntil_ = 0;
    std::deque<SessionEvent> answers_;
};

/*
 * Hands a replay its recorded events in order, frame by frame. takeDue and takeFrameLine both work
 * on the front of pending_, so the events before a frame line must be drained before that line can
 * be taken. A "Load Texture" press just taken goes to holdLoadTexture, which moves its answers
 * from further back in pending_ into answers_; takeAnswer then gives them out, the dialog's before
 * the load's. Presses do not overlap: the held press and its answers must be gone before the next
 * one.
 */
#include "app/session_replay_queue.h"

#include <cassert>
#include <iterator>

#include "app/session_driver.h"

ReplayQueue::ReplayQueue(std::vector<SessionEvent> events)
    : pending_(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end())) {}

std::optional<SessionEvent> ReplayQueue::takeDue(std::uint64_t frame) {
    // A frame line at the front blocks whatever its number, so the events behind it stay put until
    // takeFrameLine removes it.
    if (pending_.empty() || pending_.front().frame > frame ||
        pending_.front().kind == SessionEventKind::Frame) {
        return std::nullopt;
    }
    SessionEvent event = std::move(pending_.front());
    pending_.pop_front();
    return event;
}

std::optional<SessionEvent> ReplayQueue::takeFrameLine(std::uint64_t frame) {
    if (pending_.empty() || pending_.front().kind != SessionEventKind::Frame ||
        pending_.front().frame != frame) {
        return std::nullopt;
    }
    SessionEvent event = std::move(pending_.front());
    pending_.pop_front();
    return event;
}

std::size_t ReplayQueue::pastEventsDuringAJob(std::size_t index) const {
    while (index < pending_.size() && (pending_[index].kind == SessionEventKind::Frame ||
                                       pending_[index].kind == SessionEventKind::Size ||
                                       pending_[index].kind == SessionEventKind::Close)) {
        ++index;
    }
    return index;
}

ReplayQueue::Press ReplayQueue::holdLoadTexture(const SessionEvent& press, std::uint64_t frame) {
    // One press at a time: a held press is pressed before any later event.
    assert(!heldPress_ && answers_.empty());
    const std::size_t dialog = pastEventsDuringAJob(0);
    if (dialog == pending_.size()) {
        return Press::Dropped;
    }
    if (pending_[dialog].kind != SessionEventKind::Dialog) {
        return Press::Now;
    }
    std::size_t last = dialog;
    if (pending_[dialog].ok) {
        const std::size_t load = pastEventsDuringAJob(dialog + 1);
        if (load == pending_.size()) {
            // Stopped while the chosen file loaded: nothing came of it either.
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(dialog));
            return Press::Dropped;
        }
        // Any other event here means no load was recorded for the chosen file: only the dialog's
        // answer is queued.
        if (pending_[load].kind == SessionEventKind::Load) {
            last = load;
        }
    }
    // A press taken before frame 10, with its dialog's answer at 12 and its load at 15, gives 15:
    // takeHeldPress returns nothing until it is asked for frame 15.
    const std::uint64_t until = pending_[last].frame;
    answers_.push_back(pending_[dialog]);
    if (last != dialog) {
        answers_.push_back(pending_[last]);
        // The load is erased first: it stands after the dialog, so the dialog's index stays valid.
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(last));
    }
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(dialog));
    if (until <= frame) {
        return Press::Now;
    }
    heldPress_ = press;
    heldUntil_ = until;
    return Press::Held;
}

std::optional<SessionEvent> ReplayQueue::takeHeldPress(std::uint64_t frame) {
    if (!heldPress_ || frame < heldUntil_) {
        return std::nullopt;
    }
    std::optional<SessionEvent> press = std::move(heldPress_);
    // A moved-from optional still counts as set; without the reset the same press would be given
    // out again.
    heldPress_.reset();
    return press;
}

std::optional<SessionEvent> ReplayQueue::takeAnswer(SessionEventKind kind) {
    if (answers_.empty() || answers_.front().kind != kind) {
        return std::nullopt;
    }
    SessionEvent answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

bool ReplayQueue::nextAnswerIsCancelledLoad() const {
    return !answers_.empty() && answers_.front().kind == SessionEventKind::Load &&
           !answers_.front().ok && answers_.front().text == kCancelledLoadReason;
}

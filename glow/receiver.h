#pragma once
// Typed message channels between widgets (senders) and the objects that react
// to them (receivers). Either side may be destroyed first: both ends keep a
// link to the other and cut it in their destructors, so a widget never calls
// into a receiver that is gone, and a receiver never keeps a dead widget.

#include <algorithm>
#include <vector>

namespace glow {

template <class T> class TSender;

// T is the message parameter type, e.g. `const GlowSliderMessage&`. A class may
// derive from several receivers; each contributes one `onMessage` overload.
template <class T> class TReceiver {
  public:
    TReceiver() = default;
    TReceiver(const TReceiver&) = delete;
    TReceiver& operator=(const TReceiver&) = delete;
    virtual ~TReceiver() { detachAll(); }

    // Called synchronously for every message of a sender bound to this receiver.
    virtual void onMessage(T) {}

    int numSenders() const { return static_cast<int>(senders_.size()); }

    void detachAll() {
        for (TSender<T>* s : senders_)
            s->receiver_ = nullptr;
        senders_.clear();
    }

  private:
    friend class TSender<T>;
    std::vector<TSender<T>*> senders_;
};

template <class T> class TSender {
  public:
    TSender() = default;
    explicit TSender(TReceiver<T>* r) { bind(r); }
    TSender(const TSender&) = delete;
    TSender& operator=(const TSender&) = delete;
    ~TSender() { bind(nullptr); }

    // Rebinds to another receiver (or none).
    void bind(TReceiver<T>* r) {
        if (receiver_ == r)
            return;
        if (receiver_) {
            auto& list = receiver_->senders_;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        receiver_ = r;
        if (receiver_)
            receiver_->senders_.push_back(this);
    }

    TReceiver<T>* receiver() const { return receiver_; }

    // The receiver may destroy this sender's owner from inside its handler:
    // callers must not touch their own members after send() returns.
    void send(T message) const {
        if (receiver_)
            receiver_->onMessage(message);
    }

  private:
    friend class TReceiver<T>;
    TReceiver<T>* receiver_ = nullptr;
};

} // namespace glow

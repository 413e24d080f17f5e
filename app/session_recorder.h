#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/session_driver.h"
#include "app/session_picture.h"
#include "glow/glow.h"
#include "record/session.h"
#include "record/session_writer.h"

class ClothWindow;

// `veldrune --record FILE`: an ordinary session whose input is written to
// FILE as it arrives (main window sizes, drags and motion; every message of
// the palette's and the panels' widgets; panels closed; the file dialog's
// answers and the loads that follow), with hashes of the cloth and of the
// picture's other inputs after every frame. Each line is flushed at once, so
// a signal leaves a usable file.
class SessionRecorder : public SessionDriver, public glow::GlowInputTap {
  public:
    // Records into FILE at `path`, an existing one only when `overwrite`.
    SessionRecorder(std::string path, bool overwrite);
    ~SessionRecorder() override;
    // Creates the file and starts taking the window's input.
    bool start(ClothWindow& window, std::string& error) override;
    LoadTextureWaits* loadTextureWaits() override { return nullptr; }

    void beforeFrame(ClothWindow& window) override;
    void afterFrame(ClothWindow& window) override;
    bool ownsWindowSize() const override { return false; }
    void afterFileChoice(ClothWindow& window, const std::string& path) override;
    void afterTextureLoad(ClothWindow& window, const TextureLoadResult& result) override;

    void mouseButton(glow::GlowWindow& w, int button, bool down, int x, int y) override;
    void mouseMotion(glow::GlowWindow& w, int x, int y, bool drag) override;
    void windowResized(glow::GlowWindow& w, int width, int height) override;
    void windowClosed(glow::GlowWindow& w) override;
    void sliderMessage(const glow::GlowSliderMessage& message) override;
    void checkBoxMessage(const glow::GlowCheckBoxMessage& message) override;
    void pushButtonMessage(const glow::GlowPushButtonMessage& message) override;
    void popupMenuMessage(const glow::GlowPopupMenuMessage& message) override;

  private:
    // An event arriving now: before the next frame.
    SessionEvent event(SessionEventKind kind);
    // A widget's message, named by where the widget is; others are dropped.
    void widgetEvent(SessionEventKind kind, const glow::GlowWidget* widget, double value,
                     int number);
    void write(const SessionEvent& event);

    std::string path_;
    bool overwrite_ = false;
    ClothWindow* window_ = nullptr;
    SessionWriter writer_;
    std::uint64_t framesDone_ = 0;
    // When the session started: each frame line carries its time since.
    std::chrono::steady_clock::time_point started_;
    bool reportedFailure_ = false;
    TextureFileHashes textureFiles_;
};

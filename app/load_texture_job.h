#pragma once

#include <memory>
#include <string>

#include "glow/modal.h"
#include "render/texture_library.h"
#include "ui/texture_name.h"

class ClothWindow;

// "Load Texture" as a job of the event loop, in three waits: the open-file
// dialog, the load of the chosen file (worker thread, progress window), and
// for a failure the message window. Then, as the button's handler did at
// once: the cloth shows the file, its menu item is added or chosen; a file
// that cannot be loaded changes nothing. The window outlives the job (its
// destructor ends the jobs).
class LoadTextureJob final : public glow::GlowJob {
  public:
    explicit LoadTextureJob(ClothWindow& window);
    bool advance() override;
    // The pointer shows the busy cursor while the file loads, not while the
    // user is asked something.
    bool busy() const override { return load_ != nullptr; }

  private:
    void startLoad(const std::string& path);
    void finishLoad(const TextureLoadResult& result);

    ClothWindow& window_;
    std::unique_ptr<glow::Pending<std::string>> choice_;
    std::unique_ptr<glow::Pending<TextureLoadResult>> load_;
    std::unique_ptr<glow::Pending<bool>> error_;
    std::string path_;
    // The name the file loads under, and whether the menu lists it already.
    TextureChoice loading_;
};

/*
 * Connects the waits of "Load Texture" to the real dialogs and loader, passing each call straight
 * on to a function of the ui code.
 */
#include "app/load_texture_waits.h"

#include "ui/file_dialog.h"
#include "ui/message_dialog.h"
#include "ui/texture_loading.h"

namespace {

class DesktopWaits final : public LoadTextureWaits {
  public:
    std::unique_ptr<glow::Pending<std::string>> chooseFile(const std::string& lastLoaded) override {
        return chooseImageFile(lastLoaded);
    }
    std::unique_ptr<glow::Pending<TextureLoadResult>> startLoad(const std::string& path,
                                                                const std::string& name) override {
        return startTextureLoad(path, name);
    }
    std::unique_ptr<glow::Pending<bool>> showError(const std::string& text) override {
        return showErrorMessage(text);
    }
};

} // namespace

// Built on the first call and kept until the program exits; callers hold a reference and must not
// delete it.
LoadTextureWaits& desktopLoadTextureWaits() {
    static DesktopWaits waits;
    return waits;
}

/*
 * Carries a texture from the file dialog to the cloth without blocking the event loop. Each call
 * of advance polls the wait in progress and returns false while it has no answer; an answer clears
 * that wait, and the next step starts in the same call.
 */
#include "app/load_texture_job.h"

#include "app/cloth_window.h"
#include "app/session_driver.h"
#include "ui/image_formats.h"

LoadTextureJob::LoadTextureJob(ClothWindow& window)
    : window_(window), choice_(window.loadTextureWaits.chooseFile(window.lastLoadedTexture)) {}

bool LoadTextureJob::advance() {
    if (choice_) {
        const std::optional<std::string> path = choice_->poll();
        if (!path) {
            return false;
        }
        choice_.reset();
        if (window_.session != nullptr) {
            window_.session->afterFileChoice(window_, *path);
        }
        if (path->empty()) {
            return true;
        }
        startLoad(*path);
    }
    if (load_) {
        const std::optional<TextureLoadResult> result = load_->poll();
        if (!result) {
            return false;
        }
        load_.reset();
        finishLoad(*result);
    }
    // Without an error message the job is over; with one, it lasts until that wait answers.
    return !error_ || error_->poll().has_value();
}

void LoadTextureJob::startLoad(const std::string& path) {
    const TextureLibrary& library = TextureLibrary::instance();
    const TextureChoice choice =
        window_.textureNames.choose(path, [&library](const std::string& name) {
            // A name the library holds with id 0 counts as not there.
            const auto entry = library.textures.find(name);
            return entry != library.textures.end() && entry->second != 0;
        });
    path_ = path;
    loading_ = choice;
    load_ = window_.loadTextureWaits.startLoad(path, loading_.name);
}

void LoadTextureJob::finishLoad(const TextureLoadResult& result) {
    // Comes before the returns below, so the session hears of cancelled and failed loads too.
    if (window_.session != nullptr) {
        window_.session->afterTextureLoad(window_, result);
    }
    if (result.cancelled) {
        return;
    }
    if (result.id == 0) {
        error_ = window_.loadTextureWaits.showError(
            "Veldrune could not load the image\n" + path_ + "\n\n" + result.failure +
            "\n\nVeldrune reads " + std::string(kReadableFormatsText) + " images.");
        return;
    }
    // The selection is read only now: the cloth selected when the load ends gets the texture.
    window_.cloths[static_cast<std::size_t>(window_.selectedCloth)]->setTexture(loading_.name,
                                                                                path_);
    window_.showLoadedTexture(path_, loading_);
}

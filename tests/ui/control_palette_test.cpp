#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "glow/modal.h"
#include "render/texture_library.h"
#include "tests/test_folder.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {

// The default texture's item: its library name, the file's own name.
const std::string kCarpet = "20-carpet-texture.jpg";

// What the palette's sliders and boxes may change.
struct Model {
    float damping;
    std::vector<float> masses;
    float radius;
    Vec3 centre;
    double zoom;
};

Model snapshot(ClothWindow& w) {
    Model m{w.cloths[0]->damping, {}, w.ballRadius, w.ballCentre, w.camera->zoom};
    for (const Particle& p : w.cloths[0]->particles) {
        m.masses.push_back(p.mass);
    }
    return m;
}

void expectVec(const Vec3& a, const Vec3& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

void expectSame(const Model& a, const Model& b) {
    EXPECT_EQ(a.damping, b.damping);
    EXPECT_EQ(a.masses, b.masses);
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.centre.x, b.centre.x);
    EXPECT_EQ(a.centre.y, b.centre.y);
    EXPECT_EQ(a.centre.z, b.centre.z);
    EXPECT_EQ(a.zoom, b.zoom);
}

using Slider = glow::GlowLabeledSliderWidget* ClothWindow::*;
using Box = glow::GlowCheckBoxWidget* ClothWindow::*;

// A slider message as the widget sends it: its value moves, then the message.
void moveSlider(ClothWindow& w, Slider slider, double v) {
    (w.*slider)->setValue(v);
    w.onMessage(glow::GlowSliderMessage{w.*slider, (w.*slider)->value()});
}

class Palette : public UiWindow {};

TEST_F(Palette, SliderMessagesSetTheirFields) {
    struct Case {
        const char* what;
        Slider slider;
        Box negative; // ticked before the message, or null
        double value;
        void (*expect)(Model&);
    };
    const Case cases[] = {
        {"damping", &ClothWindow::dampingSlider, nullptr, 0.05,
         [](Model& m) { m.damping = 0.05f; }},
        {"mass 2", &ClothWindow::massSlider, nullptr, 2.0,
         [](Model& m) { m.masses.assign(m.masses.size(), 2.0f); }},
        {"mass 0.37", &ClothWindow::massSlider, nullptr, 0.37,
         [](Model& m) { m.masses.assign(m.masses.size(), 0.37f); }},
        {"radius", &ClothWindow::radiusSlider, nullptr, 3.3, [](Model& m) { m.radius = 3.3f; }},
        {"ball x", &ClothWindow::ballXSlider, nullptr, 2.5, [](Model& m) { m.centre.x = 2.5f; }},
        {"ball -x", &ClothWindow::ballXSlider, &ClothWindow::negativeXBox, 2.5,
         [](Model& m) { m.centre.x = -2.5f; }},
        {"ball y", &ClothWindow::ballYSlider, nullptr, 0.7, [](Model& m) { m.centre.y = 0.7f; }},
        {"ball -y", &ClothWindow::ballYSlider, &ClothWindow::negativeYBox, 0.7,
         [](Model& m) { m.centre.y = -0.7f; }},
        {"ball z", &ClothWindow::ballZSlider, nullptr, 9.0, [](Model& m) { m.centre.z = 9.0f; }},
        {"ball -z", &ClothWindow::ballZSlider, &ClothWindow::negativeZBox, 9.0,
         [](Model& m) { m.centre.z = -9.0f; }},
        {"zoom 5", &ClothWindow::zoomSlider, nullptr, 5.0, [](Model& m) { m.zoom = 0.5; }},
        {"zoom 1", &ClothWindow::zoomSlider, nullptr, 1.0,
         [](Model& m) { m.zoom = static_cast<double>(0.1f); }},
        {"zoom 10", &ClothWindow::zoomSlider, nullptr, 10.0, [](Model& m) { m.zoom = 1.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->negativeXBox->setState(glow::GlowCheckBoxWidget::off);
        window->negativeYBox->setState(glow::GlowCheckBoxWidget::off);
        window->negativeZBox->setState(glow::GlowCheckBoxWidget::off);
        if (c.negative != nullptr) {
            (window->*c.negative)->setState(glow::GlowCheckBoxWidget::on);
        }
        Model expected = snapshot(*window);
        c.expect(expected);
        moveSlider(*window, c.slider, c.value);
        expectSame(snapshot(*window), expected);
    }
}

// Every slider reaches its field through its own widget, at each move of a
// drag and not only on release.
TEST_F(Palette, DraggingEachSliderUpdatesItsFieldAtEveryMove) {
    struct Case {
        Slider slider;
        double (*field)(ClothWindow&);
    };
    const Case cases[] = {
        {&ClothWindow::zoomSlider, [](ClothWindow& w) { return w.camera->zoom * 10.0; }},
        {&ClothWindow::dampingSlider, [](ClothWindow& w) { return double(w.cloths[0]->damping); }},
        {&ClothWindow::massSlider,
         [](ClothWindow& w) { return double(w.cloths[0]->particles[300].mass); }},
        {&ClothWindow::radiusSlider, [](ClothWindow& w) { return double(w.ballRadius); }},
        {&ClothWindow::ballXSlider, [](ClothWindow& w) { return double(w.ballCentre.x); }},
        {&ClothWindow::ballYSlider, [](ClothWindow& w) { return double(w.ballCentre.y); }},
        {&ClothWindow::ballZSlider, [](ClothWindow& w) { return double(w.ballCentre.z); }},
    };
    for (const Case& c : cases) {
        glow::GlowLabeledSliderWidget* s = window->*c.slider;
        const glow::GlowRect track = s->trackRect();
        const glow::GlowRect thumb = s->thumbRect();
        const int y = thumb.y + thumb.height / 2;
        s->mouseDown(thumb.x + thumb.width / 2, y);
        for (const int x : {track.x + track.width / 4, track.x + track.width * 3 / 4}) {
            s->mouseDrag(x, y);
            EXPECT_NEAR(c.field(*window), s->value(), 1e-6 * s->value()) << s->labelText();
        }
        s->mouseUp(track.x, y);
        EXPECT_NEAR(c.field(*window), s->minimum(), 1e-6 * s->minimum()) << s->labelText();
    }
}

// Every slider and box of the palette through its own widget and real
// pointer input: a thumb dragged to the right end sets its field to the top
// of its range; a sign box ticked first makes the ball's coordinate negative.
// "Create Force" opens a panel.
TEST_F(Palette, EachWidgetDrivesItsFieldToTheTopOfItsRange) {
    struct Case {
        const char* what;
        Slider slider;
        Box negative; // clicked before the drag, or null
        void (*expect)(Model&);
    };
    const Case cases[] = {
        {"zoom", &ClothWindow::zoomSlider, nullptr, [](Model& m) { m.zoom = 1.0; }},
        {"damping", &ClothWindow::dampingSlider, nullptr, [](Model& m) { m.damping = 0.2f; }},
        {"mass", &ClothWindow::massSlider, nullptr,
         [](Model& m) { m.masses.assign(m.masses.size(), 10.0f); }},
        {"radius", &ClothWindow::radiusSlider, nullptr, [](Model& m) { m.radius = 10.0f; }},
        {"ball x", &ClothWindow::ballXSlider, nullptr, [](Model& m) { m.centre.x = 10.0f; }},
        {"ball -x", &ClothWindow::ballXSlider, &ClothWindow::negativeXBox,
         [](Model& m) { m.centre.x = -10.0f; }},
        {"ball y", &ClothWindow::ballYSlider, nullptr, [](Model& m) { m.centre.y = 10.0f; }},
        {"ball -y", &ClothWindow::ballYSlider, &ClothWindow::negativeYBox,
         [](Model& m) { m.centre.y = -10.0f; }},
        {"ball z", &ClothWindow::ballZSlider, nullptr, [](Model& m) { m.centre.z = 10.0f; }},
        {"ball -z", &ClothWindow::ballZSlider, &ClothWindow::negativeZBox,
         [](Model& m) { m.centre.z = -10.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Model expected = snapshot(*window);
        c.expect(expected);
        if (c.negative != nullptr) {
            click(window->*c.negative);
        }
        dragSlider(window->*c.slider, trackRightEnd(window->*c.slider));
        expectSame(snapshot(*window), expected);
    }
    const std::size_t panels = window->forcePanels.size();
    click(window->createForceButton);
    EXPECT_EQ(window->forcePanels.size(), panels + 1);
}

// Pressing a thumb and releasing it in place (or after moving only up and
// down) leaves every slider, its label and whatever it drives as they were,
// to the bit, although the thumb's pixel is only a rounding of the value.
TEST_F(Palette, ClickOnAThumbInPlaceChangesNothing) {
    ForcePanel* panel = createForce();
    const auto state = [&] {
        std::vector<std::string> labels;
        std::vector<double> values;
        for (const glow::GlowLabeledSliderWidget* s :
             {window->zoomSlider, window->dampingSlider, window->massSlider, window->radiusSlider,
              window->ballXSlider, window->ballYSlider, window->ballZSlider, panel->xSlider,
              panel->ySlider, panel->zSlider}) {
            labels.push_back(s->labelText());
            values.push_back(s->value());
        }
        return std::tuple{snapshot(*window), panel->force, labels, values};
    };
    struct Case {
        const char* what;
        glow::GlowLabeledSliderWidget* slider;
    };
    const Case cases[] = {
        {"zoom", window->zoomSlider},    {"damping", window->dampingSlider},
        {"mass", window->massSlider},    {"radius", window->radiusSlider},
        {"ball x", window->ballXSlider}, {"ball y", window->ballYSlider},
        {"ball z", window->ballZSlider}, {"force x", panel->xSlider},
        {"force y", panel->ySlider},     {"force z", panel->zSlider},
    };
    const auto before = state();
    for (const Case& c : cases) {
        const glow::GlowRect thumb = c.slider->thumbRect();
        const int y = thumb.y + thumb.height / 2;
        for (const int x : {thumb.x, thumb.x + thumb.width / 2, thumb.x + thumb.width - 1}) {
            SCOPED_TRACE(testing::Message() << c.what << " at x " << x);
            c.slider->mouseDown(x, y);
            c.slider->mouseUp(x, y);
            c.slider->mouseDown(x, y);
            c.slider->mouseDrag(x, y + 30);
            c.slider->mouseUp(x, y - 30);
            const auto after = state();
            expectSame(std::get<0>(after), std::get<0>(before));
            expectVec(std::get<1>(after), std::get<1>(before));
            EXPECT_EQ(std::get<2>(after), std::get<2>(before));
            EXPECT_EQ(std::get<3>(after), std::get<3>(before));
        }
    }
    EXPECT_EQ(window->dampingSlider->labelText(), "Damping Coefficient:\n0.010000");

    // The release still sends, with the value unchanged: a Negative box
    // ticked meanwhile gives exactly minus the starting value.
    click(window->negativeXBox);
    click(panel->negativeXBox);
    for (glow::GlowLabeledSliderWidget* s : {window->ballXSlider, panel->xSlider}) {
        const glow::GlowRect thumb = s->thumbRect();
        s->mouseDown(thumb.x + 1, thumb.y + 1);
        s->mouseUp(thumb.x + 1, thumb.y + 1);
    }
    EXPECT_EQ(window->ballCentre.x, -1.0f);
    EXPECT_EQ(panel->force.x, -0.01f);
}

// Moving along the track and back is a drag: the value follows the pointer.
TEST_F(Palette, ThumbMovedAwayAndBackFollowsThePointer) {
    glow::GlowLabeledSliderWidget* s = window->dampingSlider;
    const glow::GlowRect thumb = s->thumbRect();
    const int x = thumb.x + thumb.width / 2;
    const int y = thumb.y + thumb.height / 2;
    s->mouseDown(x, y);
    s->mouseDrag(x + 1, y);
    s->mouseUp(x, y);
    const double atPixel =
        glow::sliderValueAt(s->minimum(), s->maximum(), s->mapping(),
                            static_cast<double>(x - s->trackRect().x) / s->trackRect().width);
    EXPECT_EQ(s->value(), atPixel);
    EXPECT_NE(s->value(), static_cast<double>(0.01f));
    EXPECT_EQ(cloth().damping, static_cast<float>(atPixel));
}

TEST_F(Palette, NegativeBoxAloneChangesNothingUntilItsSliderMoves) {
    moveSlider(*window, &ClothWindow::ballYSlider, 4.0);
    const Model before = snapshot(*window);
    click(window->negativeYBox);
    EXPECT_EQ(window->negativeYBox->state(), glow::GlowCheckBoxWidget::on);
    expectSame(snapshot(*window), before);
    moveSlider(*window, &ClothWindow::ballYSlider, 4.0);
    EXPECT_EQ(window->ballCentre.y, -4.0f);
}

TEST_F(Palette, MessagesFromOtherWidgetsChangeNothing) {
    ForcePanel* panel = createForce();
    const std::string texture = cloth().textureName;
    const std::size_t panels = window->forcePanels.size();
    const Model before = snapshot(*window);
    window->onMessage(glow::GlowSliderMessage{panel->xSlider, 0.5});
    window->onMessage(glow::GlowSliderMessage{nullptr, 0.5});
    window->onMessage(glow::GlowPushButtonMessage{nullptr});
    window->onMessage(glow::GlowPopupMenuMessage{nullptr, 0});
    expectSame(snapshot(*window), before);
    EXPECT_EQ(window->forcePanels.size(), panels);
    EXPECT_EQ(cloth().textureName, texture);
}

// Uncompressed 24-bit TGA of one colour, written byte by byte.
void writeTga(const fs::path& path, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    constexpr int side = 8;
    std::ofstream out(path, std::ios::binary);
    const std::uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, side, 0, side, 0, 24, 0};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (int i = 0; i < side * side; ++i) {
        const char bgr[3] = {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
        out.write(bgr, 3);
    }
}

// The "Load Texture" button with the dialog replaced by a list of answers;
// images live in a private folder.
class LoadTexture : public UiWindow {
  protected:
    void SetUp() override {
        UiWindow::SetUp();
        waits.choose = [this] {
            const std::string answer = answers.front();
            answers.erase(answers.begin());
            return std::make_unique<glow::Ready<std::string>>(answer);
        };
        waits.error = [this](const std::string& text) {
            errors.push_back(text);
            return std::make_unique<glow::Ready<bool>>(true);
        };
        // Textures are made in the default frame's state first.
        frame();
    }

    // Presses the button with the palette current, as a click does (or with
    // another window current), lets the event loop run the job to its end
    // and returns what was printed on standard output.
    std::string load(const std::string& answer, const glow::GlowWindow* current = nullptr) {
        answers.push_back(answer);
        const glow::ScopedCurrentWindow guard(current ? *current : *window->palette);
        testing::internal::CaptureStdout();
        click(window->loadTextureButton);
        runJobs();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    // Turns the event loop until no job runs (a bound, not a timed check:
    // a job that never ends fails the test).
    static void runJobs() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (glow::jobRunning() && std::chrono::steady_clock::now() < limit) {
            glutMainLoopEvent();
        }
        ASSERT_FALSE(glow::jobRunning());
    }

    // Pixels of the next frame that are plainly red, or plainly blue.
    struct Counts {
        int red = 0;
        int blue = 0;
    };
    Counts countColours() {
        const std::vector<std::uint8_t> pixels = frameAndRead();
        Counts n;
        for (std::size_t i = 0; i < pixels.size(); i += 3) {
            const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
            // Saturated: the other channels under a sixth (the carpet's
            // reds and blues have about a third).
            n.red += r >= 60 && 6 * g < r && 6 * b < r;
            n.blue += b >= 60 && 6 * r < b && 6 * g < b;
        }
        return n;
    }

    TestFolder folder;
    const fs::path dir = folder.path;
    std::vector<std::string> answers;
    // What the message window would have shown.
    std::vector<std::string> errors;
};

TEST_F(LoadTexture, CancelChangesNothingAndPrintsNothing) {
    const std::string name = cloth().textureName;
    const std::string path = cloth().texturePath;
    EXPECT_EQ(load(""), "");
    EXPECT_EQ(window->texturePopup->items(), std::vector<std::string>{kCarpet});
    EXPECT_EQ(cloth().textureName, name);
    EXPECT_EQ(cloth().texturePath, path);
}

// Every window draws with one context, so a texture loaded with any of them
// current draws on the cloth.
TEST_F(LoadTexture, TextureLoadedWhileAnyWindowIsCurrentDrawsOnTheCloth) {
    ForcePanel* panel = createForce();
    const struct {
        const char* name;
        const glow::GlowWindow* current;
    } cases[] = {
        {"current-palette", window->palette}, {"current-panel", panel}, {"current-main", window}};
    for (const auto& c : cases) {
        const fs::path red = dir / (std::string(c.name) + ".tga");
        writeTga(red, 255, 0, 0);
        // Back to the carpet, in the working folder; the panel's force line
        // is red too, but thin.
        cloth().setTexture("20-carpet-texture.jpg", "20-carpet-texture.jpg");
        EXPECT_LT(countColours().red, 100) << c.name;
        EXPECT_EQ(load(red.string(), c.current), "") << c.name;
        EXPECT_EQ(cloth().textureName, c.name);
        EXPECT_GT(countColours().red, 1000) << c.name;
    }
}

// Each file gets an item of its own: a different file whose name is taken
// gets a numbered name and shows its own image; the same file again, by any
// path, switches back to its item without a second item or a second decode.
TEST_F(LoadTexture, EachFileHasItsOwnItemAndTheSameFileSwitchesBack) {
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    const fs::path red = dir / "a" / "cloth.tga";
    const fs::path blue = dir / "b" / "cloth.tga";
    writeTga(red, 255, 0, 0);
    writeTga(blue, 0, 0, 255);
    EXPECT_EQ(load(red.string()), "");
    EXPECT_EQ(load(blue.string()), "");
    EXPECT_EQ(window->texturePopup->items(),
              (std::vector<std::string>{kCarpet, "cloth", "cloth (2)"}));
    EXPECT_EQ(window->texturePopup->currentItemText(), "cloth (2)");
    EXPECT_EQ(cloth().textureName, "cloth (2)");
    EXPECT_EQ(cloth().texturePath, blue.string());
    Counts n = countColours();
    EXPECT_GT(n.blue, 1000);
    EXPECT_EQ(n.red, 0);

    // The red file, now blue on disk, by another path to it: its item's
    // texture, loaded once, comes back.
    writeTga(red, 0, 0, 255);
    EXPECT_EQ(load((dir / "b" / ".." / "a" / "cloth.tga").string()), "");
    EXPECT_EQ(window->texturePopup->items(),
              (std::vector<std::string>{kCarpet, "cloth", "cloth (2)"}));
    EXPECT_EQ(window->texturePopup->currentItemText(), "cloth");
    EXPECT_EQ(cloth().textureName, "cloth");
    n = countColours();
    EXPECT_GT(n.red, 1000);
    EXPECT_EQ(n.blue, 0);

    window->texturePopup->chooseItem(2);
    EXPECT_GT(countColours().blue, 1000);
    EXPECT_TRUE(errors.empty());
}

// A failed load prints its line, shows the same reason in a message window
// and changes nothing; once the file is mended it loads under its name.
TEST_F(LoadTexture, FailedLoadShowsTheReasonAndChangesNothing) {
    const fs::path red = dir / "red.tga";
    writeTga(red, 255, 0, 0);
    load(red.string());
    const fs::path text = dir / "notes.v2.png";
    std::ofstream(text) << "not an image\n";
    EXPECT_EQ(load(text.string()),
              "SOIL loading error: 'Image not of any known type, or corrupt'\n");
    EXPECT_EQ(errors,
              std::vector<std::string>{"Veldrune could not load the image\n" + text.string() +
                                       "\n\nImage not of any known type, or corrupt\n\n"
                                       "Veldrune reads PNG, JPEG, BMP, TGA, PSD, HDR and DDS "
                                       "images."});
    EXPECT_EQ(window->texturePopup->items(), (std::vector<std::string>{kCarpet, "red"}));
    EXPECT_EQ(window->texturePopup->currentItemText(), "red");
    EXPECT_EQ(cloth().textureName, "red");
    EXPECT_EQ(cloth().texturePath, red.string());
    EXPECT_GT(countColours().red, 1000);

    writeTga(text, 0, 0, 255);
    EXPECT_EQ(load(text.string()), "");
    EXPECT_EQ(window->texturePopup->items(),
              (std::vector<std::string>{kCarpet, "red", "notes.v2"}));
    EXPECT_GT(countColours().blue, 1000);
    EXPECT_EQ(errors.size(), 1u);
}

// The menu's button names what the cloth shows: the carpet from the start,
// then each file loaded, the same file again, and each item chosen.
TEST_F(LoadTexture, PopupNamesWhatTheClothShows) {
    const fs::path red = dir / "popup-red.tga";
    const fs::path blue = dir / "popup-blue.tga";
    writeTga(red, 255, 0, 0);
    writeTga(blue, 0, 0, 255);
    EXPECT_EQ(window->texturePopup->currentItemText(), kCarpet);
    // The dialog opens in the home folder until the user has loaded a file.
    EXPECT_EQ(window->lastLoadedTexture, "");
    load(red.string());
    EXPECT_EQ(window->texturePopup->currentItemText(), "popup-red");
    load(blue.string());
    EXPECT_EQ(window->texturePopup->currentItemText(), "popup-blue");
    EXPECT_EQ(cloth().textureName, "popup-blue");
    Counts n = countColours();
    EXPECT_GT(n.blue, 1000);
    EXPECT_EQ(n.red, 0);

    window->texturePopup->chooseItem(1);
    EXPECT_EQ(window->texturePopup->currentItemText(), "popup-red");
    EXPECT_EQ(cloth().textureName, "popup-red");
    EXPECT_EQ(cloth().texturePath, "");
    n = countColours();
    EXPECT_GT(n.red, 1000);
    EXPECT_EQ(n.blue, 0);

    load(blue.string());
    EXPECT_EQ(window->texturePopup->currentItemText(), "popup-blue");
    EXPECT_EQ(window->lastLoadedTexture, blue.string());
    EXPECT_GT(countColours().blue, 1000);

    // The carpet can be chosen again; choosing the current item sets the
    // name again.
    window->texturePopup->chooseItem(0);
    EXPECT_EQ(cloth().textureName, kCarpet);
    n = countColours();
    EXPECT_LT(n.red, 100);
    EXPECT_LT(n.blue, 100);
    cloth().setTexture("elsewhere", "x");
    window->texturePopup->chooseItem(0);
    EXPECT_EQ(cloth().textureName, kCarpet);
    EXPECT_EQ(cloth().texturePath, "");
    EXPECT_EQ(window->texturePopup->items(),
              (std::vector<std::string>{kCarpet, "popup-red", "popup-blue"}));
}

// A dialog that never answers, telling when it is closed.
struct OpenDialog : glow::Pending<std::string> {
    explicit OpenDialog(bool& flag) : closed(flag) {}
    ~OpenDialog() override { closed = true; }
    std::optional<std::string> poll() override { return std::nullopt; }
    bool& closed;
};

// The press returns with the dialog still open; frames go on meanwhile, and
// ending the job (as a closing window does) closes the dialog and changes
// nothing.
TEST_F(LoadTexture, JobEndedDuringTheDialogClosesItAndChangesNothing) {
    bool closed = false;
    waits.choose = [&closed] { return std::make_unique<OpenDialog>(closed); };
    const std::string name = cloth().textureName;
    const int items = window->texturePopup->numItems();
    testing::internal::CaptureStdout();
    click(window->loadTextureButton);
    EXPECT_TRUE(glow::jobRunning());
    const float before = cloth().particles.back().position.y;
    frame();
    EXPECT_NE(cloth().particles.back().position.y, before);
    EXPECT_FALSE(closed);
    glow::endJobs();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(glow::jobRunning());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cloth().textureName, name);
    EXPECT_EQ(window->texturePopup->numItems(), items);
}

// A load cancelled by the user, or ended by a closing window while the
// worker decodes, uploads nothing: the cloth, the menu and the library's
// entry stay as they were, no message window opens, and standard output
// says the load was cancelled.
TEST_F(LoadTexture, CancelledLoadChangesNothing) {
    const fs::path red = dir / "cancelled.tga";
    writeTga(red, 255, 0, 0);
    const std::string name = cloth().textureName;
    const int items = window->texturePopup->numItems();
    waits.load = [](const std::string&, const std::string&) {
        TextureLoadResult cancelled;
        cancelled.cancelled = true;
        return std::make_unique<glow::Ready<TextureLoadResult>>(cancelled);
    };
    EXPECT_EQ(load(red.string()), "");

    waits.load = nullptr;
    answers.push_back(red.string());
    testing::internal::CaptureStdout();
    click(window->loadTextureButton);
    ASSERT_TRUE(glow::jobRunning());
    glow::endJobs();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "texture load cancelled: '" + red.string() + "'\n");

    EXPECT_EQ(cloth().textureName, name);
    EXPECT_EQ(window->texturePopup->numItems(), items);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(TextureLibrary::instance().textures["cancelled"], 0u);
    EXPECT_LT(countColours().red, 100);
}

} // namespace

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/texture_library.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {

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
        dir = fs::temp_directory_path() / ("veldrune-load-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        window->chooseFile = [this] {
            const std::string answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        // Textures are made in the default frame's state first.
        frame();
    }
    void TearDown() override {
        fs::remove_all(dir);
        UiWindow::TearDown();
    }

    // Presses the button with the palette current, as a click does (or with
    // another window current), and returns what was printed on standard
    // output.
    std::string load(const std::string& answer, const glow::GlowWindow* current = nullptr) {
        answers.push_back(answer);
        const glow::ScopedCurrentWindow guard(current ? *current : *window->palette);
        testing::internal::CaptureStdout();
        click(window->loadTextureButton);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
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
            n.red += r >= 60 && 3 * g < r && 3 * b < r;
            n.blue += b >= 60 && 3 * r < b && 3 * g < b;
        }
        return n;
    }

    fs::path dir;
    std::vector<std::string> answers;
};

TEST_F(LoadTexture, CancelChangesNothingAndPrintsNothing) {
    const std::string name = cloth().textureName;
    const std::string path = cloth().texturePath;
    EXPECT_EQ(load(""), "");
    EXPECT_EQ(window->texturePopup->numItems(), 0);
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
        cloth().setTexture("elsewhere", "x");
        // The panel's force line is red too, but thin.
        EXPECT_LT(countColours().red, 100) << c.name;
        EXPECT_EQ(load(red.string(), c.current), "") << c.name;
        EXPECT_EQ(cloth().textureName, c.name);
        EXPECT_GT(countColours().red, 1000) << c.name;
    }
}

// The second load of the same name decodes nothing.
TEST_F(LoadTexture, SameFileTwiceGivesTwoItemsAndOneDecode) {
    const fs::path red = dir / "red-twice.tga";
    writeTga(red, 255, 0, 0);
    EXPECT_EQ(countColours().red, 0);
    EXPECT_EQ(load(red.string()), "");
    EXPECT_EQ(cloth().textureName, "red-twice");
    EXPECT_EQ(cloth().texturePath, red.string());
    EXPECT_NE(TextureLibrary::instance().textures.at("red-twice"), 0u);

    fs::remove(red);
    EXPECT_EQ(load(red.string()), "");
    EXPECT_EQ(window->texturePopup->items(), (std::vector<std::string>{"red-twice", "red-twice"}));
    EXPECT_GT(countColours().red, 1000);
}

TEST_F(LoadTexture, FileThatIsNoImagePrintsOneLineAndStillAppendsItsName) {
    const fs::path text = dir / "notes.v2.png";
    std::ofstream(text) << "not an image\n";
    EXPECT_EQ(load(text.string()),
              "SOIL loading error: 'Image not of any known type, or corrupt'\n");
    EXPECT_EQ(window->texturePopup->items(), std::vector<std::string>{"notes.v2"});
    EXPECT_EQ(cloth().textureName, "notes.v2");
    EXPECT_EQ(cloth().texturePath, text.string());
    EXPECT_EQ(TextureLibrary::instance().textures.at("notes.v2"), 0u);
    const Counts n = countColours();
    EXPECT_EQ(n.red + n.blue, 0);
}

TEST_F(LoadTexture, PopupShowsTheFirstItemAndChoosingAnItemSwitchesTexture) {
    const fs::path red = dir / "popup-red.tga";
    const fs::path blue = dir / "popup-blue.tga";
    writeTga(red, 255, 0, 0);
    writeTga(blue, 0, 0, 255);
    load(red.string());
    EXPECT_EQ(window->texturePopup->currentItemText(), "popup-red");
    load(blue.string());
    EXPECT_EQ(window->texturePopup->currentItemText(), "popup-red");
    EXPECT_EQ(cloth().textureName, "popup-blue");
    Counts n = countColours();
    EXPECT_GT(n.blue, 1000);
    EXPECT_EQ(n.red, 0);

    window->texturePopup->chooseItem(0);
    EXPECT_EQ(cloth().textureName, "popup-red");
    EXPECT_EQ(cloth().texturePath, "");
    n = countColours();
    EXPECT_GT(n.red, 1000);
    EXPECT_EQ(n.blue, 0);

    // Choosing the current item again sets the name again.
    cloth().setTexture("elsewhere", "x");
    window->texturePopup->chooseItem(0);
    EXPECT_EQ(cloth().textureName, "popup-red");
    EXPECT_EQ(cloth().texturePath, "");
}

} // namespace

/*
 * Connects the UI to the engine's registries: loadPng decodes a PNG file into a UiTexture, and
 * registerUiComponents() hands that loader to Assets before registering the component types. A
 * failed decode comes back as a null texture with the reason in error.
 */
#include "engine/ui/UiComponents.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC  // another engine file may carry its own copy
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "engine/core/Assets.h"

#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchButton.h"
#include "engine/ui/TouchJoystick.h"

namespace engine {
namespace {

// PNG files named in content ("asset:ui/lock.png") become UI textures.
std::shared_ptr<UiTexture> loadPng(const std::filesystem::path& file, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count.
    unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("not a readable PNG: ") + stbi_failure_reason();
        return nullptr;
    }
    auto tex = std::make_shared<UiTexture>();
    tex->width = w;
    tex->height = h;
    // The texture keeps its own copy, so stb's buffer can be freed below. Widening before
    // multiplying keeps a large image's byte count from overflowing int; 64 by 32 pixels take 8192
    // bytes.
    tex->rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    tex->version = 1;
    stbi_image_free(pixels);
    return tex;
}

}  // namespace

void registerUiComponents() {
    Assets::registerLoader<UiTexture>(loadPng);
    registerComponent<Canvas>();
    registerComponent<RectTransform>();
    registerComponent<Image>();
    registerComponent<Text>();
    registerComponent<Button>();
    registerComponent<Slider>();
    registerComponent<TouchJoystick>();
    registerComponent<TouchButton>();
}

}  // namespace engine

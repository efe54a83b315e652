#pragma once
// A 1280 x 720 screen with one overlay canvas (1 canvas unit = 1 px) and helpers that place
// boxes by their bottom-left corner, so test tables read in screen pixels.
#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::test {

struct UiFixture : ::testing::Test {
    App app;
    UiSystem& ui = app.addSystem<UiSystem>();
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;

    UiFixture() {
        Screen::width = 1280;
        Screen::height = 720;
        canvasObject = &app.scene().createObject("Canvas");
        canvas = &canvasObject->addComponent<Canvas>();
    }
    ~UiFixture() override {
        Screen::width = 1280;
        Screen::height = 720;
    }

    // A rect anchored at its parent's bottom-left corner, pivot bottom-left; with an image unless asked.
    SceneObject& box(const char* name, SceneObject* parent, Vec2 bottomLeft, Vec2 size, bool image = true) {
        SceneObject& o = app.scene().createObject(name, &(parent ? *parent : *canvasObject).transform());
        RectTransform& rt = rectTransformOf(o);
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.anchoredPosition = bottomLeft;
        rt.sizeDelta = size;
        if (image) o.addComponent<Image>();
        return o;
    }

    void frame() { app.frame(1.0 / 60.0); }
    void tapAt(int id, Vec2 p) {
        ui.pointerDown(id, p);
        ui.pointerUp(id, p);
        ui.dispatchUi();
    }
};

}  // namespace engine::test

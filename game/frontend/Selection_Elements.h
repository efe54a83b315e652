/*
 * Groups the garage's widget references into one plain struct without behaviour, which
 * ZLT_PlayerSelection holds as Selection_UI and redraws through UpdateUI.
 */
#pragma once
// The garage's UI, authored in its scene.
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace game {

struct Selection_Elements {
    engine::Ref<engine::SceneObject> LoadingScreen;
    engine::Ref<engine::Slider> FillBar;
    engine::Ref<engine::Image> lockedIndicator;
    engine::Ref<engine::Text> availableCashText;
    engine::Ref<engine::Text> nameText;
    // The three bars get a fill of stat divided by its full value, so a stat at half of full fills
    // half the bar.
    engine::Ref<engine::Image> Speed_Bar;
    engine::Ref<engine::Image> Handling_Bar;
    engine::Ref<engine::Image> Acceleration_Bar;
    engine::Ref<engine::Text> InfoText;
    engine::Ref<engine::Button> PlayLevelsBtn;
    // Hidden on the last bike, as PrevBtn is on the first, so the ends of the catalogue show no
    // dead arrow.
    engine::Ref<engine::SceneObject> NextBtn;
    engine::Ref<engine::SceneObject> PrevBtn;
    engine::Ref<engine::Button> buyBtn;
    engine::Ref<engine::SceneObject> cashPriceText;  // its child's Text shows the price
    engine::Ref<engine::AudioSource> buttonPresing;

    // Each string is the name a visitor sees for the member, odd spellings such as buttonPresing
    // included, so member and string should change together with the authored data.
    template <class V> void reflect(V& v) {
        v.field("LoadingScreen", LoadingScreen);
        v.field("FillBar", FillBar);
        v.field("lockedIndicator", lockedIndicator);
        v.field("availableCashText", availableCashText);
        v.field("nameText", nameText);
        v.field("Speed_Bar", Speed_Bar);
        v.field("Handling_Bar", Handling_Bar);
        v.field("Acceleration_Bar", Acceleration_Bar);
        v.field("InfoText", InfoText);
        v.field("PlayLevelsBtn", PlayLevelsBtn);
        v.field("NextBtn", NextBtn);
        v.field("PrevBtn", PrevBtn);
        v.field("buyBtn", buyBtn);
        v.field("cashPriceText", cashPriceText);
        v.field("buttonPresing", buttonPresing);
    }
};

}  // namespace game

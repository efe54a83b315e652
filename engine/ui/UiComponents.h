#pragma once
namespace engine {
// Registers the UI component types (Canvas, RectTransform, Image, Text, Button, Slider) for
// content files, scenarios and inspect; app/ calls it once at start-up.
void registerUiComponents();
}  // namespace engine

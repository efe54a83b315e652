#pragma once
namespace engine {
// Registers Camera, MeshFilter, MeshRenderer, Light, RenderEnvironment, VirtualCamera and
// ScreenFader with the content loader by their type names.
void registerRenderComponents();
}  // namespace engine

#pragma once
// Scenes built in code that the renderer's tests and its benchmark share.
namespace engine {

class Scene;

// Ground, boxes and ramps in the sun, a few round shapes, glass panes, a camera looking on.
void buildRenderSandbox(Scene& scene);
// A level-sized scene of `objectCount` scattered boxes, ramps, posts and barrels, plus a camera,
// the sun and the ground; the benchmark's load.
void buildRenderCrowd(Scene& scene, int objectCount);

}  // namespace engine

/*
 * Builds two scenes from primitive shapes, with no content files for the scenes themselves. Both
 * builders first place a camera, a sun and a render environment through addRig(), then add objects
 * through shape(), which hands back the renderer so that a caller can go on to adjust the material
 * or the mesh filter beside it. The sandbox is laid out by hand, while the crowd is scattered by a
 * generator with a fixed seed.
 */
#include "tests/support/SandboxScene.h"

#include <string>

#include <random>
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderEnvironment.h"

namespace engine {
namespace {

// Size goes to the mesh filter and not to the transform's scale. Round shapes get their radius and
// height from the caller afterwards, through the filter on the same object.
MeshRenderer& shape(Scene& s, const char* name, const char* kind, const Vec3& pos, const Color& color,
                    const Vec3& size = Vec3(1), const Vec3& euler = Vec3(0)) {
    SceneObject& o = s.createObject(name);
    o.transform().setPosition(pos);
    o.transform().setEulerAngles(euler);
    auto& f = o.addComponent<MeshFilter>();
    f.shape = kind;
    f.size = size;
    auto& r = o.addComponent<MeshRenderer>();
    r.material.color = color;
    return r;
}

void addRig(Scene& s, const Vec3& cameraPos, const Vec3& cameraEuler) {
    SceneObject& cam = s.createObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().setPosition(cameraPos);
    cam.transform().setEulerAngles(cameraEuler);
    cam.addComponent<Camera>().fieldOfView = 55;
    SceneObject& sun = s.createObject("Sun");
    sun.transform().setEulerAngles({42, 75, 0});  // from the left, so shadows fall across the view
    sun.addComponent<Light>();
    s.createObject("Environment").addComponent<RenderEnvironment>();
}

}  // namespace

void buildRenderSandbox(Scene& s) {
    addRig(s, {-9, 7, -16}, {18, 28, 0});
    // A height of 1 centred at -0.5 puts the top at y = 0, the level the other heights build on;
    // the track lies 0.02 above it, which keeps the two surfaces from coinciding.
    shape(s, "Ground", "box", {0, -0.5f, 20}, {0.42f, 0.55f, 0.36f, 1}, {200, 1, 200});
    shape(s, "Track", "box", {0, 0.01f, 10}, {0.30f, 0.30f, 0.32f, 1}, {6, 0.02f, 60});
    const Color crate{0.78f, 0.55f, 0.30f, 1}, ramp{0.85f, 0.32f, 0.22f, 1};
    // The remainder picks the column and the integer division the layer, so the boxes form two
    // stacks of two. Box 3 lands at x = -4.8, y = 1.5, z = 2.3.
    for (int i = 0; i < 4; ++i)
        shape(s, ("Box" + std::to_string(i)).c_str(), "box",
              {-6.0f + float(i % 2) * 1.2f, 0.5f + float(i / 2), 2.0f + float(i % 2) * 0.3f}, crate);
    shape(s, "Box Big", "box", {6, 1, 4}, {0.35f, 0.5f, 0.8f, 1}, {2, 2, 2}, {0, 30, 0});
    shape(s, "Ramp", "wedge", {0, 0.75f, 6}, ramp, {4, 1.5f, 5});
    shape(s, "Ramp Far", "wedge", {0, 1.25f, 24}, ramp, {4, 2.5f, 7}, {0, 180, 0});
    auto& post = shape(s, "Post", "cylinder", {-4, 1.5f, 12}, {0.9f, 0.9f, 0.9f, 1});
    post.getComponent<MeshFilter>()->radius = 0.25f;
    post.getComponent<MeshFilter>()->height = 3;
    shape(s, "Ball", "sphere", {4, 0.8f, 10}, {0.95f, 0.8f, 0.2f, 1}).getComponent<MeshFilter>()->radius = 0.8f;
    auto& cap = shape(s, "Capsule", "capsule", {5.5f, 1, 14}, {0.6f, 0.3f, 0.7f, 1});
    cap.getComponent<MeshFilter>()->radius = 0.4f;
    auto& ring = shape(s, "Ring", "torus", {0, 4, 16}, {0.2f, 0.9f, 0.9f, 1}, Vec3(1), {90, 0, 0});
    ring.getComponent<MeshFilter>()->radius = 2.0f;
    ring.getComponent<MeshFilter>()->tubeRadius = 0.25f;
    ring.material.emissive = {0.1f, 0.3f, 0.3f, 1};
    auto& lamp = shape(s, "Lamp", "sphere", {-4, 3.3f, 12}, {1, 0.9f, 0.6f, 1});
    lamp.getComponent<MeshFilter>()->radius = 0.3f;
    lamp.material.lit = false;
    shape(s, "Glass A", "box", {-2.5f, 1, 0}, {0.5f, 0.8f, 1.0f, 0.35f}, {2, 2, 0.1f});
    shape(s, "Glass B", "box", {2.5f, 1, 1}, {1.0f, 0.5f, 0.6f, 0.45f}, {2, 2, 0.1f});
    // Six rows of two, 8 apart: i = 5 gives x = 3.5 and z = 46, and the last row stands at z = 70.
    for (int i = 0; i < 12; ++i)
        shape(s, ("Cone" + std::to_string(i)).c_str(), "cylinder",
              {-3.5f + 7.0f * float(i % 2), 0.4f, 30.0f + 8.0f * float(i / 2)}, {1, 0.5f, 0.1f, 1}, Vec3(1))
            .getComponent<MeshFilter>()
            ->height = 0.8f;
}

void buildRenderCrowd(Scene& s, int count) {
    addRig(s, {0, 12, -30}, {20, 0, 0});
    shape(s, "Ground", "box", {0, -0.5f, 60}, {0.42f, 0.55f, 0.36f, 1}, {300, 1, 300});
    // The fixed seed repeats the same layout on each run with a given standard library. Adding,
    // removing or reordering draws shifts everything placed after them.
    std::mt19937 rng(1234);  // its own generator: building a scene must not move the game's random source
    auto range = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    const char* kinds[] = {"box", "wedge", "cylinder", "box"};
    const Color colours[] = {
        {0.78f, 0.55f, 0.30f, 1}, {0.85f, 0.32f, 0.22f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.35f, 0.5f, 0.8f, 1}};
    for (int i = 0; i < count; ++i) {
        const int k = i % 4;
        // Braces evaluate their elements from left to right, so x is drawn before z whatever the
        // compiler; function arguments would not promise that.
        const Vec3 pos{range(-60.0f, 60.0f), 0.5f, range(-10.0f, 150.0f)};
        Color c = colours[k];
        // As 25 and 4 share no factor, the half-transparent objects move through all the kinds:
        // objects 0, 25, 50 and 75 have k = 0, 1, 2 and 3.
        if (i % 25 == 0) c.a = 0.5f;
        shape(s, "Object", kinds[k], pos, c, Vec3(1), {0, range(0.0f, 360.0f), 0});
    }
}

}  // namespace engine

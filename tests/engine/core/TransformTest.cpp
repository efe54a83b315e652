#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/App.h"

using namespace engine;

namespace {

// World values as the parent chain gives them, from the local values alone: what the cached
// world pose has to match bit for bit (recorded rides replay against these numbers).
Vec3 chainPoint(const Transform& t, Vec3 p) {
    for (const Transform* c = &t; c; c = c->parent())
        p = c->localPosition() + c->localRotation() * (c->localScale() * p);
    return p;
}
Vec3 chainPosition(const Transform& t) {
    return t.parent() ? chainPoint(*t.parent(), t.localPosition()) : t.localPosition();
}
Quat chainRotation(const Transform& t) {
    return t.parent() ? glm::normalize(chainRotation(*t.parent()) * t.localRotation()) : t.localRotation();
}

void expectExact(const Transform& t, const char* when) {
    const Vec3 p = t.position(), rp = chainPosition(t);
    const Quat q = t.rotation(), rq = chainRotation(t);
    EXPECT_TRUE(p.x == rp.x && p.y == rp.y && p.z == rp.z) << t.object().name << " position after " << when;
    EXPECT_TRUE(q.w == rq.w && q.x == rq.x && q.y == rq.y && q.z == rq.z)
        << t.object().name << " rotation after " << when;
}

struct TransformTest : ::testing::Test {
    App app;
    Transform& make(const char* name, Transform* parent = nullptr) {
        return app.scene().createObject(name, parent).transform();
    }
};

// A position read low in the chain while the nodes between were never read, then a change far
// above: the cached value below must still go.
TEST_F(TransformTest, ChangeAboveAPositionReadThroughUnreadParents) {
    Transform& root = make("root");
    Transform& mid = make("mid", &root);
    Transform& leaf = make("leaf", &mid);
    mid.setLocalPosition({0, 1, 0});
    leaf.setLocalPosition({0, 0, 2});
    EXPECT_EQ(leaf.position(), Vec3(0, 1, 2));
    root.setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
    expectExact(leaf, "the root turned");
    root.setLocalPosition({5, 0, 0});
    expectExact(leaf, "the root moved");
    leaf.setParent(&root, false);
    expectExact(leaf, "re-parented");
    expectExact(mid, "its child left");
}

// Random edits, re-parenting and reads over a small hierarchy, each read checked against the walk.
TEST_F(TransformTest, CachedPoseMatchesTheChainAfterAnyEdits) {
    std::mt19937 rng(7);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    auto randomRotation = [&] { return glm::normalize(Quat(uni(-1, 1), uni(-1, 1), uni(-1, 1), uni(-1, 1))); };
    std::vector<Transform*> nodes;
    const char* names[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10", "n11"};
    for (size_t i = 0; i < std::size(names); ++i) {
        Transform* parent = i > 0 && pick(4) != 0 ? nodes[pick(i)] : nullptr;
        nodes.push_back(&make(names[i], parent));
        nodes.back()->setLocalPosition({uni(-2, 2), uni(-2, 2), uni(-2, 2)});
        nodes.back()->setLocalRotation(randomRotation());
    }
    const char* ops[] = {"setLocalPosition", "setLocalRotation", "setLocalScale", "setPosition", "setRotation",
                         "setParent",        "setParent(local)", "rotate",        "read"};
    for (int step = 0; step < 3000; ++step) {
        const size_t op = pick(std::size(ops));
        Transform& t = *nodes[pick(nodes.size())];
        switch (op) {
            case 0: t.setLocalPosition({uni(-3, 3), uni(-3, 3), uni(-3, 3)}); break;
            case 1: t.setLocalRotation(randomRotation()); break;
            case 2: t.setLocalScale({uni(0.5f, 2), uni(0.5f, 2), uni(0.5f, 2)}); break;
            case 3: t.setPosition({uni(-5, 5), uni(-5, 5), uni(-5, 5)}); break;
            case 4: t.setRotation(randomRotation()); break;
            case 5:
            case 6: {
                Transform* p = pick(5) == 0 ? nullptr : nodes[pick(nodes.size())];
                t.setParent(p, op == 5);
                break;
            }
            case 7: t.rotate({uni(-90, 90), uni(-90, 90), uni(-90, 90)}); break;
            default: break;
        }
        // Read a few nodes only, so that clean and dirty values sit side by side in the chains.
        for (int r = 0; r < 2; ++r) expectExact(*nodes[pick(nodes.size())], ops[op]);
        if (step % 500 == 499)
            for (Transform* n : nodes) expectExact(*n, "a run of edits");
        if (HasFailure()) return;
    }
}

}  // namespace

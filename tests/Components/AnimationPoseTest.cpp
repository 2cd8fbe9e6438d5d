/*
 * Checks that Animation::Update leaves in a MeshRenderer the same bone matrices that
 * Mesh::BoneTransform returns for the same two states. The fixture loads the clip model, builds an
 * object tree and connects model, renderer and animation. The first test steps the time and
 * compares with Direct, which repeats the calculation from the states as they stand after the
 * update. The second fills the renderer with three default matrices and looks at their number, as
 * a written pose has two.
 */
#include "Components/Animation.h"
#include "Components/MeshRenderer.h"

#include "Components/AnimationTestSupport.h"
#include "Support/FactoryFixture.h"
#include "Support/GlContext.h"
#include "Support/ResourceHarness.h"

#include <cmath>
#include <limits>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// The skinned model loaded through a resource manager, on an object whose children are
// named after its meshes: "Body" with a renderer, "FloorCol" without one.
class AnimationPose : public FactoryFixture
{
protected:
    void SetUp() override
    {
        ASSERT_GL_CONTEXT();
        const auto file = WriteClipModel(dir.Path());
        ASSERT_FALSE(file.empty());
        model = harness.Load<Model>(file.string());
        ASSERT_NE(model, nullptr);
        body = harness.manager.GetResource<Mesh>("Body");
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(body->GetBoneInfos().size(), 2u);

        root = Make("Knight");
        GameObject* bodyObject = Make("Body", root);
        Make("FloorCol", root);
        bodyObject->AddComponent<MeshRenderer>();
        renderer = bodyObject->GetComponent<MeshRenderer>();
        renderer->SetMesh(body);
        root->AddComponent<Animation>();
        animation = root->GetComponent<Animation>();
        animation->SetGraphics(&harness.graphics);
        animation->SetAnimationModel(model);
    }

    // What the pose of the two states is, straight from the mesh.
    std::vector<Mat4x4> Direct(const Mesh& mesh) const
    {
        // Call this after Update, since it reads the times that Update has just moved. The current
        // state must name a clip of the model and have a length: at throws for an unknown name,
        // and fmod by 0 gives NaN.
        const AnimationState& a = animation->GetCurrentState();
        const AnimationState& b = animation->GetBlendState();
        const auto& clips = model->GetAnimation().clips;
        const AnimationData none;
        const auto blend = clips.find(b.CurrentAnimation);
        // Pose times count 30 units a second, so 0.125 s is 3.75. A blend state without length
        // passes NaN as its time, and one whose clip is not in the model passes the empty clip.
        const float tB = b.Duration > 0 ? std::fmod(b.Time, b.Duration) * 30 : std::numeric_limits<float>::quiet_NaN();
        return mesh.BoneTransform(*model, std::fmod(a.Time, a.Duration) * 30, clips.at(a.CurrentAnimation),
                                  a.BoneWeights, tB, blend == clips.end() ? none : blend->second, b.BoneWeights);
    }

    TempDirectory dir;
    ResourceHarness harness{1};
    Model* model = nullptr;
    const Mesh* body = nullptr;
    GameObject* root = nullptr;
    MeshRenderer* renderer = nullptr;
    Animation* animation = nullptr;
};
}

TEST_F(AnimationPose, UpdatePosesTheRenderersAsTheMeshDoes)
{
    animation->PlayAnimation("Walk", 0, 0, 0, true);
    animation->Update(0.125f);
    ASSERT_EQ(renderer->GetAnimationTransforms().size(), 2u);
    EXPECT_EQ(Flat(renderer->GetAnimationTransforms()), Flat(Direct(*body)));
    const auto first = Flat(renderer->GetAnimationTransforms());
    animation->Update(0.125f);
    EXPECT_NE(Flat(renderer->GetAnimationTransforms()), first) << "the pose moves on";

    // Half the knee from another clip.
    animation->BlendAnimation("Idle", 0, 0, 0, true);
    animation->SetBlendWeight("Knee", 0.5f);
    animation->Update(0.25f);
    EXPECT_EQ(Flat(renderer->GetAnimationTransforms()), Flat(Direct(*body)));
    const auto mixed = Flat(renderer->GetAnimationTransforms());
    animation->SetBlendWeight("Knee", 0.0f);
    // A step of 0 leaves both times alone, so the changed weight is the one cause of a different
    // pose.
    animation->Update(0.0f);
    EXPECT_NE(Flat(renderer->GetAnimationTransforms()), mixed) << "the weights count";

    // A clip without length poses at time 0, with no NaN in it.
    animation->PlayAnimation("Still", 0, 0, 0, false);
    animation->Update(0.5f);
    const std::vector<Mat4x4> still = renderer->GetAnimationTransforms();
    ASSERT_EQ(still.size(), 2u);
    for (const Mat4x4& m : still)
        for (float f : m.m)
            EXPECT_TRUE(std::isfinite(f));
    // Direct cannot serve here, as its fmod would divide by a duration of 0. The expected pose is
    // asked for at time 0 with no blend clip, so nothing of the earlier Idle blend may show.
    const AnimationData& clip = model->GetAnimation().clips.at("Still");
    EXPECT_EQ(Flat(still), Flat(body->BoneTransform(*model, 0, clip, animation->GetCurrentState().BoneWeights,
                                                    std::numeric_limits<float>::quiet_NaN(), AnimationData(),
                                                    animation->GetBlendState().BoneWeights)));
}

TEST_F(AnimationPose, WhatCannotBePosedKeepsItsMatrices)
{
    // A pose for the two bones would bring the size to 2, so a size of 3 after Update means that
    // nothing was written.
    const std::vector<Mat4x4> sentinel(3, Mat4x4());
    auto reset = [&] { renderer->GetAnimationTransforms() = sentinel; };

    // Not playing, or a current clip the model does not have.
    reset();
    animation->Update(0.1f);
    EXPECT_EQ(renderer->GetAnimationTransforms().size(), 3u);
    animation->PlayAnimation("Walk", 0, 0, 0, true);
    // PlayAnimation refuses an unknown clip, so the state is set playing with Walk first and then
    // given the bad name.
    animation->SetCurrentAnimation("Nope", 0);
    animation->Update(0.1f);
    EXPECT_EQ(renderer->GetAnimationTransforms().size(), 3u);

    // A renderer without a mesh is skipped, and so is a child without a renderer.
    animation->PlayAnimation("Walk", 0, 0, 0, true);
    renderer->SetMesh(static_cast<const Mesh*>(nullptr));
    reset();
    animation->Update(0.1f);
    EXPECT_EQ(renderer->GetAnimationTransforms().size(), 3u);

    // A model announced before its meshes were finished lists them as null.
    renderer->SetMesh(body);
    ResourceHarness early(1);
    Model unfinished;
    LoadUnfinished(early, unfinished, WriteClipModel(dir.Path() / "early").string());
    ASSERT_EQ(unfinished.GetMesh().size(), 2u);
    ASSERT_EQ(unfinished.GetMesh()[0], nullptr);
    animation->SetAnimationModel(&unfinished);
    animation->PlayAnimation("Walk", 0, 0, 0, true);
    reset();
    animation->Update(0.1f);
    EXPECT_EQ(renderer->GetAnimationTransforms().size(), 3u);
    // Each of the four Update calls counts, though none of them wrote a pose.
    EXPECT_EQ(animation->GetUpdateCount(), 4u);
}

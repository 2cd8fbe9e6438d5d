/*
 * Makes one animation update run out of memory between two that succeed, and compares the
 * renderer's matrices after each. The first update gives the reference pose, the second must print
 * the error and leave that pose alone, and the third must move on from it. The failure is armed
 * for a single allocation on this thread, so nothing else may allocate between arming it and the
 * update.
 */
#include "Components/Animation.h"
#include "Components/MeshRenderer.h"

#include "Allocation/FailingAllocation.h"
#include "Components/AnimationTestSupport.h"
#include "Support/FactoryFixture.h"
#include "Support/GlContext.h"
#include "Support/ResourceHarness.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
class AnimationAllocation : public FactoryFixture
{
protected:
    // Declared before the harness, so it is destroyed after it.
    TempDirectory dir;
    ResourceHarness harness{1};
};
}

// A pose pass that runs out of memory names its owner in one line, leaves every renderer
// with the matrices it had and poses again on the next update.
TEST_F(AnimationAllocation, AFailedPoseKeepsTheRenderersMatrices)
{
    ASSERT_GL_CONTEXT();
    const auto file = WriteClipModel(dir.Path());
    ASSERT_FALSE(file.empty());
    Model* model = harness.Load<Model>(file.string());
    ASSERT_NE(model, nullptr);
    const Mesh* body = harness.manager.GetResource<Mesh>("Body");
    ASSERT_NE(body, nullptr);

    GameObject* root = Make("Knight");
    GameObject* bodyObject = Make("Body", root);
    bodyObject->AddComponent<MeshRenderer>();
    MeshRenderer* renderer = bodyObject->GetComponent<MeshRenderer>();
    renderer->SetMesh(body);
    root->AddComponent<Animation>();
    Animation* animation = root->GetComponent<Animation>();
    animation->SetGraphics(&harness.graphics);
    animation->SetAnimationModel(model);
    animation->PlayAnimation("Walk", 0, 0, 0, true);

    animation->Update(0.125f);
    const auto posed = Flat(renderer->GetAnimationTransforms());
    ASSERT_EQ(posed.size(), 2u);

    // Capturing starts before the failure is armed, because starting it may allocate.
    testing::internal::CaptureStdout();
    FailNextAllocation();
    animation->Update(0.125f);
    // Read before the captured text is fetched, since building that string could use up the
    // failure itself.
    const bool consumed = !AllocationStillArmed();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(consumed) << "the pose pass allocates";
    EXPECT_EQ(out, "Animation Error : Knight : std::bad_alloc\n");
    EXPECT_EQ(Flat(renderer->GetAnimationTransforms()), posed);

    animation->Update(0.125f);
    EXPECT_NE(Flat(renderer->GetAnimationTransforms()), posed) << "the next pass poses again";
    // The failed update is counted too.
    EXPECT_EQ(animation->GetUpdateCount(), 3u);
}

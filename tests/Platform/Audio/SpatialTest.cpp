/*
 * Checks how a 3D channel's position becomes a left and a right level: roll-off with distance,
 * panning against the listener's pose, and the moment a move takes effect. The source is a
 * constant signal of level 1, so a rendered sample is itself the gain under test. PlayAt sets up
 * the channel and calls update(), which also applies listener changes made before it; Levels then
 * settles the output and reads one stereo frame.
 */
#include "Support/AudioFixture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

namespace OrvaneTest
{
using namespace OrvaneEngine;

namespace
{
class AudioSpatialTest : public AudioFixture
{
protected:
    // A 3D channel of level 1 at `position`, its position heard after update().
    FMOD::Channel* PlayAt(FMOD_VECTOR position, FMOD_MODE mode, float minDistance, float maxDistance)
    {
        // Started paused so that nothing is heard before the mode, distances and position are in
        // place; setPaused(false) comes after them.
        FMOD::Channel* channel = Play(Constant(1.0f, kRate, kRate, FMOD_LOOP_NORMAL | FMOD_3D), nullptr, true);
        EXPECT_EQ(channel->setMode(mode), FMOD_OK);
        EXPECT_EQ(channel->set3DMinMaxDistance(minDistance, maxDistance), FMOD_OK);
        EXPECT_EQ(channel->set3DAttributes(&position, nullptr, nullptr), FMOD_OK);
        EXPECT_EQ(channel->setPaused(false), FMOD_OK);
        EXPECT_EQ(system->update(), FMOD_OK);
        return channel;
    }

    // Left and right level of the settled output.
    std::pair<float, float> Levels()
    {
        // Settling comes first so that the reading is of the final gain, not of a change still
        // under way. The output is interleaved, so the first two values are one frame's left and
        // right.
        Settle();
        const auto out = Render(10);
        return {out[0], out[1]};
    }
};

TEST_F(AudioSpatialTest, RollOffFollowsItsCurveAndHoldsBeyondMax)
{
    // Inverse: min / d from min on; linear: (max - d) / (max - min). Min 2, max 20.
    // 0x280010 (3D, world-relative, linear) is what a source playing at a position asks for.
    struct Case
    {
        FMOD_MODE mode;
        float distance;
        float gain;
    };
    // Inverse at 10 gives 2 / 10 = 0.2, and 80 still gives the 2 / 20 = 0.1 reached at max. Linear
    // at 15.5 gives (20 - 15.5) / 18 = 0.25 and stays at 0 from 20 on. Distances below min keep
    // full level.
    for (const Case c : {Case{FMOD_DEFAULT, 0.5f, 1.0f}, Case{FMOD_DEFAULT, 2.0f, 1.0f}, Case{FMOD_DEFAULT, 4.0f, 0.5f},
                         Case{FMOD_DEFAULT, 10.0f, 0.2f}, Case{FMOD_DEFAULT, 20.0f, 0.1f}, Case{FMOD_DEFAULT, 80.0f, 0.1f},
                         Case{0x280010, 1.0f, 1.0f}, Case{0x280010, 2.0f, 1.0f}, Case{0x280010, 11.0f, 0.5f},
                         Case{0x280010, 15.5f, 0.25f}, Case{0x280010, 20.0f, 0.0f}, Case{0x280010, 30.0f, 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " distance " << c.distance);
        // Straight ahead, or straight above: centred either way.
        const FMOD_VECTOR position = c.mode == FMOD_DEFAULT ? FMOD_VECTOR{0.0f, 0.0f, c.distance}
                                                            : FMOD_VECTOR{0.0f, c.distance, 0.0f};
        FMOD::Channel* channel = PlayAt(position, c.mode, 2.0f, 20.0f);
        const auto [left, right] = Levels();
        EXPECT_NEAR(left, c.gain * kCentre, 1e-5f);
        EXPECT_NEAR(right, c.gain * kCentre, 1e-5f);
        // The sound loops, so a channel left running would add its level to the next case.
        channel->stop();
    }
}

TEST_F(AudioSpatialTest, SourceOnTheCamerasRightIsHeardOnTheRight)
{
    // The listener takes a camera's pose: forward = column 2, up = column 1 of
    // its rotation; the camera's screen right is column 0.
    struct Case
    {
        float yaw;
        float pitch;
        float roll;
    };
    for (const Case c : {Case{0, 0, 0}, Case{90, 0, 0}, Case{180, 0, 0}, Case{-45, 30, 0}, Case{120, -20, 75}})
    {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch << " roll " << c.roll);
        glm::mat4 r(1.0f);
        // Each call multiplies on the right, giving yaw * pitch * roll, so roll acts on a vector
        // first and yaw last.
        r = glm::rotate(r, glm::radians(c.yaw), glm::vec3(0, 1, 0));
        r = glm::rotate(r, glm::radians(c.pitch), glm::vec3(1, 0, 0));
        r = glm::rotate(r, glm::radians(c.roll), glm::vec3(0, 0, 1));
        const glm::mat3 rotation(r);
        const glm::vec3 eye(3.0f, -1.0f, 7.0f);
        const auto vec = [](glm::vec3 v) { return FMOD_VECTOR{v.x, v.y, v.z}; };
        const FMOD_VECTOR position = vec(eye);
        const FMOD_VECTOR forward = vec(rotation[2]);
        const FMOD_VECTOR up = vec(rotation[1]);
        ASSERT_EQ(system->set3DListenerAttributes(0, &position, nullptr, &forward, &up), FMOD_OK);

        struct Where
        {
            glm::vec3 offset;
            float left;
            float right;
        };
        // Each source is 4 away with a min of 2, so the gain is 2 / 4 = 0.5. Along the camera's
        // side axis it goes to one ear alone; ahead and above it reaches both, scaled by kCentre.
        for (const Where w : {Where{rotation[0] * 4.0f, 0.0f, 0.5f}, Where{-rotation[0] * 4.0f, 0.5f, 0.0f},
                              Where{rotation[2] * 4.0f, 0.5f * kCentre, 0.5f * kCentre},
                              Where{rotation[1] * 4.0f, 0.5f * kCentre, 0.5f * kCentre}})
        {
            FMOD::Channel* channel = PlayAt(vec(eye + w.offset), FMOD_DEFAULT, 2.0f, 100.0f);
            const auto [left, right] = Levels();
            EXPECT_NEAR(left, w.left, 1e-4f);
            EXPECT_NEAR(right, w.right, 1e-4f);
            channel->stop();
        }
    }
}

TEST_F(AudioSpatialTest, PositionsMoveAtUpdate)
{
    // The listener is at the origin with +x on its right, so the level there is 1 / 4.
    FMOD::Channel* channel = PlayAt({4.0f, 0.0f, 0.0f}, FMOD_DEFAULT, 1.0f, 100.0f);
    auto [left, right] = Levels();
    EXPECT_NEAR(right, 0.25f, 1e-5f);

    const FMOD_VECTOR there{-2.0f, 0.0f, 0.0f};
    ASSERT_EQ(channel->set3DAttributes(&there, nullptr, nullptr), FMOD_OK);
    // Levels() renders but doesn't call update(), so this still measures the old position. After
    // update() the source is 2 to the left, at 1 / 2.
    std::tie(left, right) = Levels();
    EXPECT_NEAR(right, 0.25f, 1e-5f) << "not heard before update";
    ASSERT_EQ(system->update(), FMOD_OK);
    std::tie(left, right) = Levels();
    EXPECT_NEAR(left, 0.5f, 1e-5f);
    EXPECT_NEAR(right, 0.0f, 1e-5f);

    // The listener moves at update too; then the source is 1 to its right.
    const FMOD_VECTOR listener{-3.0f, 0.0f, 0.0f};
    ASSERT_EQ(system->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr), FMOD_OK);
    // The listener still counts as being at the origin here, which keeps the left at 0.5. After
    // update() the distance equals min, hence full level.
    std::tie(left, right) = Levels();
    EXPECT_NEAR(left, 0.5f, 1e-5f);
    ASSERT_EQ(system->update(), FMOD_OK);
    std::tie(left, right) = Levels();
    EXPECT_NEAR(left, 0.0f, 1e-5f);
    EXPECT_NEAR(right, 1.0f, 1e-5f);
}

TEST_F(AudioSpatialTest, HeadRelativePositionsIgnoreTheListener)
{
    const FMOD_VECTOR position{50.0f, 0.0f, 0.0f};
    const FMOD_VECTOR backward{0.0f, 0.0f, -1.0f};
    // Taken in world space the source would be 47 away, at 1.5 / 47 or about 0.03. Applying the
    // turn but not the position would put it on the left. Only the plain offset gives 1.5 / 3 =
    // 0.5 on the right.
    ASSERT_EQ(system->set3DListenerAttributes(0, &position, nullptr, &backward, nullptr), FMOD_OK);
    PlayAt({3.0f, 0.0f, 0.0f}, FMOD_3D_HEADRELATIVE, 1.5f, 100.0f);
    const auto [left, right] = Levels();
    EXPECT_NEAR(left, 0.0f, 1e-5f);
    EXPECT_NEAR(right, 0.5f, 1e-5f);
}

TEST_F(AudioSpatialTest, RollOffScaleStretchesTheInverseCurve)
{
    // The third argument is the roll-off scale. At a scale of 1 the formula below falls back to
    // min / d, which would be 1 / 3 here.
    ASSERT_EQ(system->set3DSettings(1.0f, 1.0f, 2.0f), FMOD_OK);
    PlayAt({0.0f, 0.0f, 3.0f}, FMOD_DEFAULT, 1.0f, 100.0f);
    const auto [left, right] = Levels();
    EXPECT_NEAR(left, 0.2f * kCentre, 1e-5f); // 1 / (1 + 2 (3 - 1))
}
}
}

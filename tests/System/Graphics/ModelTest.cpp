/*
 * Checks model import, bounds, skinning, key interpolation and the GL vertex layout against values
 * worked out separately. Several tests write a small FBX, load it through the harness, fetch its
 * meshes from the manager by node name, and compare them with a direct Assimp import or with the
 * same math in glm. ToGlm and ExpectMatrix bridge the matrix layouts of the three libraries. The
 * tests of bone influences and of keys work on plain data and need neither a file nor a GL
 * context.
 */
#include "System/Graphics/ModelTestSupport.h"

#include "Support/TempDirectory.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
glm::mat4 ToGlm(const aiMatrix4x4& a)
{
    // glm is column-major: element [column][row].
    glm::mat4 m;
    // Assimp's a[r] is a row, so the indices swap: the x translation in a[0][3] lands in m[3][0].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[c][r] = a[r][c];
    return m;
}

// Mat4x4 stores its rows one after another, so row 1, column 3 is m[7] and is compared with
// want[3][1].
void ExpectMatrix(const Mat4x4& got, const glm::mat4& want, const std::string& what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r * 4 + c], want[c][r], 1e-4f) << what << " [" << r << "][" << c << "]";
}

// Searches depth first and returns the first match, or null. The tests use the result without
// checking it, so the name must exist in the scene.
const aiNode* FindNode(const aiNode* node, const std::string& name)
{
    if (name == node->mName.C_Str())
        return node;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        if (const aiNode* found = FindNode(node->mChildren[i], name))
            return found;
    return nullptr;
}
}

TEST(Model, ImportBuildsTheSkeletonMeshesAndClips)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    const auto file = dir.Path() / "Knight.fbx";
    ASSERT_TRUE(WriteFbx(file, SkinnedScene()));
    // Only two of the six lines give a clip of their own. 10-45 is 35 frames and the later 10-20
    // would be 10, so the frame count tells which "Walk" was kept. The Idle line ends in "\r\n"
    // while the others end in "\n".
    WriteBytes(dir.Path() / "Knight.txt", "10-45 Walk\nx-y Bad\n50-20 Back\nno dash here\n0-24 Idle\r\n10-20 Walk\n");
    ResourceHarness harness;
    Model* model = LoadModel(harness, file.string());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetName(), "Knight.fbx");
    EXPECT_TRUE(model->HasAnimations());
    EXPECT_EQ(model->GetAnimation().name, "Run");
    EXPECT_EQ(model->GetMeshList(), (std::vector<std::string>{"Body", "FloorCol"})) << "the UBX node adds no mesh";
    EXPECT_EQ(model->GetSkeleton().children.size(), 3u);
    EXPECT_EQ(model->GetSkeleton().children[0].children[0].name, "Knee");

    const auto& clips = model->GetAnimation().clips;
    EXPECT_EQ(clips.size(), 2u) << "bad and reversed lines are skipped";
    const AnimationData& walk = clips.at("Walk");
    EXPECT_EQ(walk.start, 10u);
    EXPECT_EQ(walk.frameCount, 35u) << "the first line of a name stays";
    EXPECT_DOUBLE_EQ(walk.duration, 35.0 / model->GetAnimation().ticksPerSecond);
    EXPECT_EQ(clips.at("Idle").frameCount, 24u);

    // What the importer itself reads from the file is what the meshes hold.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_FlipUVs);
    ASSERT_NE(scene, nullptr);
    const aiNode* bodyNode = FindNode(scene->mRootNode, "Body");
    // A node holds indices into the scene's mesh list, not meshes, hence the two lookups.
    const aiMesh* source = scene->mMeshes[bodyNode->mMeshes[0]];
    const Mesh* body = harness.manager.GetResource<Mesh>("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetMaterialName(), "Brick");
    EXPECT_EQ(body->GetModelName(), "Knight.fbx");
    ASSERT_EQ(body->GetIndices().size(), source->mNumFaces * 3u);
    // A source face 0, 1, 2 is expected as 2, 1, 0, which flips its winding. Triangulation gives
    // three indices per face, so f * 3 + k finds the right one.
    for (unsigned f = 0; f < source->mNumFaces; ++f)
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_EQ(body->GetIndices()[f * 3 + k], source->mFaces[f].mIndices[2 - k]) << "faces go in reversed";
    EXPECT_TRUE(body->GetTriangles().GetTriangles().empty()) << "not a collision mesh";
    // A mesh's own node matrix is left out. Body hangs below the root and gets the root's matrix
    // alone; FloorCol hangs below Body and gets root times Body.
    ExpectMatrix(body->GetTransform(), ToGlm(scene->mRootNode->mTransformation), "placed by its ancestors only");

    const Mesh* floor = harness.manager.GetResource<Mesh>("FloorCol");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->GetMaterialName(), "default");
    const aiMesh* floorSource = scene->mMeshes[FindNode(scene->mRootNode, "FloorCol")->mMeshes[0]];
    const auto& records = floor->GetTriangles().GetTriangles();
    ASSERT_EQ(records.size(), floorSource->mNumFaces);
    // Collision triangles hold positions scaled by 0.025, so an x of 40 would become 1. Index 0 is
    // compared with vertex 0 because the reversal of the drawn faces does not apply here.
    const aiVector3D a = floorSource->mVertices[floorSource->mFaces[0].mIndices[0]];
    EXPECT_NEAR(records[0].triangle.vertices[0].x, a.x * 0.025f, 1e-6f) << "collision faces keep face order";
    EXPECT_NEAR(records[0].bounds.halfExtents.z, 0.001f, 1e-7f) << "a flat triangle keeps some thickness";
    ExpectMatrix(floor->GetTransform(),
                 ToGlm(scene->mRootNode->mTransformation) * ToGlm(FindNode(scene->mRootNode, "Body")->mTransformation),
                 "the collision mesh's ancestors");
}

TEST(Model, BoundsAreTheTrueBoxOfTheVertices)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    FbxScene scene;
    FbxMesh mesh = GridMesh(2, 2, "Metal");
    // The grid's x runs from 0 to 2 and becomes -10 to -8, so a maximum that started at zero would
    // never be lowered to -8. The right side is built in full before the assignment, so z receives
    // the old x.
    for (auto& p : mesh.positions)
        p = {p[0] - 10.0f, p[1] + 1.0f, p[0]};
    scene.meshes.push_back(mesh);
    scene.nodes.push_back({"Negative", -1, {}, 0});
    ASSERT_TRUE(WriteFbx(dir.Path() / "neg.fbx", scene));
    ResourceHarness harness;
    ASSERT_NE(LoadModel(harness, (dir.Path() / "neg.fbx").string()), nullptr);
    const AABB bounds = harness.manager.GetResource<Mesh>("Negative")->GetBounds();
    EXPECT_FLOAT_EQ(bounds.center.x + bounds.halfExtents.x, -8.0f) << "the maximum x is negative";
    EXPECT_FLOAT_EQ(bounds.center.x - bounds.halfExtents.x, -10.0f);
    EXPECT_FLOAT_EQ(bounds.halfExtents.y, 1.0f);
}

TEST(Model, GetMeshCachesWhatWasLoadedAtTheFirstCall)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    ASSERT_TRUE(WriteFbx(dir.Path() / "k.fbx", SkinnedScene()));
    ResourceHarness harness;
    Model early;
    LoadUnfinished(harness, early, (dir.Path() / "k.fbx").string());
    // This first call comes before the meshes are synchronised, so the list gets its two entries
    // but they are null, and that list is kept. Code that needs the pointers must make its first
    // GetMesh call after synchronising; GetMeshByName still finds the mesh later.
    ASSERT_EQ(early.GetMesh().size(), 2u);
    EXPECT_EQ(early.GetMesh()[0], nullptr) << "not synchronised yet";
    harness.syncOnEvent = true;
    ASSERT_TRUE(harness.SyncAll());
    EXPECT_EQ(early.GetMesh()[0], nullptr) << "the first answer is kept";
    EXPECT_EQ(early.GetNumMeshes(), 2u);
    EXPECT_NE(early.GetMeshByName("Body"), nullptr);
}

TEST(Model, BoneTransformMatchesTheSameMathInGlm)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    const auto file = dir.Path() / "k.fbx";
    ASSERT_TRUE(WriteFbx(file, SkinnedScene()));
    ResourceHarness harness;
    Model* model = LoadModel(harness, file.string());
    ASSERT_NE(model, nullptr);
    const Mesh* body = harness.manager.GetResource<Mesh>("Body");
    ASSERT_NE(body, nullptr);

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_FlipUVs);
    const aiMesh* source = scene->mMeshes[FindNode(scene->mRootNode, "Body")->mMeshes[0]];
    const double ticks = model->GetAnimation().ticksPerSecond;
    // BoneTransform takes its time in ticks, and one second is ticksPerSecond ticks. At 30 ticks
    // per second this would be 30, midway between keys at 0 and 60.
    const float half = static_cast<float>(ticks); // halfway between the keys at 0 and 2 seconds

    // Each animated node at the halfway time: T(p) R(r) S(s) from the importer's keys.
    const auto pose = [&](const std::string& node) {
        const aiAnimation* animation = scene->mAnimations[0];
        for (unsigned c = 0; c < animation->mNumChannels; ++c)
        {
            const aiNodeAnim* ch = animation->mChannels[c];
            if (node != ch->mNodeName.C_Str())
                continue;
            const auto lerp = [](aiVector3D a, aiVector3D b) {
                return glm::vec3(a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f, a.z + (b.z - a.z) * 0.5f);
            };
            // Keys 0 and 1 are read directly, so each channel must have at least two keys of every
            // kind.
            const glm::vec3 p = lerp(ch->mPositionKeys[0].mValue, ch->mPositionKeys[1].mValue);
            const glm::vec3 s = lerp(ch->mScalingKeys[0].mValue, ch->mScalingKeys[1].mValue);
            const aiQuaternion q0 = ch->mRotationKeys[0].mValue;
            const aiQuaternion q1 = ch->mRotationKeys[1].mValue;
            // glm::quat takes w first. Normalising removes any drift in length before the rotation
            // becomes a matrix.
            const glm::quat r = glm::normalize(
                glm::slerp(glm::quat(q0.w, q0.x, q0.y, q0.z), glm::quat(q1.w, q1.x, q1.y, q1.z), 0.5f));
            // glm applies the rightmost factor first: scale, then rotation, then translation.
            return glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
        }
        // A node without a channel is not animated and keeps its transform from the file.
        return ToGlm(FindNode(scene->mRootNode, node)->mTransformation);
    };
    const glm::mat4 root = ToGlm(scene->mRootNode->mTransformation);
    const glm::mat4 hip = root * pose("Hip");
    const glm::mat4 knee = hip * pose("Knee");
    // Takes the root's placement out again, so the bone matrices stay relative to the model.
    const glm::mat4 inverse = glm::inverse(root);

    const std::map<std::string, float> full = {{"Hip", 1.0f}, {"Knee", 1.0f}};
    const std::map<std::string, float> none = {{"Hip", 0.0f}, {"Knee", 0.0f}};
    // The second animation has weight 0 and NaN as its time. Zero times NaN is still NaN, so
    // finite matrices that match show that nothing sampled at that time entered the result.
    const std::vector<Mat4x4> bones =
        body->BoneTransform(*model, half, model->GetAnimation(), full, NAN, model->GetAnimation(), none);
    ASSERT_EQ(bones.size(), 2u);
    for (unsigned b = 0; b < source->mNumBones; ++b)
    {
        const std::string name = source->mBones[b]->mName.C_Str();
        // The knee's matrix already contains the hip's, as each child is multiplied onto its
        // parent.
        const glm::mat4 global = name == "Hip" ? hip : knee;
        // The slot comes from the bone map, so the test does not depend on the engine numbering
        // bones in Assimp's order.
        ExpectMatrix(bones[body->GetBoneMap().at(name)], inverse * global * ToGlm(source->mBones[b]->mOffsetMatrix),
                     name);
    }
    // Weights the maps do not name play the first animation alone.
    const std::vector<Mat4x4> unnamed =
        body->BoneTransform(*model, half, model->GetAnimation(), {}, NAN, model->GetAnimation(), {});
    for (std::size_t b = 0; b < bones.size(); ++b)
        EXPECT_EQ(Floats(unnamed[b]), Floats(bones[b])) << b;
}

TEST(Model, TheVertexLayoutIsThirtyTwoBytesPlusABoneBuffer)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    ASSERT_TRUE(WriteFbx(dir.Path() / "k.fbx", SkinnedScene()));
    ResourceHarness harness;
    ASSERT_NE(LoadModel(harness, (dir.Path() / "k.fbx").string()), nullptr);
    const Mesh* body = harness.manager.GetResource<Mesh>("Body");
    ASSERT_NE(body->GetVAO(), 0u);
    // Attribute queries read the vertex array that is bound, so it stays bound until the loop and
    // the element buffer check are done.
    glBindVertexArray(body->GetVAO());
    struct Attribute
    {
        int size;
        GLenum type;
        int stride;
        std::uintptr_t offset;
        bool integer;
        GLuint buffer;
    };
    // Three, three and two floats take 12 + 12 + 8 = 32 bytes; four ints and four floats in the
    // bone buffer take 16 + 16 = 32. The ints must be an integer attribute, or the shader would
    // receive them converted to float.
    const Attribute want[] = {
        {3, GL_FLOAT, 32, 0, false, body->GetVBO()},  {3, GL_FLOAT, 32, 12, false, body->GetVBO()},
        {2, GL_FLOAT, 32, 24, false, body->GetVBO()}, {4, GL_INT, 32, 0, true, body->GetBoneBuffer()},
        {4, GL_FLOAT, 32, 16, false, body->GetBoneBuffer()},
    };
    for (GLuint i = 0; i < 5; ++i)
    {
        GLint size = 0, type = 0, stride = 0, integer = 0, buffer = 0, enabled = 0;
        void* offset = nullptr;
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &integer);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
        EXPECT_TRUE(enabled) << i;
        EXPECT_EQ(size, want[i].size) << i;
        EXPECT_EQ(GLenum(type), want[i].type) << i;
        EXPECT_EQ(stride, want[i].stride) << i;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(offset), want[i].offset) << i;
        EXPECT_EQ(integer != 0, want[i].integer) << i;
        EXPECT_EQ(GLuint(buffer), want[i].buffer) << i;
    }
    GLint elements = 0;
    // The element buffer binding belongs to the vertex array, so it has to be read before the
    // array is unbound.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    EXPECT_EQ(GLuint(elements), body->GetEBO());
    glBindVertexArray(0);
    GLint bytes = 0;
    // The GL_ARRAY_BUFFER binding is not part of the vertex array, so the buffer is bound by hand
    // to ask for its size.
    glBindBuffer(GL_ARRAY_BUFFER, body->GetVBO());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    EXPECT_EQ(std::size_t(bytes), body->GetVertices().size() * 32);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    Mesh* loaded = harness.manager.GetResource<Mesh>("Body");
    // Fetched again because Unload needs a non-const pointer. glIsBuffer is false for a deleted
    // name and also for 0, so the check holds whether or not the mesh clears its stored name.
    loaded->Unload();
    EXPECT_EQ(loaded->GetVAO(), 0u);
    EXPECT_FALSE(glIsBuffer(body->GetVBO()));
}

TEST(Model, AFifthInfluenceReplacesTheSmallestWhenLarger)
{
    VertexBoneData data;
    for (unsigned id = 0; id < 4; ++id)
        data.Add(id, 0.1f * float(id + 1)); // 0.1 .. 0.4
    // All four slots are taken and 0.05 is below the smallest weight, 0.1, so it is dropped.
    data.Add(9, 0.05f);
    EXPECT_EQ(data.ids[0], 0u) << "smaller than every kept one";
    // 0.3 is larger than the 0.1 in slot 0 and takes its place. The other weights are not
    // rescaled: they still add up to 0.9, which makes 1.2 in all.
    data.Add(7, 0.3f);
    EXPECT_EQ(data.ids[0], 7u);
    EXPECT_FLOAT_EQ(data.weights[0], 0.3f);
    EXPECT_FLOAT_EQ(data.weights[1] + data.weights[2] + data.weights[3], 0.9f);
}

TEST(Model, KeysInterpolateAndEqualTimesGiveTheFirst)
{
    // Time 5 of 10 is a factor of 0.5, giving 5, 10, 15.
    const std::vector<VectorKey> two = {{Vec3(0, 0, 0), 0, 0.0}, {Vec3(10, 20, 30), 0, 10.0}};
    const Vec3 mid = InterpolatePosition(5.0f, two);
    EXPECT_FLOAT_EQ(mid.x, 5.0f);
    EXPECT_FLOAT_EQ(mid.z, 15.0f);
    // A single key applies at any time, here far past its own.
    const std::vector<VectorKey> one = {{Vec3(1, 2, 3), 0, 4.0}};
    EXPECT_FLOAT_EQ(InterpolateScaling(100.0f, one).y, 2.0f);
    // Both keys lie at time 2, so the factor would be 0 / 0; the first key is returned instead.
    const std::vector<VectorKey> same = {{Vec3(1, 1, 1), 0, 2.0}, {Vec3(5, 5, 5), 0, 2.0}};
    const Vec3 atSame = InterpolatePosition(2.0f, same);
    EXPECT_FLOAT_EQ(atSame.x, 1.0f) << "no division by zero";
    // Halfway between these two, w and x are both about 0.707 and the length is 1. A plain average
    // would give 0.5 and 0.5, with a squared length of only 0.5.
    const std::vector<QuaternionKey> turns = {{Quaternion(1, 0, 0, 0), 0.0}, {Quaternion(0, 1, 0, 0), 2.0}};
    const Quaternion q = InterpolateRotation(1.0f, turns);
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-5f);
    EXPECT_NEAR(q.w, q.x, 1e-5f);
}

// Import failures: one line, nothing listed but an empty model, no crash.
TEST(Model, BadFilesLeaveAnEmptyModel)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    WriteBytes(dir.Path() / "junk.fbx", "; FBX 7.4.0 project file\nthis is not a scene {{{");
    WriteBytes(dir.Path() / "empty.fbx", "");
    ResourceHarness harness;
    // The first starts like a text FBX but holds no scene, and the second has no bytes. The last
    // two are never written, and model.obj also has another extension.
    for (const char* name : {"junk.fbx", "empty.fbx", "missing.fbx", "model.obj"})
    {
        // Loaded directly and not through the manager's queue, so the manager pointer is set by
        // hand before Load.
        Model model;
        model.SetResourceManagerPtr(&harness.manager);
        testing::internal::CaptureStdout();
        model.Load((dir.Path() / name).string());
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << name << ": " << output;
        EXPECT_TRUE(model.GetMeshList().empty()) << name;
        EXPECT_EQ(model.GetName(), "") << name;
    }
    // Finishes whatever is queued, so a mesh passed on by one of the failed loads would come to
    // light here.
    ASSERT_TRUE(harness.SyncAll());
    EXPECT_EQ(harness.manager.GetToLoadCount(), 0u) << "no mesh handed on";
}

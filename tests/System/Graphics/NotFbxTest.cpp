/*
 * Takes models through the .notfbx format, a text file with raw binary blocks, and checks what
 * survives. Exported writes a scene as an FBX, loads it and exports it once; the tests then load
 * that file into a second harness and compare, or edit its text first. HandFile builds the same
 * layout by hand for cases no FBX scene would produce, such as a leftover index or a very deep
 * skeleton. Because matrices, vertices and keys are stored as raw bytes, most checks compare bytes
 * or search for text at known offsets.
 */
#include "System/Graphics/ModelTestSupport.h"

#include "Support/TempDirectory.h"

#include <cstring>
#include <locale>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// The 64 raw bytes of a default-built matrix, sixteen floats of four bytes, put wherever the
// format stores a matrix.
std::string Identity()
{
    const Mat4x4 m;
    return std::string(reinterpret_cast<const char*>(m.m), sizeof(m.m));
}

// A hand-made file: no animation, a chain of `depth` bones, one mesh of `vertices`
// vertices with the index words given, `boneInfos` bone records and the bone-map lines.
std::string HandFile(const std::string& mesh, int vertices, const std::vector<std::string>& indices,
                     int boneInfos = 0, const std::vector<std::string>& boneMap = {}, int depth = 1,
                     const std::string& channels = "0 ")
{
    // Header order matters: the model name, the animation flag, the animation's name, then the
    // duration as the fourth line, one more number, the matrix bytes and last the channel count
    // with its channels. The default "0 " means no channels.
    std::string out = "Hand.fbx\n1\nStill\n10\n24\n" + Identity() + "\n" + channels;
    // A bone line starts with its number of children, which follow it at once. Depth 3 gives "1
    // b0", "1 b1" and "0 b2", each bone nested in the one before.
    for (int i = 0; i < depth; ++i)
        out += std::string(i + 1 < depth ? "1 " : "0 ") + "b" + std::to_string(i) + " " + Identity() + "\n";
    out += "\n--MeshDataBegin--\n" + mesh + "\nStone\n" + Identity();
    // The counts come ahead of the data they measure. The index count is the number of words
    // passed in, so a word that is no number still counts and the fault lies in the word alone.
    out += "\nVertices: " + std::to_string(vertices) + "\nIndices: " + std::to_string(indices.size()) +
           "\nVertexBoneData: " + std::to_string(vertices) + "\nBoneInfo: " + std::to_string(boneInfos) +
           "\n\nBoneMap: " + std::to_string(boneMap.size()) + "\n\n--VertexBegin--\n";
    // The y values alternate between 0 and 1, so vertices 0, 1 and 2 lie at (0,0), (1,1) and (2,0)
    // and their triangle has an area.
    for (int v = 0; v < vertices; ++v)
    {
        Vertex vertex;
        vertex.position = Vec3(float(v), float(v % 2), 0.0f);
        out.append(reinterpret_cast<const char*>(&vertex), sizeof(vertex));
    }
    out += "\n\n--IndexBegin--\n";
    // Three words to a line, each followed by a space: seven words give two full lines and a last
    // one that is never closed here.
    for (std::size_t i = 0; i < indices.size(); ++i)
        out += indices[i] + (i % 3 == 2 ? " \n" : " ");
    // Vertex bone data takes 32 bytes a vertex, all zero here, so three vertices give 96 bytes.
    out += "\n--BoneDataBegin--\n" + std::string(std::size_t(vertices) * 32, '\0') + "\n--BoneInfoHeader--\n";
    // A bone record is two matrices, 128 bytes; the bone-map lines that follow refer to these
    // records by index.
    for (int b = 0; b < boneInfos; ++b)
        out += Identity() + Identity();
    out += "\n--BoneMapHeader--\n";
    for (const std::string& line : boneMap)
        out += line + "\n";
    return out + "\n";
}

// Walks both trees in step. The fatal check on the child counts leaves this call before the loop
// could index past the end of b's children; the calls above it carry on with their next child.
void ExpectSameBones(const Bone& a, const Bone& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(Floats(a.local), Floats(b.local)) << a.name;
    ASSERT_EQ(a.children.size(), b.children.size()) << a.name;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        ExpectSameBones(a.children[i], b.children[i]);
}

// Compares records as memory, so the floats must match bit for bit and any padding inside T counts
// too. T has to be a plain type without pointers for this to mean anything.
template <typename T>
std::string Bytes(const std::vector<T>& records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
}

// Drops the model name line, which differs between an export of the FBX and an export of the file
// read back. Text without a line break comes back whole, since npos + 1 wraps to 0.
std::string AfterFirstLine(const std::string& text)
{
    return text.substr(text.find('\n') + 1);
}

// Number punctuation a stream picks up from the global locale: 1.5 is written "1,5" and 1234567
// becomes "1.234.567". Either would change the file's text.
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Holds the folder, the harness and the exported file together for one test. A constructor cannot
// return a failure, so model stays null when writing or loading fails and a test has to check it
// before use.
struct Exported
{
    TempDirectory dir;
    std::string file;
    ResourceHarness harness;
    Model* model = nullptr;

    explicit Exported(const FbxScene& scene)
    {
        const auto fbx = dir.Path() / "Knight.fbx";
        if (!WriteFbx(fbx, scene))
            return;
        model = LoadModel(harness, fbx.string());
        if (model == nullptr)
            return;
        std::filesystem::create_directories(dir.Path() / "out");
        // The path is joined to the file name as plain text, so the slash at the end is what puts
        // the file inside the folder.
        model->ExportAsNotFBX((dir.Path() / "out").string() + "/");
        // This is only the path where the export is expected; the export may have refused and left
        // no file there.
        file = (dir.Path() / "out" / "Knight.notfbx").string();
    }
};
}

TEST(NotFbx, ExportAndReadKeepEveryStoredField)
{
    ASSERT_GL_CONTEXT();
    Exported source(SkinnedScene());
    ASSERT_NE(source.model, nullptr);
    const std::string written = ReadBytes(source.file);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.substr(0, written.find('\n')), "Knight.fbx");

    // A harness of its own, because both models use the same mesh names and one manager could not
    // tell the two sets apart.
    ResourceHarness harness;
    Model* read = LoadModel(harness, source.file);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetName(), "Knight.notfbx");
    EXPECT_EQ(Floats(read->GetGlobalInverse()), Floats(source.model->GetGlobalInverse()));
    EXPECT_EQ(read->HasAnimations(), true);
    EXPECT_EQ(read->GetAnimation().name, "Run");
    EXPECT_DOUBLE_EQ(read->GetAnimation().ticksPerSecond, source.model->GetAnimation().ticksPerSecond);
    ExpectSameBones(read->GetSkeleton(), source.model->GetSkeleton());
    ASSERT_EQ(read->GetChannels().size(), source.model->GetChannels().size());
    // With the sizes equal, finding each source name in the other map proves the same set of
    // channels; at() throws on a missing one.
    for (const auto& [name, channel] : source.model->GetChannels())
    {
        const AnimationChannel& back = read->GetChannels().at(name);
        EXPECT_EQ(Bytes(back.positions), Bytes(channel.positions)) << name;
        EXPECT_EQ(Bytes(back.scalings), Bytes(channel.scalings)) << name;
        EXPECT_EQ(Bytes(back.rotations), Bytes(channel.rotations)) << name;
    }
    EXPECT_EQ(read->GetMeshList(), source.model->GetMeshList());
    for (const std::string& name : source.model->GetMeshList())
    {
        const Mesh* a = source.harness.manager.GetResource<Mesh>(name);
        const Mesh* b = harness.manager.GetResource<Mesh>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(Bytes(b->GetVertices()), Bytes(a->GetVertices())) << name;
        EXPECT_EQ(b->GetIndices(), a->GetIndices()) << name;
        EXPECT_EQ(Bytes(b->GetBoneData()), Bytes(a->GetBoneData())) << name;
        EXPECT_EQ(Bytes(b->GetBoneInfos()), Bytes(a->GetBoneInfos())) << name;
        EXPECT_EQ(b->GetBoneMap(), a->GetBoneMap()) << name;
        EXPECT_EQ(Floats(b->GetTransform()), Floats(a->GetTransform())) << name;
        EXPECT_EQ(b->GetMaterialName(), a->GetMaterialName()) << name;
        EXPECT_EQ(b->GetModelName(), "Knight.fbx") << "the header's model name";
        EXPECT_FLOAT_EQ(b->GetBounds().halfExtents.x, a->GetBounds().halfExtents.x) << name;
    }
    // The stored indices are the reversed faces: read back, collision faces turn round.
    const auto& fromFbx = source.harness.manager.GetResource<Mesh>("FloorCol")->GetTriangles().GetTriangles();
    const auto& fromFile = harness.manager.GetResource<Mesh>("FloorCol")->GetTriangles().GetTriangles();
    ASSERT_EQ(fromFile.size(), fromFbx.size());
    EXPECT_FLOAT_EQ(fromFile[0].triangle.vertices[0].x, fromFbx[0].triangle.vertices[2].x);
    EXPECT_FLOAT_EQ(fromFile[0].triangle.vertices[0].y, fromFbx[0].triangle.vertices[2].y);

    // Written again, only the name line differs.
    std::filesystem::create_directories(source.dir.Path() / "again");
    // The second export has the same file name, Knight.notfbx, so it needs another folder to leave
    // the first one in place.
    read->ExportAsNotFBX((source.dir.Path() / "again").string() + "/");
    EXPECT_EQ(AfterFirstLine(ReadBytes(source.dir.Path() / "again" / "Knight.notfbx")), AfterFirstLine(written));
}

TEST(NotFbx, NumbersAreTheSameUnderACommaDecimalLocale)
{
    ASSERT_GL_CONTEXT();
    Exported source(SkinnedScene());
    ASSERT_NE(source.model, nullptr);
    std::string text = ReadBytes(source.file);
    // The duration line, made 1.0333333.
    std::size_t line = 0;
    // Skips the name, the flag and the animation's name; each round moves to just after the next
    // line break, which ends at the start of the fourth line.
    for (int i = 0; i < 3; ++i)
        line = text.find('\n', line) + 1;
    // Eight significant digits, more than the writer's six, so reading and writing can be told
    // apart: the full value must come in and 1.03333 must go out.
    text.replace(line, text.find('\n', line) - line, "1.0333333");
    const auto edited = source.dir.Path() / "edited" / "Knight.notfbx";
    WriteBytes(edited, text);

    // The locale takes ownership of the facet and deletes it with its last copy. No fatal check
    // may stand between here and the restoring call, or a failure would leave the comma locale to
    // the tests that follow.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    ResourceHarness harness;
    Model* read = LoadModel(harness, edited.string());
    std::filesystem::create_directories(source.dir.Path() / "comma");
    if (read != nullptr)
        read->ExportAsNotFBX((source.dir.Path() / "comma").string() + "/");
    std::locale::global(previous);
    ASSERT_NE(read, nullptr);
    EXPECT_DOUBLE_EQ(read->GetAnimation().duration, 1.0333333);
    const std::string comma = ReadBytes(source.dir.Path() / "comma" / "Knight.notfbx");
    const std::size_t at = comma.find("1.03333\n");
    EXPECT_NE(at, std::string::npos) << "six significant digits, a point for the decimals";
    // Everything but the name and the duration is the classic locale's bytes.
    std::string expected = AfterFirstLine(text);
    // Replaces the nine characters of the edited duration with the rounded ones; anything else
    // that differs, such as a grouped count, fails the comparison.
    expected.replace(expected.find("1.0333333"), 9, "1.03333");
    EXPECT_EQ(AfterFirstLine(comma), expected);
}

TEST(NotFbx, AModelWithoutAnimationWritesEmptyHeaderFields)
{
    ASSERT_GL_CONTEXT();
    FbxScene scene;
    scene.meshes.push_back(GridMesh(1, 1, "Metal"));
    scene.nodes.push_back({"Crate", -1, {}, 0});
    Exported source(scene);
    ASSERT_NE(source.model, nullptr);
    const std::string text = ReadBytes(source.file);
    const std::string header = "Knight.fbx\n0\n\n0\n0\n";
    ASSERT_EQ(text.compare(0, header.size(), header), 0) << text.substr(0, 40);
    // After the header come 64 matrix bytes, then the line break at offset 64, the 0 at 65 and a
    // space at 66. Offset 67 is therefore the first digit of the root's child count.
    EXPECT_EQ(text.substr(header.size() + 64, 3), "\n0 ") << "no channels, and the skeleton follows at once";
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[header.size() + 67])));
}

TEST(NotFbx, IndexLinesHoldThreeAndAShortRunStartsNoFace)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    const auto file = dir.Path() / "Hand.notfbx";
    // Seven words make two faces and one index left over.
    std::string text = HandFile("SlabCol", 4, {"0", "1", "2", "2", "3", "0", "1"});
    // Lines before a block are skipped over: the reader looks for markers.
    text.insert(text.find("--MeshDataBegin--"), "stray words\nmore of them\n");
    WriteBytes(file, text);
    ResourceHarness harness;
    Model* model = LoadModel(harness, file.string());
    ASSERT_NE(model, nullptr);
    const Mesh* slab = harness.manager.GetResource<Mesh>("SlabCol");
    ASSERT_NE(slab, nullptr);
    // The reader keeps the odd index in the list, while the triangles count whole faces only: 7 /
    // 3 gives 2.
    EXPECT_EQ(slab->GetIndices().size(), 7u);
    EXPECT_EQ(slab->GetTriangles().GetTriangles().size(), 2u);
    EXPECT_EQ(slab->GetMaterialName(), "Stone");
    // Without a slash at the end, "x" becomes the start of the file name, hence xHand.notfbx.
    model->ExportAsNotFBX((dir.Path() / "x").string());
    const std::string written = ReadBytes(dir.Path() / "xHand.notfbx");
    EXPECT_NE(written.find("--IndexBegin--\n0 1 2 \n2 3 0 \n1 \n--BoneDataBegin--"), std::string::npos);
}

// A channel without keys leaves its node where the skeleton puts it.
TEST(NotFbx, AChannelWithoutKeysKeepsTheNodeTransform)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    const auto file = dir.Path() / "Hand.notfbx";
    // One channel, named b0, with three key counts of zero. The bone map ties b0 to bone record 0,
    // so the channel does apply to the mesh's single bone.
    WriteBytes(file, HandFile("Arm", 3, {"0", "1", "2"}, 1, {"b0 0"}, 1, "1 b0 0  0  0  \n"));
    ResourceHarness harness;
    Model* model = LoadModel(harness, file.string());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetChannels().size(), 1u);
    const Mesh* arm = harness.manager.GetResource<Mesh>("Arm");
    ASSERT_NE(arm, nullptr);
    const auto bones = arm->BoneTransform(*model, 3.0f, model->GetAnimation(), {}, 1.0f, model->GetAnimation(), {});
    ASSERT_EQ(bones.size(), 1u);
    // The matrices in the file are all the default one, so their product is too. A transform built
    // from the missing keys would show up here as something else.
    EXPECT_EQ(Floats(bones[0]), Floats(Mat4x4()));
}

// Any fault: one line naming the file, the model empty, none of its meshes handed on.
TEST(NotFbx, MalformedFilesAreRefusedWhole)
{
    ASSERT_GL_CONTEXT();
    Exported source(SkinnedScene());
    ASSERT_NE(source.model, nullptr);
    const std::string good = ReadBytes(source.file);
    // Changes the first match only. The searched text has to be present: with npos as the
    // position, string's replace throws.
    const auto replace = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each entry has its own fault. Where a count is replaced together with its space, the new
    // number stands alone; "Vertices: " and "Indices: " leave the real digits behind the inserted
    // text. The key count of 4000000000 fits 32 unsigned bits, but at 24 bytes a key it asks for
    // 96 GB. The cut file ends 25 bytes after its 15-character marker, in the middle of the vertex
    // data.
    const std::pair<const char*, std::string> corpus[] = {
        {"empty", ""},
        {"header only", "Knight.fbx\n1\nRun\n"},
        {"channel count", replace("\n2 Hip", "\n99999999 Hip")},
        {"key count", replace("Hip 2 ", "Hip 4000000000 ")},
        {"vertex count", replace("Vertices: ", "Vertices: 9999999")},
        {"word count", replace("Indices: ", "Indices: lots")},
        {"cut vertices", good.substr(0, good.find("--VertexBegin--") + 40)},
        {"no index marker", replace("--IndexBegin--", "--Nothing--")},
        {"index out of range", HandFile("Slab", 3, {"0", "1", "7"})},
        {"index not a number", HandFile("Slab", 3, {"0", "one", "2"})},
        {"bone map index", HandFile("Slab", 3, {"0", "1", "2"}, 1, {"b0 0", "b1 5"})},
        {"deep skeleton", HandFile("Slab", 3, {"0", "1", "2"}, 0, {}, 5000)},
        {"child count", replace("\n3 RootNode", "\n9999999 RootNode")},
    };
    int n = 0;
    for (const auto& [what, text] : corpus)
    {
        // Numbered names, m0 to m12, since the descriptions contain spaces. A fresh harness for
        // each entry keeps the queue count below from adding up.
        const auto file = source.dir.Path() / "bad" / ("m" + std::to_string(n++) + ".notfbx");
        WriteBytes(file, text);
        ResourceHarness harness;
        testing::internal::CaptureStdout();
        Model* model = LoadModel(harness, file.string());
        const std::string output = testing::internal::GetCapturedStdout();
        // A refused file still yields a model object, only an empty one, so null would be a
        // different failure.
        ASSERT_NE(model, nullptr) << what;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << what << ": " << output;
        EXPECT_NE(output.find(file.string()), std::string::npos) << what << ": " << output;
        EXPECT_TRUE(model->GetMeshList().empty()) << what;
        EXPECT_TRUE(model->GetChannels().empty()) << what;
        EXPECT_TRUE(model->GetSkeleton().children.empty()) << what;
        EXPECT_EQ(harness.manager.GetToLoadCount(), 1u) << what << ": the model alone, no mesh";
    }
}

TEST(NotFbx, ExportRefusesNamesThatWouldNotReadBack)
{
    ASSERT_GL_CONTEXT();
    FbxScene scene = SkinnedScene();
    // The node, its bone and its channel are renamed together so that the scene stays consistent
    // and loads. Fields in the file are parted by spaces, so "Left Knee" would read back as "Left"
    // with the rest taken for the next field.
    scene.nodes[1].name = "Left Knee";
    scene.meshes[0].bones[1].name = "Left Knee";
    scene.channels["Left Knee"] = scene.channels["Knee"];
    scene.channels.erase("Knee");
    testing::internal::CaptureStdout();
    // The export runs inside this constructor, so the capture has to start before it.
    Exported source(scene);
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_NE(source.model, nullptr);
    EXPECT_FALSE(std::filesystem::exists(source.file)) << "nothing written";
    EXPECT_NE(output.find("Left Knee"), std::string::npos) << output;
}

TEST(NotFbx, UnloadedMeshesAreLeftOutAndKeyPaddingIsZero)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    ASSERT_TRUE(WriteFbx(dir.Path() / "Knight.fbx", SkinnedScene()));
    ResourceHarness harness;
    Model model;
    LoadUnfinished(harness, model, (dir.Path() / "Knight.fbx").string());
    testing::internal::CaptureStdout();
    model.ExportAsNotFBX(dir.Path().string() + "/");
    const std::string output = testing::internal::GetCapturedStdout();
    // Two lines for the body and the collision mesh; the third mesh sits under the "UBX" node and
    // never became part of the model.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2) << "one line per unloaded mesh: " << output;
    std::string text = ReadBytes(dir.Path() / "Knight.notfbx");
    EXPECT_EQ(text.find("--MeshDataBegin--"), std::string::npos);

    // Padding read from a file is not written back.
    const std::size_t keys = text.find("Hip 2 ") + 6;
    // A failed search gives npos + 6, which wraps to 5, so the check compares with the same
    // wrapped sum instead of npos.
    ASSERT_NE(keys, std::string::npos + 6);
    // A key takes 24 bytes with its padding in bytes 12 to 15, so the second key's is at 36 to 39.
    // The filler is not zero, which shows that zeros in the new file come from the writer.
    for (int k = 0; k < 2; ++k)
        std::memset(text.data() + keys + k * 24 + 12, 0xAB, 4);
    WriteBytes(dir.Path() / "in" / "Knight.notfbx", text);
    ResourceHarness again;
    Model* read = LoadModel(again, (dir.Path() / "in" / "Knight.notfbx").string());
    ASSERT_NE(read, nullptr);
    std::filesystem::create_directories(dir.Path() / "out");
    read->ExportAsNotFBX((dir.Path() / "out").string() + "/");
    const std::string written = ReadBytes(dir.Path() / "out" / "Knight.notfbx");
    ASSERT_NE(written.find("Hip 2 "), std::string::npos);
    const std::size_t at = written.find("Hip 2 ") + 6;
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(written.substr(at + k * 24 + 12, 4), std::string(4, '\0')) << k;
}

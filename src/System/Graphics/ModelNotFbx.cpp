// The engine's own model format: text lines (names, counts, markers) between raw
// little-endian blocks (matrices, keys, vertices, bone records). Numbers are written and
// read the same whatever the locale.
#include "System/Graphics/Model.h"

#include "Core/FileBytes.h"
#include "Platform/PlatformPath.h"
#include "System/Graphics/ResourceManager.h"

#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <type_traits>

namespace OrvaneEngine
{
namespace
{
// Each marker is written on a line of its own, and the reader accepts any line that contains it. A
// changed text makes files already exported fail to load or, for the mesh marker, load without
// meshes.
constexpr const char* kMeshBegin = "--MeshDataBegin--";
constexpr const char* kVertexBegin = "--VertexBegin--";
constexpr const char* kIndexBegin = "--IndexBegin--";
constexpr const char* kBoneDataBegin = "--BoneDataBegin--";
constexpr const char* kBoneInfoHeader = "--BoneInfoHeader--";
constexpr const char* kBoneMapHeader = "--BoneMapHeader--";
// Deeper than any real skeleton; keeps a hostile file from exhausting the stack.
constexpr std::size_t kMaxSkeletonDepth = 1024;
// The least a bone record takes: a count, a name, two spaces, the matrix and a line end.
constexpr std::size_t kMinBoneRecord = 1 + 1 + 2 + sizeof(Mat4x4) + 1;

struct FormatError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Word splits on this set and IsWord refuses names that contain it, so both must keep using one
// test. Bytes of 128 and above match none of these, which keeps UTF-8 names whole.
bool IsSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
}

// A cursor over the whole file that never reads past its end.
class Reader
{
public:
    // Keeps only a reference, so the string must outlive the reader.
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}

    std::size_t Left() const { return m_bytes.size() - m_at; }
    bool AtEnd() const { return m_at >= m_bytes.size(); }

    std::string Line()
    {
        if (AtEnd())
            throw FormatError("file ends early");
        const std::size_t end = m_bytes.find('\n', m_at);
        std::string line = m_bytes.substr(m_at, end == std::string::npos ? std::string::npos : end - m_at);
        // The line end is consumed but not returned, and a last line without one runs to the end
        // of the file. A '\r' before it stays in the text.
        m_at = end == std::string::npos ? m_bytes.size() : end + 1;
        return line;
    }

    // Skips whitespace, then reads up to the next.
    std::string Word()
    {
        while (!AtEnd() && IsSpace(m_bytes[m_at]))
            ++m_at;
        const std::size_t start = m_at;
        while (!AtEnd() && !IsSpace(m_bytes[m_at]))
            ++m_at;
        if (start == m_at)
            throw FormatError("file ends early");
        // The cursor stops on the whitespace after the word without consuming it. Callers about to
        // read raw bytes must Skip(1) first, or the records would start one byte early.
        return m_bytes.substr(start, m_at - start);
    }

    // The whole word has to be decimal digits that fit 64 bits: "12" gives 12, while "12a", "-1"
    // and "+5" are refused.
    std::uint64_t Count(const char* what)
    {
        const std::string word = Word();
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size())
            throw FormatError(std::string("bad ") + what + " \"" + word + "\"");
        return value;
    }

    // A count of records of `size` bytes that the rest of the file can hold.
    std::size_t RecordCount(const char* what, std::size_t size)
    {
        const std::uint64_t count = Count(what);
        // Dividing avoids the overflow that count * size could have. With 100 bytes left and
        // 64-byte records, 100 / 64 is 1, so a count of 2 is refused before a caller resizes or
        // reserves for it.
        if (count > Left() / size)
            throw FormatError(std::string(what) + " beyond the end of the file");
        return static_cast<std::size_t>(count);
    }

    // Passes separators by number, without looking at them. Skipping all whitespace would not do
    // before a raw record, whose first byte may itself have the value of a space.
    void Skip(std::size_t n)
    {
        if (n > Left())
            throw FormatError("file ends early");
        m_at += n;
    }

    // Copies bytes straight into the object, so the target must be trivially copyable and laid out
    // as it was when written.
    void Raw(void* target, std::size_t n)
    {
        if (n > Left())
            throw FormatError("file ends early");
        // An empty record list may have no storage at all.
        if (n == 0)
            return;
        std::memcpy(target, m_bytes.data() + m_at, n);
        m_at += n;
    }

    template <typename T>
    void Records(std::vector<T>& out, std::size_t count)
    {
        out.resize(count);
        Raw(out.data(), count * sizeof(T));
    }

    // Lines up to and including the one that holds the marker; false at the end of file.
    bool FindMarker(const char* marker)
    {
        // The scan starts at the cursor and takes the bytes as lines. Raw blocks before a marker
        // must already have been read by their counts, or their contents would be searched as
        // text.
        while (!AtEnd())
            if (Line().find(marker) != std::string::npos)
                return true;
        return false;
    }

    void RequireMarker(const char* marker)
    {
        if (!FindMarker(marker))
            throw FormatError(std::string("no ") + marker);
    }

    // The rest of the current line.
    void EndLine()
    {
        // Unlike Line, this accepts a cursor already at the end, so a file may stop right after
        // its last bone-map entry.
        const std::size_t end = m_bytes.find('\n', m_at);
        m_at = end == std::string::npos ? m_bytes.size() : end + 1;
    }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

// atof of the classic locale: the leading number, 0 when there is none.
double ParseDouble(const std::string& text)
{
    // from_chars takes neither leading whitespace nor a plus sign, so both are passed over first.
    // Text after the number is ignored: "30\r" gives 30.
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && IsSpace(*begin))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    double value = 0.0;
    return std::from_chars(begin, end, value).ec == std::errc() ? value : 0.0;
}

// The stream's default formatting (6 significant digits), in the classic locale.
std::string FormatDouble(double value)
{
    char text[64];
    // Six digits round the value: 1234567 is written as 1.23457e+06 and reads back as 1234570.
    const auto [end, error] = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

// Writes the bytes as they lie in memory, which makes the layout of Mat4x4, Vertex, the keys and
// the bone structures part of the file format. A field added or moved there changes how existing
// files are read.
void AppendRaw(std::string& out, const void* data, std::size_t n)
{
    out.append(static_cast<const char*>(data), n);
}

template <typename T>
void AppendRecords(std::string& out, const std::vector<T>& records)
{
    AppendRaw(out, records.data(), records.size() * sizeof(T));
}

void AppendNumber(std::string& out, std::uint64_t value)
{
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof(text), value).ptr);
}

// A count, a space, the records (vector keys with zero padding), a space.
template <typename Key>
void AppendKeys(std::string& out, const std::vector<Key>& keys)
{
    AppendNumber(out, keys.size());
    out += ' ';
    for (Key key : keys)
    {
        // The loop variable is a copy, so its padding can be zeroed while the model stays const,
        // and no leftover bytes in it reach the file.
        if constexpr (std::is_same_v<Key, VectorKey>)
            key.padding = 0;
        AppendRaw(out, &key, sizeof(key));
    }
    out += ' ';
}

// Names read back as whitespace-delimited words must be one non-empty word.
bool IsWord(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (IsSpace(c))
            return false;
    return true;
}

// Names read back as whole lines must hold no line end.
bool IsLine(const std::string& name)
{
    return name.find('\n') == std::string::npos && name.find('\r') == std::string::npos;
}

void RefuseUnless(bool ok, const std::string& why)
{
    if (!ok)
        throw FormatError(why);
}

// The root has depth 0, so 1024 levels pass and the next is refused, the same limit ReadNotFBX
// puts on its stack. Running this first also bounds the recursion of AppendBones.
void CheckBoneNames(const Bone& bone, std::size_t depth)
{
    RefuseUnless(IsWord(bone.name), "the bone name \"" + bone.name + "\" is not one word");
    RefuseUnless(depth < kMaxSkeletonDepth, "the skeleton is too deep");
    for (const Bone& child : bone.children)
        CheckBoneNames(child, depth + 1);
}

// Goes in pre-order, each bone led by its number of children, which is all the reader needs to
// rebuild the tree. A root with children A and B, where A has a child C, is written as root 2, A
// 1, C 0, B 0.
void AppendBones(std::string& out, const Bone& bone)
{
    AppendNumber(out, bone.children.size());
    out += ' ';
    out += bone.name;
    out += ' ';
    AppendRaw(out, &bone.local, sizeof(Mat4x4));
    out += '\n';
    for (const Bone& child : bone.children)
        AppendBones(out, child);
}

// The counts come ahead of the blocks they describe, because ReadNotFBX takes them in this order
// before it looks for the first block. Each label must stay a single word, since the reader drops
// it with one Word call.
void AppendMesh(std::string& out, const Mesh& mesh)
{
    out += kMeshBegin;
    out += '\n';
    out += mesh.GetName() + '\n';
    out += mesh.GetMaterialName() + '\n';
    AppendRaw(out, &mesh.GetTransform(), sizeof(Mat4x4));
    out += "\nVertices: ";
    AppendNumber(out, mesh.GetVertices().size());
    out += "\nIndices: ";
    AppendNumber(out, mesh.GetIndices().size());
    out += "\nVertexBoneData: ";
    AppendNumber(out, mesh.GetBoneData().size());
    out += "\nBoneInfo: ";
    AppendNumber(out, mesh.GetBoneInfos().size());
    out += "\n\nBoneMap: ";
    AppendNumber(out, mesh.GetBoneMap().size());
    out += "\n\n";
    out += kVertexBegin;
    out += '\n';
    AppendRecords(out, mesh.GetVertices());
    out += "\n\n";
    out += kIndexBegin;
    out += '\n';
    const std::vector<unsigned>& indices = mesh.GetIndices();
    // Three indices go on a line, so six make two lines. The breaks are layout only: the reader
    // passes over any whitespace between numbers.
    for (std::size_t i = 0; i < indices.size(); ++i)
    {
        AppendNumber(out, indices[i]);
        out += ' ';
        if (i % 3 == 2)
            out += '\n';
    }
    out += '\n';
    out += kBoneDataBegin;
    out += '\n';
    AppendRecords(out, mesh.GetBoneData());
    out += '\n';
    out += kBoneInfoHeader;
    out += '\n';
    AppendRecords(out, mesh.GetBoneInfos());
    out += '\n';
    out += kBoneMapHeader;
    out += '\n';
    for (const auto& [name, index] : mesh.GetBoneMap())
    {
        out += name;
        out += ' ';
        AppendNumber(out, index);
        out += '\n';
    }
    out += '\n';
}
}

// Builds the whole file in memory and opens the output only after the checks have passed, so a
// refusal leaves an earlier file of that name as it was.
void Model::ExportAsNotFBX(const std::string& folder) const
{
    const std::string name = GetName();
    const std::size_t dot = name.find_last_of('.');
    // The folder is joined without a separator and must bring its own: "Models/" and "Car.fbx"
    // give "Models/Car.notfbx". Only the last dot counts, and a name without one is kept whole.
    const std::string path = folder + (dot == std::string::npos ? name : name.substr(0, dot)) + ".notfbx";
    std::string out;
    try
    {
        RefuseUnless(IsLine(name), "the model name holds a line end");
        RefuseUnless(IsLine(m_animation.name), "the animation name holds a line end");
        for (const auto& [node, channel] : m_channels)
            RefuseUnless(IsWord(node), "the channel name \"" + node + "\" is not one word");
        // The root bone is written for every model, so even one without a skeleton needs a
        // one-word root name to be exported.
        CheckBoneNames(m_skeleton, 0);

        out += name + '\n';
        out += m_hasAnimations ? "1\n" : "0\n";
        out += m_animation.name + '\n';
        out += FormatDouble(m_animation.duration) + '\n';
        out += FormatDouble(m_animation.ticksPerSecond) + '\n';
        AppendRaw(out, &m_globalInverse, sizeof(Mat4x4));
        out += '\n';
        AppendNumber(out, m_channels.size());
        out += ' ';
        for (const auto& [node, channel] : m_channels)
        {
            out += node;
            out += ' ';
            AppendKeys(out, channel.positions);
            AppendKeys(out, channel.scalings);
            AppendKeys(out, channel.rotations);
        }
        if (!m_channels.empty())
            out += '\n';
        AppendBones(out, m_skeleton);
        out += '\n';

        // No mesh count is written. The reader goes on until no further mesh marker turns up, so a
        // mesh left out here still leaves the file readable.
        for (const std::string& meshName : m_meshNames)
        {
            const Mesh* mesh = m_resourceManager ? m_resourceManager->GetResource<Mesh>(meshName) : nullptr;
            if (mesh == nullptr)
            {
                std::cout << "Model Error : " << meshName << " is not loaded; left out of " << path << std::endl;
                continue;
            }
            RefuseUnless(IsLine(mesh->GetName()) && IsLine(mesh->GetMaterialName()),
                         "the mesh or material name of " + meshName + " holds a line end");
            for (const auto& [bone, index] : mesh->GetBoneMap())
                RefuseUnless(IsWord(bone), "the bone-map name \"" + bone + "\" is not one word");
            AppendMesh(out, *mesh);
        }
    }
    catch (const FormatError& e)
    {
        std::cout << "Model Error : " << path << " not written: " << e.what() << std::endl;
        return;
    }

    // Binary mode keeps the platform from turning '\n' bytes into "\r\n", which would shift the
    // raw blocks.
    std::ofstream file(PlatformPath::ToNativePath(path), std::ios::binary | std::ios::trunc);
    if (!file.is_open())
    {
        std::cout << "Unable to Open Export File:" << folder << name << "\\" << ".notfbx" << std::endl;
        return;
    }
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
}

void Model::LoadNotFBX(const std::string& path)
{
    ReadNotFBX(path);
}

// Reads the header, channels and skeleton straight into the members but gathers the meshes in a
// local list. A fault in the contents clears the members and drops that list, so HandOn sees the
// meshes of a complete file or is not called.
bool Model::ReadNotFBX(const std::string& path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
    {
        std::printf("Unable To Open File %s\n", path.c_str());
        std::fflush(stdout);
        return false;
    }
    Pending pending;
    try
    {
        Reader in(bytes);
        // Passed on to the meshes only; the model does not take its own name from the file.
        const std::string modelName = in.Line();
        m_hasAnimations = in.Line() == "1";
        m_animation.name = in.Line();
        m_animation.duration = ParseDouble(in.Line());
        m_animation.ticksPerSecond = ParseDouble(in.Line());
        in.Raw(&m_globalInverse, sizeof(Mat4x4));

        // The 4 is a loose lower bound: a one-letter name, a space and three empty key lists of
        // three bytes each already make 11.
        const std::size_t channels = in.RecordCount("channel count", 4);
        in.Skip(1);
        for (std::size_t c = 0; c < channels; ++c)
        {
            AnimationChannel channel;
            channel.name = in.Word();
            in.Skip(1);
            // Each kind of key: its count, a space, the records, a space.
            const auto keys = [&in](auto& records, const char* what) {
                const std::size_t count = in.RecordCount(what, sizeof(records[0]));
                in.Skip(1);
                in.Records(records, count);
                in.Skip(1);
            };
            keys(channel.positions, "position key count");
            keys(channel.scalings, "scaling key count");
            keys(channel.rotations, "rotation key count");
            for (VectorKey& key : channel.positions)
                key.padding = 0;
            for (VectorKey& key : channel.scalings)
                key.padding = 0;
            const std::string node = channel.name;
            // A name that occurs twice in the file keeps the later channel.
            m_channels[node] = std::move(channel);
        }

        // Pre-order with an explicit stack of (bone, children still to read).
        std::vector<std::pair<Bone*, std::size_t>> open;
        auto readBone = [&in](Bone& bone) {
            const std::size_t children = in.RecordCount("child count", kMinBoneRecord);
            bone.name = in.Word();
            in.Skip(1);
            in.Raw(&bone.local, sizeof(Mat4x4));
            // The stack below holds pointers to bones inside these vectors. Reserving the exact
            // number of children keeps emplace_back from moving them, which would leave those
            // pointers dangling.
            bone.children.reserve(children);
            return children;
        };
        m_skeleton = Bone();
        open.emplace_back(&m_skeleton, readBone(m_skeleton));
        while (!open.empty())
        {
            // Both names refer into the top of the stack, so they are used up before the
            // emplace_back on the stack can move it. For root 2, A 1, C 0, B 0 the stack grows to
            // root, A, C, falls back to root and then takes B.
            auto& [parent, left] = open.back();
            if (left == 0)
            {
                open.pop_back();
                continue;
            }
            --left;
            // The stack size equals the depth of the bone about to be read, which matches the
            // limit in CheckBoneNames.
            if (open.size() >= kMaxSkeletonDepth)
                throw FormatError("the skeleton is too deep");
            Bone& child = parent->children.emplace_back();
            const std::size_t children = readBone(child);
            open.emplace_back(&child, children);
        }

        while (in.FindMarker(kMeshBegin))
        {
            const std::string meshName = in.Line();
            const std::string materialName = in.Line();
            Mat4x4 transform;
            in.Raw(&transform, sizeof(Mat4x4));
            in.Word();
            const std::size_t vertexCount = in.RecordCount("vertex count", sizeof(Vertex));
            in.Word();
            // Each index takes at least a digit and a space.
            const std::size_t indexCount = in.RecordCount("index count", 2);
            in.Word();
            const std::size_t boneDataCount = in.RecordCount("bone data count", sizeof(VertexBoneData));
            in.Word();
            const std::size_t boneInfoCount = in.RecordCount("bone info count", sizeof(BoneInfo));
            in.Word();
            // A name, a space, a digit and a line end.
            const std::size_t boneMapCount = in.RecordCount("bone map count", 4);
            // Bone data goes by vertex: with 24 vertices, 0 or 24 records pass and 12 are refused.
            if (boneDataCount != 0 && boneDataCount != vertexCount)
                throw FormatError("bone data for " + std::to_string(boneDataCount) + " of " +
                                  std::to_string(vertexCount) + " vertices");

            std::vector<Vertex> vertices;
            in.RequireMarker(kVertexBegin);
            in.Records(vertices, vertexCount);

            std::vector<unsigned> indices;
            indices.reserve(indexCount);
            in.RequireMarker(kIndexBegin);
            for (std::size_t i = 0; i < indexCount; ++i)
            {
                const std::uint64_t index = in.Count("index");
                // With 24 vertices, 0 to 23 pass. The triangle records and the mesh are built from
                // these indices and this vertex list, so none may point past its end.
                if (index >= vertexCount)
                    throw FormatError("index " + std::to_string(index) + " of " + std::to_string(vertexCount) +
                                      " vertices");
                indices.push_back(static_cast<unsigned>(index));
            }

            std::vector<VertexBoneData> boneData;
            in.RequireMarker(kBoneDataBegin);
            in.Records(boneData, boneDataCount);
            std::vector<BoneInfo> boneInfos;
            in.RequireMarker(kBoneInfoHeader);
            in.Records(boneInfos, boneInfoCount);
            std::map<std::string, unsigned> boneMap;
            in.RequireMarker(kBoneMapHeader);
            for (std::size_t i = 0; i < boneMapCount; ++i)
            {
                const std::string bone = in.Word();
                const std::uint64_t index = in.Count("bone index");
                // A file without bone infos can therefore have no bone-map entries. A name that is
                // repeated keeps its last index.
                if (index >= boneInfoCount)
                    throw FormatError("bone index " + std::to_string(index) + " of " +
                                      std::to_string(boneInfoCount) + " bone infos");
                boneMap[bone] = static_cast<unsigned>(index);
            }

            std::vector<PhysicalTriangleMesh> records;
            // The triangle records and the bounds are worked out here because the Mesh constructor
            // call below moves the vertex and index lists away.
            if (Mesh::KeepsCollision(meshName))
                records = Mesh::MakeTriangleRecords(vertices, indices);
            const AABB bounds = Mesh::BoundsOf(vertices);
            m_meshNames.push_back(meshName);
            Mesh mesh(*this, meshName, std::move(vertices), std::move(indices), std::move(boneData),
                      std::move(boneInfos), std::move(records), std::move(boneMap), transform, bounds);
            mesh.SetMaterialName(materialName);
            mesh.SetModelName(modelName);
            pending.push_back(std::move(mesh));
            in.EndLine();
        }
    }
    catch (const std::exception& e)
    {
        // The members may already hold part of the file, hence the Clear. Containers can throw
        // while they grow too, and such a failure ends here just as a FormatError does.
        std::cout << "Model Error : " << path << " : " << e.what() << std::endl;
        Clear();
        return false;
    }
    // Stands outside the try block, so only a file read to its end gets this far.
    HandOn(pending);
    return true;
}
}

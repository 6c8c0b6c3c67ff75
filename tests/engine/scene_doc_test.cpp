// The scene document: made from the text, written as a bake and read back, the same to the
// place of every key and value; a bake that does not hold together, or was made from other text,
// is never read.

#include "engine/checksum.h"
#include "engine/registry.h"
#include "engine/runtime.h"
#include "engine/scene_doc.h"
#include "engine/scene_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace village {
namespace {

namespace fs = std::filesystem;

// Documents are turned into one line of text so that two of them can be compared whole. The text
// holds the kind, place and value of each node, found by walking tables and arrays recursively.
// The tests bake a document into bytes, read it back and compare the dumps, then damage the bytes
// in several ways and expect each to be refused. The last part runs the scene loader on a
// temporary folder to see whether it took the bake or the text.
std::string dump(const DocNode& n) {
    std::ostringstream s;
    s << static_cast<int>(n.kind()) << '@' << n.source().begin.line << ':'
      << n.source().begin.column;
    switch (n.kind()) {
    case DocNode::Kind::Table:
        s << '{';
        for (const DocEntry& e : n.entries())
            s << e.key << '@' << e.keySource.begin.line << ':' << e.keySource.begin.column << '='
              << dump(*e.node) << ',';
        s << '}';
        break;
    case DocNode::Kind::Array:
        s << '[';
        for (const DocNode& v : n) s << dump(v) << ',';
        s << ']';
        break;
    case DocNode::Kind::Text:
        s << '"' << n.text() << '"';
        break;
    case DocNode::Kind::Float:
        // The bits are written instead of the number, because a stream rounds to six digits by
        // default and would hide a small difference.
        s << std::bit_cast<std::uint64_t>(n.number());
        break;
    default:
        // The remaining kinds are told apart by the kind number at the front of the dump.
        s << n.integer();
    }
    return s.str();
}

constexpr const char* kText = R"(top = "x"
[[object]]
name = "a"
position = [1, -2.5, 3e2]
look = { color = "#ff0000", on = true, when = 1979-05-27 }
[[object]]
name = "b"
empty = []
)";

// The bake carries the key of the same text it was made from, so it is a valid one to start
// damaging.
std::vector<unsigned char> bakeOf(std::string_view text) {
    return SceneDoc(toml::parse(text)).baked(sceneDocKey(text));
}

TEST(SceneDoc, ABakeReadsBackAsTheDocumentOfItsText) {
    std::ifstream in(fs::path(VILLAGE_ASSETS) / "scene0.toml", std::ios::binary);
    std::ostringstream game;
    game << in.rdbuf();
    // The small text reaches the unusual values, and the game's own scene adds a real document.
    for (const std::string& text : {std::string(kText), game.str()}) {
        const SceneDoc fromText(toml::parse(text));
        const std::vector<unsigned char> bake = fromText.baked(sceneDocKey(text));
        const auto fromBake = SceneDoc::fromBake(bake, sceneDocKey(text));
        ASSERT_NE(fromBake, nullptr);
        EXPECT_EQ(dump(fromBake->root()), dump(fromText.root()));
    }
    const SceneDoc doc(toml::parse(kText));
    const DocNode* object = doc.root().get("object");
    // Checked before the lookups below, which follow the pointers without testing them.
    ASSERT_TRUE(object && object->isArrayOfTables());
    EXPECT_EQ(object->at(0)->get("position")->at(1)->number(), -2.5);
    EXPECT_EQ(object->at(0)->get("position")->source().begin.line, 4u);
    // A date has no kind of its own in the document.
    EXPECT_EQ(object->at(0)->get("look")->get("when")->kind(), DocNode::Kind::Other);
    // An empty array has no element that is a table, so it does not count as an array of tables.
    EXPECT_FALSE(object->at(1)->get("empty")->isArrayOfTables());
    // An index past the end gives null.
    EXPECT_EQ(object->at(2), nullptr);
}

TEST(SceneDoc, ABakeThatDoesNotHoldIsPassedOver) {
    const std::uint64_t key = sceneDocKey(kText);
    const std::vector<unsigned char> good = bakeOf(kText);
    ASSERT_NE(SceneDoc::fromBake(good, key), nullptr);
    // The body changed and its checksum made to match: only the structure checks stand.
    auto resealed = [&good](std::size_t at, std::uint32_t v, int width) {
        std::vector<unsigned char> b = good;
        // The value goes in with its lowest byte first. For example, (body, 2, 4) writes 2, 0, 0,
        // 0 from byte 32 on. A width of 0 changes nothing.
        for (int i = 0; i < width; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
        // The checksum covers everything after the 32 header bytes and is kept in the header's
        // last eight, 24 to 31.
        const std::uint64_t sum = checksum64(b.data() + 32, b.size() - 32);
        for (int i = 0; i < 8; ++i) b[24 + i] = static_cast<unsigned char>(sum >> (8 * i));
        return b;
    };
    // The body opens with 16 bytes of its own, so the root node starts at byte 48.
    const std::size_t body = 32, root = body + 16;
    // The count is the lower half of the body's first eight bytes.
    const std::size_t nodes = loadU64(good.data() + body) & 0xffffffffu;
    // Nodes take 17 bytes each and the table entries follow them. Ten nodes, for instance, would
    // put the first entry at 48 + 170 = 218. These offsets have to change along with the bake's
    // format.
    const std::size_t firstEntry = root + nodes * 17;
    std::vector<unsigned char> flipped = good, cut = good, magic = good;
    // These three copies are not resealed, so the checksum stored in them stays as it was.
    flipped[good.size() / 2] ^= 0x10;
    cut.pop_back();
    magic[0] = 'X';
    // Each row needs just one thing wrong. The offsets within a node are its kind at 0 and its
    // entry count at 9, and an entry holds its child's index at 16. Index 0 is the root, so the
    // last row makes a cycle that a recursive walk would never leave.
    const struct {
        const char* what;
        std::vector<unsigned char> bake;
        std::uint64_t key;
    } cases[] = {
        {"made from other text", good, sceneDocKey("top = \"y\"\n")},
        {"a flipped bit", flipped, key},
        {"cut short", cut, key},
        {"another format", magic, key},
        {"empty", {}, key},
        {"a node count that does not fit", resealed(body, 2, 4), key},
        {"the root a text", resealed(root, 2, 1), key},
        {"a kind that does not exist", resealed(root + 17, 9, 1), key},
        {"entries past the end", resealed(root + 9, 1000, 4), key},
        {"the root its own child", resealed(firstEntry + 16, 0, 4), key},
    };
    // Resealed unchanged, it still reads: the damage below is all there is.
    ASSERT_NE(SceneDoc::fromBake(resealed(root + 9, 0, 0), key), nullptr);
    // A failure here does not stop the loop, so the remaining rows are still tried and each
    // failure names its damage.
    for (const auto& c : cases) EXPECT_EQ(SceneDoc::fromBake(c.bake, c.key), nullptr) << c.what;
}

// A stand-in bake with the key of the text but other objects: the loader takes what the bake
// says, so it shows whether the bake or the text was read.
class SceneBakeLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("village-doc-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "baked");
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const fs::path& p, std::string_view bytes) {
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::ssize(bytes));
    }
    // Takes the key from one text and the contents from another. With equal texts it would be an
    // ordinary bake.
    void bake(std::string_view keyText, std::string_view bodyText) {
        const auto b = SceneDoc(toml::parse(bodyText)).baked(sceneDocKey(keyText));
        std::ofstream(dir_ / "baked" / "scene0.scenedoc", std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::ssize(b));
    }
    std::vector<std::string> load(Scene& scene) {
        // The first folder in the list does not exist, so the loader has to go on to the second to
        // find the bake.
        return loadSceneFile(dir_ / "scene0.toml", scene, scripts_,
                             {dir_ / "nope", dir_ / "baked"});
    }
    fs::path dir_;
    ScriptRegistry scripts_;
};

TEST_F(SceneBakeLoad, AMatchingBakeIsReadAndAStaleOneIsNot) {
    const std::string text = "[[object]]\nname = \"fromText\"\n";
    write(dir_ / "scene0.toml", text);
    auto store = makeMemoryStore();
    Trace trace;
    {
        bake(text, "[[object]]\nname = \"fromBake\"\n");
        Runtime rt(scripts_, *store, trace, {});
        Scene scene(rt, 0);
        EXPECT_TRUE(load(scene).empty());
        // The scene file itself names its object fromText, so finding this one proves that the
        // bake was used.
        EXPECT_NE(scene.find("fromBake"), nullptr);
    }
    {
        // The text changed since the bake: its own problem is told, with its line.
        write(dir_ / "scene0.toml", text + "bogus = 1\n");
        // The bake from the block above is still in place, but its key belongs to the shorter
        // text. A new runtime and scene keep the first load's objects out of this one.
        Runtime rt(scripts_, *store, trace, {});
        Scene scene(rt, 0);
        const auto problems = load(scene);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("scene0.toml:3: unknown key \"bogus\""), std::string::npos)
            << problems[0];
    }
}

} // namespace
} // namespace village

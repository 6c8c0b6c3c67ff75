#pragma once
// A scene file as the loader reads it: tables, arrays, texts, numbers and flags, each with its
// place in the file, in a few flat arrays (not a node of its own for every key and value).
//
// It is made from the TOML text (toml++), or read back from the scene's bake, which the build
// writes beside the navigation meshes so that a start does not parse the text. A bake is a file
// NAME.scenedoc (NAME being the scene file's name without ".toml"):
//
//   "VILLDOC1"          8 bytes
//   key                 u64, sceneDocKey() of the text it was made from
//   size                u64, the bytes that follow
//   checksum            u64, of those bytes
//   counts              u32 nodes, entries, items, text bytes
//   nodes               u8 kind, u32 line, u32 column, then u32 first + u32 count (table,
//                       array, text) or the value's 8 bytes (integer, float bits, boolean)
//   entries             u32 key offset, u32 key length, u32 line, u32 column, u32 node
//   items               u32 node
//   texts               the keys' and texts' bytes
//
// integers little-endian, node 0 the root table, every child after its parent. A bake is used
// only when its key is that of the text read now and everything in it holds together; any other
// is passed over and the text parsed, so a changed scene is never read from a stale bake.

#include <toml++/toml.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace village {

struct DocPosition {
    std::uint32_t line = 0; // 1-based, as toml++ counts
    std::uint32_t column = 0;
};
struct DocRegion {
    DocPosition begin;
};

class DocNode;

struct DocEntry {
    std::string_view key;
    DocRegion keySource;
    const DocNode* node = nullptr;
};

class DocNode {
public:
    // Other: a date or a time, which no scene value is.
    enum class Kind : std::uint8_t { Table, Array, Text, Integer, Float, Boolean, Other };

    Kind kind() const { return kind_; }
    const DocRegion& source() const { return source_; }
    bool isTable() const { return kind_ == Kind::Table; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isText() const { return kind_ == Kind::Text; }
    bool isInteger() const { return kind_ == Kind::Integer; }
    bool isFloat() const { return kind_ == Kind::Float; }
    bool isBoolean() const { return kind_ == Kind::Boolean; }
    const DocNode* asTable() const { return isTable() ? this : nullptr; }
    const DocNode* asArray() const { return isArray() ? this : nullptr; }

    // A table's keys in the order toml++ keeps them; get() is nullptr for a key it lacks, and
    // on anything but a table.
    std::span<const DocEntry> entries() const { return entries_; }
    const DocNode* get(std::string_view key) const;

    // An array's values; at() is nullptr past its end.
    std::span<const DocNode* const> items() const { return items_; }
    std::size_t size() const { return items_.size(); }
    const DocNode* at(std::size_t i) const { return i < items_.size() ? items_[i] : nullptr; }
    bool isArrayOfTables() const; // a non-empty array of tables only
    // `for (const DocNode& v : array)`
    struct Iterator {
        const DocNode* const* at;
        const DocNode& operator*() const { return **at; }
        Iterator& operator++() {
            ++at;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return at != o.at; }
    };
    Iterator begin() const { return {items_.data()}; }
    Iterator end() const { return {items_.data() + items_.size()}; }

    std::string_view text() const { return text_; }
    std::int64_t integer() const { return integer_; }
    double number() const { return number_; }
    bool boolean() const { return integer_ != 0; }

private:
    friend class SceneDoc;
    Kind kind_ = Kind::Table;
    DocRegion source_;
    std::span<const DocEntry> entries_;
    std::span<const DocNode* const> items_;
    std::string_view text_;
    std::int64_t integer_ = 0;
    double number_ = 0;
};

class SceneDoc {
public:
    // Everything in it stays where it is for the document's life: it is neither copied nor moved.
    explicit SceneDoc(const toml::table& root);
    SceneDoc(const SceneDoc&) = delete;
    SceneDoc& operator=(const SceneDoc&) = delete;

    const DocNode& root() const { return nodes_.front(); }

    // The bake's bytes for this document, made from a text of this key.
    std::vector<unsigned char> baked(std::uint64_t key) const;
    // The document of a bake when it is whole and was made from a text of this key.
    static std::unique_ptr<SceneDoc> fromBake(std::span<const unsigned char> file,
                                              std::uint64_t key);

private:
    struct Sizes {
        std::size_t nodes = 0, entries = 0, items = 0, textBytes = 0;
    };
    SceneDoc() = default;
    void reserve(const Sizes& s);
    const DocNode* add(const toml::node& n);
    std::string_view keep(std::string_view s);

    std::vector<DocNode> nodes_;
    std::vector<DocEntry> entries_;
    std::vector<const DocNode*> items_;
    std::string texts_;
};

// The key of a scene file's text: a bake made from other text has another.
std::uint64_t sceneDocKey(std::string_view text);

} // namespace village

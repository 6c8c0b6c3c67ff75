/*
 * Copies a parsed TOML tree into flat stores of nodes, table entries, array items and text bytes,
 * tied together by pointers, spans and string views, and turns that form into bytes and back. The
 * constructor measures the tree, reserves the stores, then lets add fill them recursively. baked
 * writes the pointers as indexes and offsets behind a header with a key and a checksum; fromBake
 * checks header, sizes and references while it turns them back into pointers, and gives null on a
 * mismatch. sceneDocKey derives such a key from a scene's text. Since the stores point into each
 * other, they must not reallocate once filling has begun.
 */
#include "engine/scene_doc.h"

#include "engine/checksum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace village {

namespace {

constexpr std::array<unsigned char, 8> kMagic{'V', 'I', 'L', 'L', 'D', 'O', 'C', '1'};
// The magic, then three 64-bit numbers: key, body size and body checksum, 32 bytes in all.
constexpr std::size_t kHeaderSize = kMagic.size() + 3 * 8;
constexpr std::size_t kCountsSize = 4 * 4;
// Kind, line, column, then eight bytes that hold either a first index and a count or one 64-bit
// value.
constexpr std::size_t kNodeSize = 1 + 4 + 4 + 8;
// Key offset, key length, key line, key column and the index of the value's node.
constexpr std::size_t kEntrySize = 5 * 4;
// Larger than any scene's document; a count beyond it is damage.
constexpr std::uint32_t kMaxCount = 1u << 24;

// Low byte first whatever the machine: 0x01020304 is written as 04 03 02 01.
void putU32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
std::uint32_t loadU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

DocNode::Kind kindOf(const toml::node& n) {
    switch (n.type()) {
    case toml::node_type::table:
        return DocNode::Kind::Table;
    case toml::node_type::array:
        return DocNode::Kind::Array;
    case toml::node_type::string:
        return DocNode::Kind::Text;
    case toml::node_type::integer:
        return DocNode::Kind::Integer;
    case toml::node_type::floating_point:
        return DocNode::Kind::Float;
    case toml::node_type::boolean:
        return DocNode::Kind::Boolean;
    // Dates and times end here. Their position is kept but add copies no value for them.
    default:
        return DocNode::Kind::Other;
    }
}

DocRegion regionOf(const toml::source_region& r) {
    return {{r.begin.line, r.begin.column}};
}

} // namespace

// A linear search in stored order. A missing key gives null, and so does a node that is no table,
// as its entries are empty.
const DocNode* DocNode::get(std::string_view key) const {
    for (const DocEntry& e : entries_)
        if (e.key == key) return e.node;
    return nullptr;
}

// The empty check is needed because all_of is true for an empty range; an empty array counts as no
// array of tables.
bool DocNode::isArrayOfTables() const {
    return isArray() && !items_.empty() &&
           std::all_of(items_.begin(), items_.end(), [](const DocNode* n) { return n->isTable(); });
}

void SceneDoc::reserve(const Sizes& s) {
    nodes_.reserve(s.nodes);
    entries_.reserve(s.entries);
    items_.reserve(s.items);
    texts_.reserve(s.textBytes);
}

// The returned view points into texts_, so the append must stay within the reserved capacity or
// the views handed out earlier would dangle.
std::string_view SceneDoc::keep(std::string_view s) {
    const std::size_t at = texts_.size();
    texts_.append(s);
    return std::string_view(texts_).substr(at, s.size());
}

SceneDoc::SceneDoc(const toml::table& root) {
    // Sized first, so that nothing moves while the spans into it are made.
    Sizes s;
    // Has to count exactly what add stores, key bytes and string bytes included. The lambda gets
    // itself as an argument because it cannot name itself to recurse.
    auto count = [&s](auto&& self, const toml::node& n) -> void {
        ++s.nodes;
        if (const toml::table* t = n.as_table()) {
            for (auto&& [k, v] : *t) {
                ++s.entries;
                s.textBytes += k.str().size();
                self(self, v);
            }
        } else if (const toml::array* a = n.as_array()) {
            for (const toml::node& v : *a) {
                ++s.items;
                self(self, v);
            }
        } else if (const auto* str = n.as_string()) {
            s.textBytes += str->get().size();
        }
    };
    count(count, root);
    reserve(s);
    add(root);
}

const DocNode* SceneDoc::add(const toml::node& n) {
    // This reference is used again after the recursive calls have added more nodes, which holds
    // only because nodes_ was reserved for the whole tree.
    DocNode& d = nodes_.emplace_back();
    d.kind_ = kindOf(n);
    d.source_ = regionOf(n.source());
    if (const toml::table* t = n.as_table()) {
        const std::size_t at = entries_.size();
        // The slots of one table are claimed before its children are added, so they stay side by
        // side for the span. For {a = {x = 1}, b = 2}, a and b take entries 0 and 1, and x takes
        // 2; the nodes come out as root 0, a 1, x 2, b 3.
        entries_.resize(at + t->size());
        std::size_t i = at;
        for (auto&& [k, v] : *t) {
            const DocNode* child = add(v);
            entries_[i++] = {keep(k.str()), regionOf(k.source()), child};
        }
        d.entries_ = std::span<const DocEntry>(entries_.data() + at, t->size());
    } else if (const toml::array* a = n.as_array()) {
        const std::size_t at = items_.size();
        items_.resize(at + a->size());
        std::size_t i = at;
        for (const toml::node& v : *a) {
            const DocNode* child = add(v);
            items_[i++] = child;
        }
        d.items_ = std::span<const DocNode* const>(items_.data() + at, a->size());
    } else if (const auto* text = n.as_string()) {
        d.text_ = keep(text->get());
    } else if (const auto* i = n.as_integer()) {
        d.integer_ = i->get();
    } else if (const auto* f = n.as_floating_point()) {
        d.number_ = f->get();
    } else if (const auto* b = n.as_boolean()) {
        d.integer_ = b->get() ? 1 : 0;
    }
    return &d;
}

// The body is the four counts, then nodes, entries, items and texts, the order in which fromBake
// finds them. Pointers become distances from the start of their store.
std::vector<unsigned char> SceneDoc::baked(std::uint64_t key) const {
    std::vector<unsigned char> body;
    auto u32 = [&body](std::size_t v) { putU32(body, static_cast<std::uint32_t>(v)); };
    u32(nodes_.size());
    u32(entries_.size());
    u32(items_.size());
    u32(texts_.size());
    auto textAt = [this](std::string_view s) { return s.data() - texts_.data(); };
    for (const DocNode& n : nodes_) {
        // The enumerator's number goes into the format, so reordering DocNode::Kind changes the
        // layout.
        body.push_back(static_cast<unsigned char>(n.kind_));
        u32(n.source_.begin.line);
        u32(n.source_.begin.column);
        switch (n.kind_) {
        case DocNode::Kind::Table:
            // An empty range is written with offset 0, so no pointer of an empty span or view
            // enters a subtraction.
            u32(n.entries_.empty() ? 0 : n.entries_.data() - entries_.data());
            u32(n.entries_.size());
            break;
        case DocNode::Kind::Array:
            u32(n.items_.empty() ? 0 : n.items_.data() - items_.data());
            u32(n.items_.size());
            break;
        case DocNode::Kind::Text:
            u32(n.text_.empty() ? 0 : textAt(n.text_));
            u32(n.text_.size());
            break;
        case DocNode::Kind::Float:
            // The bits are kept as they are, so the number comes back exactly, NaN and negative
            // zero included.
            appendU64(body, std::bit_cast<std::uint64_t>(n.number_));
            break;
        default:
            appendU64(body, static_cast<std::uint64_t>(n.integer_));
        }
    }
    for (const DocEntry& e : entries_) {
        u32(e.key.empty() ? 0 : textAt(e.key));
        u32(e.key.size());
        u32(e.keySource.begin.line);
        u32(e.keySource.begin.column);
        u32(e.node - nodes_.data());
    }
    for (const DocNode* n : items_) u32(n - nodes_.data());
    body.insert(body.end(), texts_.begin(), texts_.end());

    // The header is made last because it needs the finished body's size and checksum.
    std::vector<unsigned char> out(kMagic.begin(), kMagic.end());
    appendU64(out, key);
    appendU64(out, body.size());
    appendU64(out, checksum64(body.data(), body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::unique_ptr<SceneDoc> SceneDoc::fromBake(std::span<const unsigned char> file,
                                             std::uint64_t key) {
    // The length is tested first, so the header and the four counts can be read below without
    // passing the end.
    if (file.size() < kHeaderSize + kCountsSize ||
        !std::equal(kMagic.begin(), kMagic.end(), file.begin()))
        return nullptr;
    const unsigned char* h = file.data() + kMagic.size();
    const unsigned char* p = file.data() + kHeaderSize;
    const std::size_t size = file.size() - kHeaderSize;
    if (loadU64(h) != key || loadU64(h + 8) != size || checksum64(p, size) != loadU64(h + 16))
        return nullptr;
    const std::uint32_t nodes = loadU32(p), entries = loadU32(p + 4), items = loadU32(p + 8),
                        textBytes = loadU32(p + 12);
    if (nodes == 0 || nodes > kMaxCount || entries > kMaxCount || items > kMaxCount ||
        textBytes > kMaxCount * 16u)
        return nullptr;
    // With the limits above this sum stays below 2^32. The example in add, with 4 nodes, 3
    // entries, no items and 3 bytes of keys, needs 16 + 68 + 60 + 0 + 3 = 147 bytes.
    const std::size_t need = kCountsSize + std::size_t{nodes} * kNodeSize +
                             std::size_t{entries} * kEntrySize + std::size_t{items} * 4 + textBytes;
    if (need != size) return nullptr;

    std::unique_ptr<SceneDoc> doc(new SceneDoc());
    doc->reserve({nodes, entries, items, textBytes});
    const unsigned char* at = p + kCountsSize;
    const unsigned char* entryAt = at + std::size_t{nodes} * kNodeSize;
    const unsigned char* itemAt = entryAt + std::size_t{entries} * kEntrySize;
    const unsigned char* textAt = itemAt + std::size_t{items} * 4;
    // The texts get their content and the vectors their final sizes before the loop makes views
    // and pointers into them.
    doc->texts_.assign(reinterpret_cast<const char*>(textAt), textBytes);
    doc->nodes_.resize(nodes);
    doc->entries_.resize(entries);
    doc->items_.resize(items);
    auto text = [&](std::uint32_t offset, std::uint32_t length) -> std::optional<std::string_view> {
        // Testing the offset first keeps the subtraction from wrapping; adding offset and length
        // could overflow 32 bits.
        if (offset > textBytes || length > textBytes - offset) return std::nullopt;
        return std::string_view(doc->texts_).substr(offset, length);
    };
    // A child comes after its parent, which rules out loops.
    auto child = [&](std::uint32_t index, std::size_t parent) -> const DocNode* {
        // The node pointed to may not be filled yet, as the loop reaches it later; its address is
        // already final. add numbers a parent before its children, so its documents pass.
        return index > parent && index < nodes ? &doc->nodes_[index] : nullptr;
    };
    for (std::size_t i = 0; i < nodes; ++i, at += kNodeSize) {
        DocNode& n = doc->nodes_[i];
        if (at[0] > static_cast<unsigned char>(DocNode::Kind::Other)) return nullptr;
        n.kind_ = static_cast<DocNode::Kind>(at[0]);
        n.source_ = {{loadU32(at + 1), loadU32(at + 5)}};
        // For number kinds these two reads are just the halves of the 64-bit value, which is
        // loaded whole in its own case.
        const std::uint32_t first = loadU32(at + 9), count = loadU32(at + 13);
        switch (n.kind_) {
        case DocNode::Kind::Table: {
            if (first > entries || count > entries - first) return nullptr;
            for (std::uint32_t e = first; e < first + count; ++e) {
                const unsigned char* r = entryAt + std::size_t{e} * kEntrySize;
                const auto name = text(loadU32(r), loadU32(r + 4));
                const DocNode* c = child(loadU32(r + 16), i);
                if (!name || !c) return nullptr;
                doc->entries_[e] = {*name, {{loadU32(r + 8), loadU32(r + 12)}}, c};
            }
            n.entries_ = std::span<const DocEntry>(doc->entries_.data() + first, count);
            break;
        }
        case DocNode::Kind::Array:
            if (first > items || count > items - first) return nullptr;
            for (std::uint32_t e = first; e < first + count; ++e) {
                const DocNode* c = child(loadU32(itemAt + std::size_t{e} * 4), i);
                if (!c) return nullptr;
                doc->items_[e] = c;
            }
            n.items_ = std::span<const DocNode* const>(doc->items_.data() + first, count);
            break;
        case DocNode::Kind::Text: {
            const auto t = text(first, count);
            if (!t) return nullptr;
            n.text_ = *t;
            break;
        }
        case DocNode::Kind::Float:
            n.number_ = std::bit_cast<double>(loadU64(at + 9));
            break;
        default:
            n.integer_ = static_cast<std::int64_t>(loadU64(at + 9));
        }
    }
    if (!doc->root().isTable()) return nullptr;
    return doc;
}

// The key changes with the text and with kMagic, so a change to the record layout needs a new
// kMagic.
std::uint64_t sceneDocKey(std::string_view text) {
    // The format's own version is part of the key: a bake of an older layout is never read.
    return checksum64(reinterpret_cast<const unsigned char*>(text.data()), text.size()) ^
           loadU64(kMagic.data());
}

} // namespace village

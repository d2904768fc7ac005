#pragma once

// Block definitions and the INSERTs that place them. The entities between
// BLOCK and ENDBLK are kept, unread, as the file is read; at its end every
// INSERT outside a block places its block's entities through one map
// (insertion point, scale factors, rotation, the block's base point, its
// extrusion direction, and the column and row copies), composed down nested
// INSERTs. A block that no INSERT places adds nothing, and neither does a
// paper space block (*Paper_Space...: the drawing sheets of layout tabs).

#include "dxf/layers.hpp"
#include "dxf/transform.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plv {

// One pair of a group: its code and a view of its trimmed value.
struct DxfPairView {
    std::int32_t code;
    std::string_view value;
};
using DxfGroupView = std::vector<DxfPairView>;

// What an entity's own groups say of where it stands: its layer (code 8;
// "0" when absent) and whether it is marked as paper space (code 67 not 0:
// the drawing sheet around the views, never a part).
struct EntityMarks {
    std::string_view layer = "0";
    bool paper = false;
};
EntityMarks entity_marks(const DxfGroupView& group);

// Deepest nesting of INSERTs followed; one deeper is passed over.
inline constexpr int kMaxInsertDepth = 32;

// What an expansion hands back to the reader.
struct BlockExpansion {
    // An entity of a placed block, with the map that places it.
    std::function<void(const DxfGroupView& group, const Transform2D& place)> entity;
    // One placed copy of a block (each column and row copy counts, copies
    // that fall on one place once).
    std::function<void()> copy;
    // A placed geometry entity or INSERT of a block that stands on a hidden
    // layer, left out.
    std::function<void()> hidden;
    // An INSERT that places nothing: its block is missing or external, its
    // extrusion is tilted, a scale factor is zero or not a number, or it is
    // nested too deep.
    std::function<void()> insert_passed_over;
};

class BlockTable {
public:
    // Entities kept of a block definition are tested against `layers` as
    // they are kept: the LAYER table stands before the blocks in a DXF file.
    explicit BlockTable(const HiddenLayers& layers);
    ~BlockTable();
    BlockTable(const BlockTable&) = delete;
    BlockTable& operator=(const BlockTable&) = delete;

    // Takes a complete group of the file: true when it belongs to the block
    // structure (BLOCK, ENDBLK, an entity inside a block, an INSERT outside
    // one) and is kept here; false when the reader reads it as a drawing
    // entity. The entities of the model space block are drawing entities.
    bool take(const DxfGroupView& group);

    // Places every INSERT taken outside a block, in file order. Throws
    // DxfSelfInsertingBlock (dxf_reader.hpp) "DXF block inserts itself
    // (NAME)".
    void expand(const BlockExpansion& out) const;

    // True while a block is being defined: the next entity group is kept
    // here, not read as a drawing entity.
    bool keeps_entities() const { return open_ != nullptr; }

    // Pairs kept so far (in block definitions and INSERTs), which the reader
    // counts against its limit as it counts points.
    std::size_t kept_pairs() const { return kept_pairs_; }

private:
    struct Block;
    struct Kept;
    const Block* find(std::string_view name) const;
    DxfGroupView keep(const DxfGroupView& group);
    Kept keep_entity(const DxfGroupView& group);
    void place(const DxfGroupView& insert, const Transform2D& parent, int depth,
               std::vector<const Block*>& open, const BlockExpansion& out) const;

    // Values are copied into chunks that never move, so views stay valid.
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t chunk_used_ = 0;
    std::size_t chunk_size_ = 0;
    std::size_t kept_pairs_ = 0;

    const HiddenLayers& layers_;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::unordered_map<std::string, const Block*> by_name_;  // upper-case names
    std::vector<DxfGroupView> inserts_;                       // outside any block
    Block* open_ = nullptr;                                   // being defined
    bool in_model_space_ = false;
};

}  // namespace plv

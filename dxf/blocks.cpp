#include "dxf/blocks.hpp"

#include "dxf/dxf_reader.hpp"
#include "dxf/passed_over.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace plv {

// An entity of a block definition. One on a hidden layer is kept as its
// type alone: it is only counted where it is placed.
struct BlockTable::Kept {
    DxfGroupView group;
    bool hidden = false;
};

struct BlockTable::Block {
    std::string name;
    double base_x = 0.0;
    double base_y = 0.0;
    bool external = false;  // an external reference: its entities are in another file
    bool paper = false;     // a layout's sheet: its entities are no parts and are not kept
    std::vector<Kept> entities;
};

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;

bool number(std::string_view text, double& out) {
    try {
        out = parse_double(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool integer(std::string_view text, std::int32_t& out) {
    try {
        out = parse_int(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Handles, owners, layers, colours, subclass markers and extended data: the
// reader never looks at them, so a kept block does not hold them.
bool worth_keeping(std::int32_t code) {
    if (code < 0 || code >= 300) return false;
    switch (code) {
        case 5:
        case 6:
        case 8:
        case 48:
        case 60:
        case 62:
        case 67:
        case 100:
        case 102: return false;
        default: return true;
    }
}

// An INSERT as it places its block; false when a value is not a number.
struct InsertValues {
    std::string name;
    double x = 0.0, y = 0.0;
    double sx = 1.0, sy = 1.0;
    double rotation = 0.0;
    std::int32_t columns = 1, rows = 1;
    double column_spacing = 0.0, row_spacing = 0.0;
    std::array<double, 3> extrusion{0.0, 0.0, 1.0};
};

bool read_insert(const DxfGroupView& g, InsertValues& v) {
    for (const DxfPairView& p : g) {
        bool ok = true;
        switch (p.code) {
            case 2: v.name = std::string(p.value); break;
            case 10: ok = number(p.value, v.x); break;
            case 20: ok = number(p.value, v.y); break;
            case 41: ok = number(p.value, v.sx); break;
            case 42: ok = number(p.value, v.sy); break;
            case 50: ok = number(p.value, v.rotation); break;
            case 70: ok = integer(p.value, v.columns); break;
            case 71: ok = integer(p.value, v.rows); break;
            case 44: ok = number(p.value, v.column_spacing); break;
            case 45: ok = number(p.value, v.row_spacing); break;
            case 210:
            case 220:
            case 230: ok = number(p.value, v.extrusion[static_cast<std::size_t>((p.code - 210) / 10)]); break;
            default: break;
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace

EntityMarks entity_marks(const DxfGroupView& group) {
    EntityMarks marks;
    for (const DxfPairView& p : group) {
        if (p.code == 8) {
            marks.layer = p.value;
        } else if (p.code == 67) {
            std::int32_t space = 0;
            marks.paper = integer(p.value, space) && space != 0;
        }
    }
    return marks;
}

BlockTable::BlockTable(const HiddenLayers& layers) : layers_(layers) {}
BlockTable::~BlockTable() = default;

DxfGroupView BlockTable::keep(const DxfGroupView& group) {
    DxfGroupView kept;
    kept.reserve(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
        const DxfPairView& p = group[i];
        if (i > 0 && !worth_keeping(p.code)) continue;
        const std::size_t n = p.value.size();
        if (chunks_.empty() || chunk_size_ - chunk_used_ < n) {
            chunk_size_ = std::max(kChunk, n);
            chunks_.push_back(std::make_unique<char[]>(chunk_size_));
            chunk_used_ = 0;
        }
        char* at = chunks_.back().get() + chunk_used_;
        if (n > 0) std::memcpy(at, p.value.data(), n);
        chunk_used_ += n;
        kept.push_back(DxfPairView{p.code, std::string_view(at, n)});
    }
    kept_pairs_ += kept.size();
    return kept;
}

BlockTable::Kept BlockTable::keep_entity(const DxfGroupView& group) {
    // An entity on layer "0" takes the layer of the INSERT that places it,
    // and that INSERT's layer was found visible before it placed anything.
    if (!layers_.empty() && is_geometry_type(group.front().value)) {
        const std::string_view layer = entity_marks(group).layer;
        if (layer != "0" && layers_.hides(layer)) return Kept{keep(DxfGroupView{group.front()}), true};
    }
    return Kept{keep(group), false};
}

bool BlockTable::take(const DxfGroupView& group) {
    const std::string_view type = group.front().value;
    const bool inside = open_ != nullptr || in_model_space_;
    // Most groups are drawing entities: told apart with as little as can be.
    if (!inside && type != "BLOCK" && type != "INSERT" && type != "ENDBLK") return false;
    const bool section_end = type == "ENDSEC" || type == "EOF" || type == "SECTION";
    if (inside) {
        if (type == "ENDBLK") {
            open_ = nullptr;
            in_model_space_ = false;
            return true;
        }
        if (section_end) {
            // A block left open ends with its section.
            open_ = nullptr;
            in_model_space_ = false;
            return false;
        }
        if (type != "BLOCK") {
            if (open_ != nullptr) {
                if (!open_->paper) open_->entities.push_back(keep_entity(group));
                return true;
            }
            if (type != "INSERT") return false;  // a drawing entity of the model space block
        }
    }
    if (type == "BLOCK") {
        open_ = nullptr;
        in_model_space_ = false;
        auto block = std::make_unique<Block>();
        std::string alias;
        std::int32_t flags = 0;
        for (const DxfPairView& p : group) {
            if (p.code == 2) block->name = std::string(p.value);
            if (p.code == 3) alias = std::string(p.value);
            if (p.code == 10 && !number(p.value, block->base_x)) block->base_x = 0.0;
            if (p.code == 20 && !number(p.value, block->base_y)) block->base_y = 0.0;
            if (p.code == 70 && !integer(p.value, flags)) flags = 0;
        }
        if (block->name.empty()) block->name = alias;
        const std::string key = upper_ascii(block->name);
        if (key == "*MODEL_SPACE" || key == "$MODEL_SPACE") {
            in_model_space_ = true;
            return true;
        }
        // *Paper_Space, *Paper_Space0, ...: one per layout tab.
        block->paper = key.rfind("*PAPER_SPACE", 0) == 0 || key.rfind("$PAPER_SPACE", 0) == 0;
        block->external = (flags & 4) != 0;
        open_ = block.get();
        // Should a name be defined twice, the first definition holds.
        by_name_.emplace(key, block.get());
        blocks_.push_back(std::move(block));
        return true;
    }
    if (type == "ENDBLK") return true;
    if (type == "INSERT") {
        inserts_.push_back(keep(group));
        return true;
    }
    return false;
}

const BlockTable::Block* BlockTable::find(std::string_view name) const {
    const auto it = by_name_.find(upper_ascii(name));
    return it == by_name_.end() ? nullptr : it->second;
}

void BlockTable::place(const DxfGroupView& insert, const Transform2D& parent, int depth,
                       std::vector<const Block*>& open, const BlockExpansion& out) const {
    InsertValues v;
    const Block* block = read_insert(insert, v) ? find(v.name) : nullptr;
    Transform2D ocs;
    if (block == nullptr || block->external || !extrusion_to_world(v.extrusion[0], v.extrusion[1], v.extrusion[2], ocs) ||
        v.sx == 0.0 || v.sy == 0.0) {
        out.insert_passed_over();
        return;
    }
    if (std::find(open.begin(), open.end(), block) != open.end()) {
        throw DxfSelfInsertingBlock("DXF block inserts itself (" + block->name + ")");
    }
    if (depth >= kMaxInsertDepth) {
        out.insert_passed_over();
        return;
    }
    // The block's base point goes to the insertion point; the copies of a
    // column and row array are spaced along the turned axes, unscaled.
    const Transform2D local = compose(Transform2D::scaling(v.sx, v.sy),
                                      Transform2D::translation(-block->base_x, -block->base_y));
    const Transform2D frame =
        compose(compose(parent, ocs), compose(Transform2D::translation(v.x, v.y), Transform2D::rotation(v.rotation)));
    // Copies spaced 0 apart all fall on the first one's place, where the
    // drawing shows one outline: they count once.
    const std::int64_t columns = v.column_spacing == 0.0 ? 1 : std::max<std::int32_t>(v.columns, 1);
    const std::int64_t rows = v.row_spacing == 0.0 ? 1 : std::max<std::int32_t>(v.rows, 1);
    open.push_back(block);
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t c = 0; c < columns; ++c) {
            out.copy();
            Transform2D place = frame;
            if (r != 0 || c != 0) {
                place = compose(frame, Transform2D::translation(static_cast<double>(c) * v.column_spacing,
                                                                static_cast<double>(r) * v.row_spacing));
            }
            place = compose(place, local);
            for (const Kept& entity : block->entities) {
                if (entity.hidden) {
                    out.hidden();
                } else if (entity.group.front().value == "INSERT") {
                    this->place(entity.group, place, depth + 1, open, out);
                } else {
                    out.entity(entity.group, place);
                }
            }
        }
    }
    open.pop_back();
}

void BlockTable::expand(const BlockExpansion& out) const {
    std::vector<const Block*> open;
    for (const DxfGroupView& insert : inserts_) place(insert, Transform2D{}, 0, open, out);
}

}  // namespace plv

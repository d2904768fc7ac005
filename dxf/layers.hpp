#pragma once

// The layers a drawing hides: frozen (LAYER flags bit 1) or switched off (a
// negative colour). No CAD program shows what stands on them, so nobody cuts
// it. Layer names are compared without regard to letter case, as DXF has it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace plv {

// a to z made upper case (DXF names ignore ASCII case only).
inline char upper_ascii_char(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

inline void to_upper_ascii(std::string& s) {
    for (char& ch : s) ch = upper_ascii_char(ch);
}

inline std::string upper_ascii(std::string_view s) {
    std::string out(s);
    to_upper_ascii(out);
    return out;
}

// Hash and equality of layer names that ignore ASCII case and take string
// views, so that a look-up needs no upper-case copy of the name.
struct LayerNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (char ch : s) h = (h ^ static_cast<unsigned char>(upper_ascii_char(ch))) * 0x100000001b3ull;
        return static_cast<std::size_t>(h);
    }
};

struct LayerNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper_ascii_char(x) == upper_ascii_char(y); });
    }
};

class HiddenLayers {
public:
    void hide(std::string_view name) { names_.emplace(name); }
    // Most drawings hide nothing: then nothing is looked up.
    bool empty() const { return names_.empty(); }
    // One hash look-up: the work stays in step with the entities read,
    // however many layers the drawing has. Writes nothing, so any number of
    // threads may ask at once.
    bool hides(std::string_view layer) const {
        if (names_.empty()) return false;
        return names_.find(layer) != names_.end();
    }

private:
    std::unordered_set<std::string, LayerNameHash, LayerNameEqual> names_;
};

}  // namespace plv

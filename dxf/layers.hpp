#pragma once

// The layers a drawing hides: frozen (LAYER flags bit 1) or switched off (a
// negative colour). No CAD program shows what stands on them, so nobody cuts
// it. Layer names are compared without regard to letter case, as DXF has it.

#include <string>
#include <string_view>
#include <unordered_set>

namespace plv {

// a to z made upper case (DXF names ignore ASCII case only).
inline void to_upper_ascii(std::string& s) {
    for (char& ch : s) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
}

inline std::string upper_ascii(std::string_view s) {
    std::string out(s);
    to_upper_ascii(out);
    return out;
}

class HiddenLayers {
public:
    void hide(std::string_view name) { names_.insert(upper_ascii(name)); }
    // Most drawings hide nothing: then nothing is looked up.
    bool empty() const { return names_.empty(); }
    // One hash look-up: the work stays in step with the entities read,
    // however many layers the drawing has.
    bool hides(std::string_view layer) const {
        if (names_.empty()) return false;
        key_.assign(layer);
        to_upper_ascii(key_);
        return names_.find(key_) != names_.end();
    }

private:
    std::unordered_set<std::string> names_;  // upper case
    mutable std::string key_;                // kept, so that a look-up does not allocate
};

}  // namespace plv

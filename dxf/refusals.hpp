#pragma once

// The drawings the DXF reader refuses on purpose, each with its own type so
// that callers (and the fuzz check) can tell a deliberate refusal from any
// other failure. Once a file is read, the text ends in ": " and its path.

#include <stdexcept>

namespace plv {

class DxfRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The entities flatten to more points than the reader's limit.
class DxfTooLarge : public DxfRefused {
public:
    using DxfRefused::DxfRefused;
};

// An outline lies so far from the origin that the doubles there are too
// coarse to describe it.
class DxfTooFarOut : public DxfRefused {
public:
    using DxfRefused::DxfRefused;
};

// A placed block inserts itself, directly or through other blocks: it would
// place its entities without end.
class DxfSelfInsertingBlock : public DxfRefused {
public:
    using DxfRefused::DxfRefused;
};

inline constexpr const char* kDxfTooFarOutText = "DXF part too far from the origin for its size";

}  // namespace plv

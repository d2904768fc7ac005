#pragma once

// A grille: a square plate of LINEs with concentric C-shaped slots, each an
// annulus of 350 degrees (two ARCs, closed by two LINEs), open at one bridge
// and turned a little from slot to slot. Every slot's box holds the boxes of
// all the slots inside it, yet no slot holds another: the parent search
// meets every larger slot before the plate.

#include <cmath>
#include <cstdio>
#include <string>

namespace bench {

inline std::string grille_drawing(int slots) {
    std::string out = "  0\nSECTION\n  2\nENTITIES\n";
    const auto group = [&out](int code, double v) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%3d\n%.6f\n", code, v);
        out += buf;
    };
    const auto line = [&](double x1, double y1, double x2, double y2) {
        out += "  0\nLINE\n  8\n0\n";
        group(10, x1);
        group(20, y1);
        group(11, x2);
        group(21, y2);
    };
    const auto arc = [&](double r, double a0, double a1) {
        out += "  0\nARC\n  8\n0\n";
        group(10, 0.0);
        group(20, 0.0);
        group(40, r);
        group(50, a0);
        group(51, a1);
    };
    const double half = 10.0 + 3.0 * slots + 20.0;
    line(-half, -half, half, -half);
    line(half, -half, half, half);
    line(half, half, -half, half);
    line(-half, half, -half, -half);
    constexpr double kDeg = 3.141592653589793 / 180.0;
    for (int k = 0; k < slots; ++k) {
        const double r0 = 10.0 + 3.0 * k;
        const double r1 = r0 + 1.5;
        const double a0 = std::fmod(5.0 + 7.0 * k, 360.0);  // the bridge turns from slot to slot
        const double a1 = std::fmod(a0 + 350.0, 360.0);
        arc(r0, a0, a1);
        arc(r1, a0, a1);
        for (const double a : {a0, a1}) line(r0 * std::cos(a * kDeg), r0 * std::sin(a * kDeg), r1 * std::cos(a * kDeg),
                                             r1 * std::sin(a * kDeg));
    }
    out += "  0\nENDSEC\n  0\nEOF\n";
    return out;
}

}  // namespace bench

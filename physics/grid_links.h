#pragma once

// The links of a cloth grid in creation order, which is also the order every
// relaxation pass visits them: direct and diagonal neighbours (span 1), then
// neighbours two steps away (span 2). Within a span, column by column and row
// by row, each grid point links to the point `span` columns right, the point
// `span` rows down, the point diagonally down-right, and the right point to the
// down point (the antidiagonal).

enum class GridLink { Across, Down, Diagonal, Antidiagonal };

inline constexpr int kGridLinkKinds = 4;
inline constexpr int kGridSpans = 2;

// Grid point (column, row).
struct GridPoint {
    int column;
    int row;
};

// Calls link(span, column, row, kind, a, b) for every link, in order; (column,
// row) is the grid point whose links these are.
template <class Link> void forEachGridLink(int columns, int rows, Link&& link) {
    for (int span = 1; span <= kGridSpans; ++span) {
        for (int c = 0; c < columns; ++c) {
            for (int r = 0; r < rows; ++r) {
                const bool right = c < columns - span;
                const bool down = r < rows - span;
                if (right) {
                    link(span, c, r, GridLink::Across, GridPoint{c, r}, GridPoint{c + span, r});
                }
                if (down) {
                    link(span, c, r, GridLink::Down, GridPoint{c, r}, GridPoint{c, r + span});
                }
                if (right && down) {
                    link(span, c, r, GridLink::Diagonal, GridPoint{c, r},
                         GridPoint{c + span, r + span});
                    link(span, c, r, GridLink::Antidiagonal, GridPoint{c + span, r},
                         GridPoint{c, r + span});
                }
            }
        }
    }
}

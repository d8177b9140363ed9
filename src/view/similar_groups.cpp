/*
 * Gathers the sorted near pairs into groups with union-find. The first pass joins components and
 * marks the pairs that link them. Then each pair and each member pattern is given to its
 * component's group, which is created on first use, and the groups are sorted for the page.
 * pattern_uses walks every record's map on its own and lists which records use each wanted
 * pattern, and where.
 */
#include "similar_groups.h"

#include <algorithm>
#include <numeric>

#include "tileconv/pattern.h"

namespace tileview {

namespace {

std::size_t root_of(std::vector<std::size_t>& parent, std::size_t p) {
    while (parent[p] != p) {
        // Path halving: each step points p at its grandparent, which shortens later searches.
        parent[p] = parent[parent[p]];
        p = parent[p];
    }
    return p;
}

}  // namespace

std::vector<SimilarGroup> similar_groups(const std::vector<SimilarPair>& pairs, std::size_t pattern_count) {
    // Joining the pairs in their order, fewest pixels first, keeps exactly
    // the pairs of a spanning tree that takes the closest pairs (Kruskal's).
    std::vector<std::size_t> parent(pattern_count);
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    std::vector<bool> links(pairs.size(), false);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        std::size_t a = root_of(parent, pairs[i].a);
        std::size_t b = root_of(parent, pairs[i].b);
        if (a != b) {
            // Example: pairs (1,2 at 1 px), (2,3 at 2 px) and (1,3 at 3 px) link the first two.
            // The third finds one root and is only counted in pairs. The result is patterns
            // {1,2,3}, two links, three pairs, saves 2.
            parent[b] = a;
            links[i] = true;
        }
    }

    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> group_of_root(pattern_count, kNone);
    std::vector<SimilarGroup> groups;
    auto group_of = [&](std::size_t pattern) -> SimilarGroup& {
        std::size_t& slot = group_of_root[root_of(parent, pattern)];
        if (slot == kNone) {
            slot = groups.size();
            groups.emplace_back();
        }
        return groups[slot];
    };
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // After all unions a and b share a root, so a alone decides the group.
        SimilarGroup& group = group_of(pairs[i].a);
        ++group.pairs;
        if (links[i]) {
            group.links.push_back(pairs[i]);
        }
    }
    std::vector<bool> member(pattern_count, false);
    for (const SimilarPair& pair : pairs) {
        member[pair.a] = member[pair.b] = true;
    }
    for (std::size_t p = 0; p < pattern_count; ++p) {
        if (member[p]) {
            // Walking p upward keeps each group's patterns ascending. A member's root already has
            // a group from the pairs above, so no new group appears here.
            group_of(p).patterns.push_back(static_cast<std::uint16_t>(p));
        }
    }
    for (SimilarGroup& group : groups) {
        group.fewest_pixels = group.links.front().pixels;  // the group's first pair always joins
    }
    std::sort(groups.begin(), groups.end(), [](const SimilarGroup& x, const SimilarGroup& y) {
        if (x.saves() != y.saves()) {
            return x.saves() > y.saves();
        }
        if (x.fewest_pixels != y.fewest_pixels) {
            return x.fewest_pixels < y.fewest_pixels;
        }
        return x.patterns.front() < y.patterns.front();
    });
    return groups;
}

std::vector<std::vector<PatternUse>> pattern_uses(const ViewDocument& document, const std::vector<bool>& wanted) {
    std::vector<std::vector<PatternUse>> uses(wanted.size());
    for (std::size_t r = 0; r < document.records.size(); ++r) {
        const std::vector<MapWord>& map = document.records[r].map;
        for (std::size_t cell = 0; cell < map.size(); ++cell) {
            auto pattern = static_cast<std::size_t>(tileconv::pattern::index_of(map[cell]));
            if (pattern >= wanted.size() || !wanted[pattern]) {
                continue;
            }
            std::vector<PatternUse>& list = uses[pattern];
            // Records and cells are walked in order, so a new entry opens exactly when the last
            // entry belongs to another record, giving one entry per record.
            if (list.empty() || list.back().record != r) {
                list.push_back({r, 0, {}});
            }
            PatternUse& use = list.back();
            ++use.cells;
            if (use.first_cells.size() < kListedCells) {
                use.first_cells.push_back(static_cast<std::int64_t>(cell));
            }
        }
    }
    return uses;
}

}  // namespace tileview

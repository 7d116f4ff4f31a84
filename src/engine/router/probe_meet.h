// Storing a probe line found for one tree (new, merged into a stored line, or
// re-linked to a cheaper parent first), recording what stops it, finding the
// lines of the other tree it meets (meeting points in both open lists) and
// expanding it.
#pragma once

#include <cstdint>

#include "engine/router/router_pools.h"

struct line_cand;

// The node of the stored (new or merged) line, or null when storing failed.
// (x, y) is the candidate's point nearest the side's targets. A merge never
// gives a stored line a parent from its own subtree (the tree stays a tree).
CNODE* store_probe_line(line_cand* cand, int32_t x, int32_t y, CNODE* existing, int side,
                        int expand);
// 1 when a cheaper parent was found (cost profiles free of layer directions).
int line_better_parent(line_cand* cand, int32_t x, int32_t y, int32_t low, int32_t high, int side);
// 1 when a remaining part of the candidate was prepared for another attempt.
int line_split_retry(line_cand* cand, int32_t low, int32_t high, int side);
// Looks for the lines of the other tree that meet a newly stored line.
void meet_scan(CNODE* node, int side);
// The two meeting points of a meeting at (x, y) between the line that
// meet_scan is running for and `other` (of the other tree), both with the
// cost; outside a meeting scan nothing is added.
void meet_points_add(CNODE* other, int32_t x, int32_t y, int32_t cost);
// Stores a candidate that found no free stretch as a stub line (no parent,
// cost LINE_STUB_COST); null when a line of its tree already has its key.
CNODE* store_stub_line(line_cand* cand, int side);
void probe_meet_reset();

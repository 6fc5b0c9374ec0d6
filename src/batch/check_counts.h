// Check counts: what a table holds, read from the one JSON object the table checker
// (outline-extrude-check --json) prints for it: its rows, its outlines with their
// corners, the triangles they make, and how their caps came out. Reads counts only; the findings
// are passed over (the batch reads the warnings from the checker's compiler form).
#pragma once

#include <map>
#include <string>

namespace outline_extrude::batch {

struct CheckCounts {
  long long rows = 0;
  long long outlines = 0;
  long long corners = 0;                  // of all outlines together
  long long triangles = -1;               // of the mesh they make; -1: not told
  std::map<std::string, long long> caps;  // "complete" -> outlines capped so
};

// The counts of the JSON report `json`; false when it holds no "rows" count (no report).
bool ReadCheckCounts(const std::string& json, CheckCounts& counts);

// "4 rows, 1 outline of 4 corners, 12 triangles, caps: 1 complete".
std::string CountsText(const CheckCounts& counts);

}  // namespace outline_extrude::batch

#include "batch/check_counts.h"

#include <cstdlib>

namespace outline_extrude::batch {

namespace {

std::string Counted(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Walks the object's keys outside strings, so that no path or message can pass for one.
class KeyWalk {
 public:
  explicit KeyWalk(const std::string& json) : json_(json) {}

  // The next key and the start of its value; false at the end.
  bool Next(std::string& key, std::size_t& valueAt) {
    while (at_ < json_.size()) {
      if (json_[at_] != '"') {
        ++at_;
        continue;
      }
      const std::size_t start = ++at_;
      SkipString();
      const std::size_t end = at_ - 1;  // its closing quote
      if (at_ < json_.size() && json_[at_] == ':') {
        key = json_.substr(start, end - start);
        valueAt = ++at_;
        return true;
      }
    }
    return false;
  }

 private:
  // Moves past the closing quote of a string whose opening one is behind.
  void SkipString() {
    while (at_ < json_.size() && json_[at_] != '"') at_ += json_[at_] == '\\' ? 2 : 1;
    ++at_;
  }

  const std::string& json_;
  std::size_t at_ = 0;
};

long long NumberAt(const std::string& json, std::size_t at) {
  return std::strtoll(json.c_str() + at, nullptr, 10);
}

// The plain string value at `at` (cap states have no escapes); empty for any other.
std::string WordAt(const std::string& json, std::size_t at) {
  if (at >= json.size() || json[at] != '"') return "";
  const std::size_t end = json.find_first_of("\"\\", at + 1);
  return end == std::string::npos ? "" : json.substr(at + 1, end - at - 1);
}

}  // namespace

bool ReadCheckCounts(const std::string& json, CheckCounts& counts) {
  CheckCounts read;
  bool hasRows = false;
  KeyWalk walk(json);
  std::string key;
  std::size_t valueAt = 0;
  while (walk.Next(key, valueAt)) {
    if (key == "rows") {
      read.rows = NumberAt(json, valueAt);
      hasRows = true;
    } else if (key == "first_line") {
      ++read.outlines;
    } else if (key == "corners") {
      read.corners += NumberAt(json, valueAt);
    } else if (key == "triangles") {
      read.triangles = NumberAt(json, valueAt);
    } else if (key == "caps") {
      ++read.caps[WordAt(json, valueAt)];
    }
  }
  if (!hasRows) return false;
  counts = read;
  return true;
}

std::string CountsText(const CheckCounts& counts) {
  std::string text = Counted(counts.rows, "row", "rows") + ", " +
                     Counted(counts.outlines, "outline", "outlines") + " of " +
                     Counted(counts.corners, "corner", "corners");
  if (counts.triangles >= 0) text += ", " + Counted(counts.triangles, "triangle", "triangles");
  std::string caps;
  for (const auto& [state, count] : counts.caps) {
    caps += (caps.empty() ? "" : ", ") + std::to_string(count) + " " + state;
  }
  return caps.empty() ? text : text + ", caps: " + caps;
}

}  // namespace outline_extrude::batch

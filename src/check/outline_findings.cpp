#include "check/outline_findings.h"

#include "check/outline_geometry.h"
#include "mesh/prism_builder.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace outline_extrude::check {

namespace {

// Single precision may move a corner by up to this share of its outline's size.
constexpr double PrecisionShare = 1e-4;
// The legacy .vtk's six significant digits may move a corner by up to this share.
constexpr double VtkPrecisionShare = 1e-2;
// An incomplete-caps message names at most this many places.
constexpr std::size_t NamedDefectLimit = 3;
// Pairs of edges tested for crossings in one table, at most: a few tenths of a second,
// so that a table of many broken outlines is checked about as fast as it is converted.
constexpr std::size_t CrossingPairBudget = 50'000'000;

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string LineRange(std::int64_t first, std::int64_t last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + "-" + std::to_string(last);
}

// One outline and where its rows are: the table's lines, plans and points.
class OutlineFindings {
 public:
  OutlineFindings(const Outline& outline, vtkPoints* points, const LineFindings& lines,
                  vtkCellArray* scratch, std::size_t& pairBudget, TableCheck& result)
      : outline_(outline),
        corners_(WithoutClosingRepeat(outline, points)),
        points_(points),
        lines_(lines),
        scratch_(scratch),
        pairBudget_(pairBudget),
        result_(result) {}

  void Check() {
    OutlineCheck check{LineOf(outline_.front()),
                       LineOf(outline_.back()),
                       corners_.size(),
                       Orientation::Degenerate,
                       CapState::None,
                       0,
                       0};
    const double area = TwiceSignedArea(corners_, points_);
    check.orientation = area < 0   ? Orientation::Clockwise
                        : area > 0 ? Orientation::CounterClockwise
                                   : Orientation::Degenerate;
    if (corners_.size() < outline_.size()) {
      Add(check.lastLine, Severity::Note, "closing-row-dropped",
          "the last row repeats the first corner (line " + std::to_string(check.firstLine) +
              ") and is dropped");
    }
    if (corners_.size() < 3) {
      Add(check.firstLine, Severity::Warning, "too-few-corners",
          "outline of " + std::to_string(corners_.size()) + " corner" +
              (corners_.size() == 1 ? "" : "s") + " (" +
              LineRange(check.firstLine, check.lastLine) + ") is passed over: a prism needs three");
      result_.outlines.push_back(check);
      return;
    }
    check.wallTriangles = 2 * static_cast<vtkIdType>(corners_.size());
    check.capTriangles = CapTriangleCount(corners_, points_, scratch_);
    const vtkIdType expected = 2 * (static_cast<vtkIdType>(corners_.size()) - 2);
    check.caps = check.capTriangles == expected ? CapState::Complete
                 : check.capTriangles == 0      ? CapState::None
                                                : CapState::Incomplete;
    CheckShape(check, expected, area);
    CheckPrecision();
    CheckVtkPrecision();
    CheckHeights();
    result_.outlines.push_back(check);
  }

 private:
  std::int64_t LineOf(std::int32_t bottomId) const { return lines_.RowLines()[bottomId / 2]; }
  std::int64_t LineAt(std::size_t position) const { return LineOf(corners_[position]); }

  void Add(std::int64_t line, Severity severity, const char* code, std::string message) {
    result_.findings.push_back({line, severity, code, std::move(message)});
  }

  static std::string CapsFound(vtkIdType found, vtkIdType expected) {
    return std::to_string(found / 2) + " of " + std::to_string(expected / 2) +
           " triangles of each cap found";
  }

  // Crossings and folds come first: the net area of a self-crossing outline says
  // nothing of its orientation (a symmetric bowtie has none), and its caps may have the
  // right number of triangles and still fold over.
  void CheckShape(OutlineCheck& check, vtkIdType expected, double twiceArea) {
    const std::string range = "(" + LineRange(check.firstLine, check.lastLine) + ")";
    const PlanDefects defects = FindPlanDefects(corners_, points_, NamedDefectLimit, pairBudget_);
    // A crossing outline past the table's budget, with complete caps, once went unmentioned.
    if (!defects.crossingsSought) {
      Add(check.firstLine, Severity::Note, "crossings-not-sought",
          "crossings of outline " + range +
              " were not sought: the table has too many edges for the search (" +
              std::to_string(CrossingPairBudget / 1'000'000) +
              " million pairs of edges per table)");
    }
    const bool crosses =
        std::any_of(defects.found.begin(), defects.found.end(),
                    [](const PlanDefect& defect) { return defect.kind == PlanDefect::Cross; });
    const CapCover cover = BottomCapCover(scratch_, points_);
    const bool folds = check.capTriangles > 0 && CapsFold(cover, twiceArea);
    if (crosses || folds) {
      Add(check.firstLine, Severity::Warning, crosses ? "self-crossing" : "folded-caps",
          "outline " + range + (crosses ? " crosses itself: " : " folds over: ") +
              CapsOfFold(check, expected, folds, cover, twiceArea) + DefectText(defects));
      if (folds) check.caps = CapState::Folded;
      return;
    }
    if (check.orientation == Orientation::Degenerate) {
      Add(check.firstLine, Severity::Warning, "degenerate",
          "outline " + range + " has zero area: its corners are collinear or repeated" +
              (check.caps == CapState::None ? "; it gets walls and no caps" : ""));
    } else if (check.orientation == Orientation::CounterClockwise) {
      // The converter's triangles face into a clockwise outline's prism.
      const std::string effect = check.caps == CapState::None
                                     ? "it gets walls and no caps, and its walls face outward"
                                 : check.caps == CapState::Complete
                                     ? "its walls and caps face outward"
                                     : "its walls face outward and its caps are incomplete (" +
                                           CapsFound(check.capTriangles, expected) + ")";
      Add(check.firstLine, Severity::Warning, "counter-clockwise",
          "outline " + range + " runs counter-clockwise seen from above: " + effect +
              ", the other way from a clockwise outline's; list its corners clockwise");
    } else if (check.caps != CapState::Complete) {
      Add(check.firstLine, Severity::Warning, "incomplete-caps",
          "the caps of outline " + range +
              " are incomplete: " + CapsFound(check.capTriangles, expected) + DefectText(defects));
    }
  }

  // What the caps of a crossing or folding outline are.
  static std::string CapsOfFold(const OutlineCheck& check, vtkIdType expected, bool folds,
                                const CapCover& cover, double twiceArea) {
    if (check.caps == CapState::None) return "it gets walls and no caps";
    const std::string state =
        check.caps == CapState::Complete
            ? "its caps have all their triangles"
            : "its caps are incomplete (" + CapsFound(check.capTriangles, expected) + ")";
    // Unfolded complete caps of a crossing outline cover some of it twice.
    if (!folds) return check.caps == CapState::Complete ? state + " and overlap" : state;
    return state + " and fold over: a cap's triangles cover " + Number(cover.twiceCovered / 2) +
           " where the outline's area is " + Number(std::abs(twiceArea) / 2);
  }

  // The places that keep the clipper from finishing or fold its caps, as far as found.
  std::string DefectText(const PlanDefects& defects) const {
    std::string text;
    for (const PlanDefect& defect : defects.found) {
      text += "; ";
      if (defect.kind == PlanDefect::Repeat) {
        text += "the corners of lines " + std::to_string(LineAt(defect.first)) + " and " +
                std::to_string(LineAt(defect.second)) + " repeat";
      } else {
        text += "the edge from line " + EdgeText(defect.first) +
                (defect.kind == PlanDefect::Cross ? " crosses" : " touches") +
                " the edge from line " + EdgeText(defect.second);
      }
    }
    return text;
  }

  std::string EdgeText(std::size_t position) const {
    return std::to_string(LineAt(position)) + " to " +
           std::to_string(LineAt((position + 1) % corners_.size()));
  }

  void CheckPrecision() {
    std::vector<Plan> exact;
    exact.reserve(corners_.size());
    for (const std::int32_t id : corners_) exact.push_back(lines_.RowPlans()[id / 2]);
    const PrecisionShift shift = LargestPrecisionShift(exact);
    if (shift.outlineSize > 0 && shift.largest > PrecisionShare * shift.outlineSize) {
      Add(LineAt(shift.position), Severity::Warning, "precision-loss",
          "single precision moves this corner by " + Number(shift.largest) + " (the outline is " +
              Number(shift.outlineSize) +
              " across); move the coordinates near the origin, e.g. subtract a common offset");
    }
  }

  // The legacy .vtk is text of six significant digits, the .stl and .ply keep the
  // points' single precision.
  void CheckVtkPrecision() {
    const PrecisionShift shift = LargestVtkTextShift(corners_, points_);
    if (shift.largest <= VtkPrecisionShare * shift.outlineSize) return;
    Add(LineAt(shift.position), Severity::Warning, "vtk-precision",
        "the legacy .vtk keeps six significant digits, which move this corner by " +
            Number(shift.largest) + " (the outline is " + Number(shift.outlineSize) +
            " across); the .stl, .ply and .vtp keep it in single precision; subtract a common "
            "offset from the coordinates");
  }

  void CheckHeights() {
    std::size_t inverted = 0;
    std::size_t first = 0;
    for (std::size_t k = 0; k < corners_.size(); ++k) {
      double bottom[3];
      double top[3];
      points_->GetPoint(corners_[k], bottom);
      points_->GetPoint(corners_[k] + 1, top);
      if (top[2] < bottom[2] && inverted++ == 0) first = k;
    }
    if (inverted == 0) return;
    Add(LineAt(first), Severity::Warning, "inverted-heights",
        "top height below the bottom height on " + std::to_string(inverted) + " of " +
            std::to_string(corners_.size()) +
            " corners, the first at this line: that part of the prism is inside out");
  }

  const Outline& outline_;
  const Outline corners_;
  vtkPoints* points_;
  const LineFindings& lines_;
  vtkCellArray* scratch_;
  std::size_t& pairBudget_;
  TableCheck& result_;
};

}  // namespace

void CheckOutlines(const OutlineList& outlines, vtkPoints* points, const LineFindings& lines,
                   TableCheck& result) {
  auto scratch = vtkSmartPointer<vtkCellArray>::New();
  std::size_t pairBudget = CrossingPairBudget;
  result.outlines.reserve(outlines.size());
  for (const Outline& outline : outlines) {
    OutlineFindings(outline, points, lines, scratch, pairBudget, result).Check();
  }
}

}  // namespace outline_extrude::check

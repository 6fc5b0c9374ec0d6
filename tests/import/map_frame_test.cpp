// Map frame: the UTM zone of a place, the frame chosen for a table's layers, and the
// words of its header.
#include "import/map_frame.h"

#include <gtest/gtest.h>

namespace outline_extrude::import {
namespace {

// Checks how a coordinate frame is picked from the places of a table's layers. UtmEpsgCode is
// tested alone first; the later tests give MapFrame::Choose layers made of a CRS pointer, an
// optional extent and marked longitudes, with a target and an origin that may be left out. The
// result is read back through Description, and in two tests through TransformationFrom as well.
// Where no frame is possible, Choose returns nothing and fills the error text.
TEST(MapFrame, UtmZoneOfAPlace) {
  // Zones are 6 degrees wide, counted from -180: (10.75 + 180) / 6 is 31.8, so zone 32. Codes are
  // 32600 plus the zone in the north and 32700 plus the zone in the south.
  EXPECT_EQ(UtmEpsgCode(10.75, 59.91), 32632);  // Oslo
  EXPECT_EQ(UtmEpsgCode(-0.12, 51.5), 32630);   // London
  EXPECT_EQ(UtmEpsgCode(151.2, -33.9), 32756);  // Sydney
  EXPECT_EQ(UtmEpsgCode(-180, -1), 32701);
  // The plain formula would give zone 61 at 180, which does not exist, so the last zone takes it;
  // the equator counts as north.
  EXPECT_EQ(UtmEpsgCode(180, 0), 32660);
}

// Takes the lower corner and then the upper one, x before y, so geographic extents are given
// longitude first.
OGREnvelope Extent(double minX, double minY, double maxX, double maxY) {
  OGREnvelope extent;
  extent.MinX = minX;
  extent.MinY = minY;
  extent.MaxX = maxX;
  extent.MaxY = maxY;
  return extent;
}

TEST(MapFrame, LongitudeAndLatitudeGoToTheUtmZoneOfTheCentre) {
  // The layers below hold a pointer into this optional, so it has to outlive the call to Choose.
  const std::optional<OGRSpatialReference> wgs84 = ReadCrs("EPSG:4326");
  std::string error;
  const auto frame =
      MapFrame::Choose({{&*wgs84, Extent(10.7, 59.9, 10.8, 59.95), {}}}, "", std::nullopt, error);
  ASSERT_TRUE(frame) << error;
  EXPECT_EQ(frame->Description(), "origin 598000 6644000 EPSG:32632");
}

// Sets the bin of each longitude; two that share a bin leave a single mark.
LongitudeBins Marked(std::initializer_list<double> longitudes) {
  LongitudeBins bins;
  for (const double longitude : longitudes) bins.set(LongitudeBin(longitude));
  return bins;
}

// Across the antimeridian: an extent from -180 to 180 whose corners lie near 180 is a
// narrow band there, in zone 1 or 60, not in the zone of longitude 0; data wider than a
// zone say how wide.
TEST(MapFrame, AcrossTheAntimeridianTheZoneOfTheShortestArc) {
  const std::optional<OGRSpatialReference> wgs84 = ReadCrs("EPSG:4326");
  struct {
    const char* name;
    LayerPlace place;
    // The span counts whole bins of 0.1 degree. From the bin starting at 169.5 to the end of the
    // one starting at -170 is 10.5 + 10.1 = 20.6; the narrow band fills one bin on each side of
    // 180, hence 0.2.
    double span;
  } cases[] = {
      {"NarrowBand",
       {&*wgs84, Extent(-179.9995, 10, 179.9995, 10.001), Marked({-179.9995, 179.9995})},
       0.2},
      {"WiderThanAZone", {&*wgs84, Extent(-170, 10, 170, 11), Marked({-170, 169.55})}, 20.6},
  };
  for (const auto& [name, place, span] : cases) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(NeedsLongitudes(place));
    std::string error;
    const auto frame = MapFrame::Choose({place}, "", std::nullopt, error);
    ASSERT_TRUE(frame) << error;
    const std::string description = frame->Description();
    // The middle of the narrow band falls on 180 itself, where zones 60 and 1 meet, so either one
    // is accepted.
    EXPECT_TRUE(description.find("EPSG:32601") != std::string::npos ||
                description.find("EPSG:32660") != std::string::npos)
        << description;
    EXPECT_NEAR(frame->LongitudeSpan(), span, 1e-9);
  }
}

TEST(MapFrame, AProjectedCrsInMetresIsKeptAndTheOriginRounded) {
  const std::optional<OGRSpatialReference> utm = ReadCrs("EPSG:32633");
  std::string error;
  const auto frame = MapFrame::Choose(
      {{&*utm, Extent(500000, 6650000, 500800, 6651200), {}}, {&*utm, std::nullopt, {}}}, "",
      std::nullopt, error);
  ASSERT_TRUE(frame) << error;
  // The centre of the first layer, 500400 6650600, is rounded to whole kilometres. The second
  // layer has no extent and does not move it.
  EXPECT_EQ(frame->Description(), "origin 500000 6651000 EPSG:32633");
  Transformation transformation;
  // The return value tells success from failure; success with an empty transformation means there
  // is nothing to convert.
  EXPECT_TRUE(frame->TransformationFrom(&*utm, transformation, error));
  EXPECT_FALSE(transformation);  // the coordinates stay as they are
}

TEST(MapFrame, AStatedTargetAndOrigin) {
  const std::optional<OGRSpatialReference> wgs84 = ReadCrs("EPSG:4326");
  std::string error;
  const auto frame = MapFrame::Choose({{&*wgs84, Extent(10.7, 59.9, 10.8, 59.95), {}}},
                                      "EPSG:25832", Plan{597000.5, 6644000}, error);
  ASSERT_TRUE(frame) << error;
  // A stated origin is kept to the half metre, not rounded as a derived one is.
  EXPECT_EQ(frame->Description(), "origin 597000.5 6644000 EPSG:25832");
  Transformation transformation;
  ASSERT_TRUE(frame->TransformationFrom(&*wgs84, transformation, error));
  ASSERT_TRUE(transformation);
}

TEST(MapFrame, NoCrsKeepsTheCoordinates) {
  std::string error;
  const auto frame =
      MapFrame::Choose({{nullptr, Extent(100, 200, 300, 400), {}}}, "", std::nullopt, error);
  ASSERT_TRUE(frame) << error;
  EXPECT_EQ(frame->Description(), "origin 0 0 none");
}

// The flags say which of two layers has a CRS; error is a fragment to be found within the message.
struct RefusedFrame {
  const char* name;
  bool firstHasCrs;
  bool secondHasCrs;
  const char* target;
  const char* error;
};

TEST(MapFrame, RefusesWhatCannotBeOneFrame) {
  const std::optional<OGRSpatialReference> wgs84 = ReadCrs("EPSG:4326");
  // The last two rows fail for different reasons: EPSG:4326 is in degrees, while EPSG:2263 is
  // projected but in feet.
  const RefusedFrame cases[] = {
      {"MixedCrs", true, false, "", "some sources name a coordinate system and some do not"},
      {"NothingToProjectFrom", false, false, "EPSG:32633", "give --from"},
      {"GeographicTarget", true, true, "EPSG:4326",
       "is not a projected coordinate system in metres"},
      {"TargetInFeet", true, true, "EPSG:2263", "is not a projected coordinate system in metres"},
  };
  for (const RefusedFrame& refused : cases) {
    SCOPED_TRACE(refused.name);
    std::string error;
    const auto frame =
        MapFrame::Choose({{refused.firstHasCrs ? &*wgs84 : nullptr, std::nullopt, {}},
                          {refused.secondHasCrs ? &*wgs84 : nullptr, std::nullopt, {}}},
                         refused.target, std::nullopt, error);
    EXPECT_FALSE(frame);
    EXPECT_NE(error.find(refused.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace outline_extrude::import

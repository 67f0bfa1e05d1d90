/*
 * Repaints a map surface inside a UI panel and checks the mesh it leaves behind: a rectangle or
 * disc clipped to where the map exists, or no draw at all for unusable input. The fixture gives
 * the element a content rectangle centred at (110, 60); a test sets extent, centre, scale and
 * shape, calls Repaint and reads the draws. The expected positions follow one rule, content centre
 * + (world - Center) * scale. The uv checks lean on Unproject, which the last test holds to that
 * same rule.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "content/OriginalMapSurface.h"
#include "platform/assets/AssetFactory.h"
#include "platform/assets/Texture.h"
#include "platform/ui/Panel.h"

namespace Kelvox::Network {
namespace {

using Platform::AssetRef;
using Platform::Length;
using Platform::MeshDraw;
using Platform::Vec2;

constexpr float kTolerance = 1e-3f;

class MapSurfaceTest : public ::testing::Test {
 protected:
  // The members declared below are already built when this body runs, so it can use the surface
  // and the map.
  MapSurfaceTest() {
    surface.SetLayout({40, 30, 220, 120});
    surface.InlineStyle().padding.SetAll(Length::Px(10));  // the content rectangle is (10, 10, 200, 100)
    surface.Texture = map;
  }

  // Marks the surface dirty and moves the clock on by one frame, so that the update rebuilds the
  // mesh from the fields just set. The result is a reference to the last mesh's draws, not a copy;
  // the tests finish with one mesh before they repaint.
  const std::vector<MeshDraw>& Repaint() {
    surface.MarkDirtyRepaint();
    panel.Update(now += 0.016);
    return surface.LastMesh().draws;
  }
  static void ExpectNear(Vec2 actual, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
  }
  // Every vertex carries its position at the near depth, white, and the texture point of the world under it.
  void ExpectVerticesFollowTheMap(const MeshDraw& draw) {
    EXPECT_EQ(draw.texture, map);
    for (const auto& v : draw.vertices) {
      const Vec2 position{v.position.x, v.position.y};
      // Unproject works from the surface's present centre and scale, so this check has to run
      // before a test changes them for its next mesh.
      const Vec2 world = surface.Unproject(position);
      EXPECT_EQ(v.position.z, Platform::UiVertex::NearZ);
      EXPECT_EQ(v.tint, Platform::Color::White());
      // World y grows down the element while v grows up the texture, hence the 1 - y: world y 0
      // reads v = 1.
      ExpectNear(v.uv, {world.x / surface.Extent.x, 1 - world.y / surface.Extent.y}, "uv");
    }
  }
  // A polygon of n vertices makes n - 2 triangles that share vertex 0, which gives 3n - 6 indices:
  // 4 vertices give 6 and 80 give 234. Triangle j - 1 is (0, j, j + 1). The ASSERTs leave this
  // helper only, so the calling test goes on after a failure.
  static void ExpectFan(const MeshDraw& draw) {
    const size_t n = draw.vertices.size();
    ASSERT_GE(n, 3u);
    ASSERT_EQ(draw.indices.size(), 3 * n - 6);
    for (size_t j = 1; j + 1 < n; ++j) {
      EXPECT_EQ(draw.indices[3 * (j - 1)], 0);
      EXPECT_EQ(draw.indices[3 * (j - 1) + 1], j);
      EXPECT_EQ(draw.indices[3 * (j - 1) + 2], j + 1);
    }
  }

  // Must stay declared before the surface, which is created under this panel's root by its own
  // initializer.
  Platform::Panel panel;
  OriginalMapSurface& surface = panel.Root().Add<OriginalMapSurface>();
  const AssetRef<Platform::Texture> map{std::make_shared<Platform::Texture2D>(512, 512)};
  double now = 0;
};

TEST_F(MapSurfaceTest, RectangleIsClippedToWhereTheMapExists) {
  // Content centre (110, 60): world (30, 20) there puts the map's corners at (80, 40) and (180, 90).
  surface.Extent = {100, 50};
  surface.Center = {30, 20};
  const auto& draws = Repaint();
  ASSERT_EQ(draws.size(), 1u);
  const MeshDraw& quad = draws[0];
  ASSERT_EQ(quad.vertices.size(), 4u);
  const Vec2 corners[] = {{80, 40}, {180, 40}, {180, 90}, {80, 90}};
  const Vec2 uvs[] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    ExpectNear({quad.vertices[i].position.x, quad.vertices[i].position.y}, corners[i], "corner");
    ExpectNear(quad.vertices[i].uv, uvs[i], "uv");
  }
  // Two triangles fanned from the top left corner, with the vertices in the order checked above.
  EXPECT_EQ(quad.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

  // A map larger than the element, scaled: cut to the content rectangle.
  surface.Extent = {400, 400};
  surface.Center = {50, 60};
  // One world unit now covers two pixels, so the content's corner (10, 10) lies over world (50 -
  // 100 / 2, 60 - 50 / 2) = (0, 35), and (210, 110) over (100, 85). Both are on the map, so the
  // content rectangle does the cutting.
  surface.PixelsPerMeter = 2;
  const MeshDraw& cut = Repaint().at(0);
  ASSERT_EQ(cut.vertices.size(), 4u);
  ExpectNear({cut.vertices[0].position.x, cut.vertices[0].position.y}, {10, 10}, "content top left");
  ExpectNear({cut.vertices[2].position.x, cut.vertices[2].position.y}, {210, 110}, "content bottom right");
  ExpectNear(cut.vertices[0].uv, {0, 1 - 35.0f / 400}, "world (0, 35) at the content's corner");
  ExpectVerticesFollowTheMap(cut);
}

TEST_F(MapSurfaceTest, InnerDiscKeepsAllItsPointsAsAFan) {
  surface.Extent = {1000, 1000};
  surface.Center = {500, 500};
  surface.Circular = true;
  const MeshDraw& disc = Repaint().at(0);
  ASSERT_EQ(disc.vertices.size(), 80u);
  EXPECT_EQ(disc.indices.size(), 234u);
  ExpectFan(disc);
  // Radius 50, half the smaller content side, around the content centre; point 0 at angle 0, 20 at a quarter.
  ExpectNear({disc.vertices[0].position.x, disc.vertices[0].position.y}, {160, 60}, "point 0");
  ExpectNear({disc.vertices[20].position.x, disc.vertices[20].position.y}, {110, 110}, "point 20");
  for (const auto& v : disc.vertices) {
    EXPECT_NEAR(Vec2::Distance({v.position.x, v.position.y}, {110, 60}), 50, kTolerance);
  }
  ExpectVerticesFollowTheMap(disc);
}

// With Center (30, 200) the map spans x 80 to 380 and y -140 to 160, so its left edge alone
// crosses the disc. That drops the 23 points left of x = 80 and adds two crossings, leaving 59 of
// 80 vertices.
TEST_F(MapSurfaceTest, DiscOverMapEdgesStaysInsideTheMap) {
  // The disc has radius 50 around (110, 60). Each map edge across it holds exactly two of the clipped vertices.
  struct Edge {
    bool vertical = false;
    float at = 0;
  };
  struct Case {
    const char* name = "";
    Vec2 center{};
    std::vector<Edge> edges{};
  };
  const std::vector<Case> cases{
      {"LeftEdge", {30, 200}, {{true, 80}}},
      {"TopLeftCorner", {30, 30}, {{true, 80}, {false, 30}}},
      {"BottomRightCorner", {270, 270}, {{true, 140}, {false, 90}}},
  };
  surface.Extent = {300, 300};
  surface.Circular = true;
  for (const Case& c : cases) {
    surface.Center = c.center;
    const MeshDraw& disc = Repaint().at(0);
    const Vec2 a = surface.Project({0, 0});
    const Vec2 b = surface.Project(surface.Extent);
    ASSERT_LT(disc.vertices.size(), 80u) << c.name;
    ExpectFan(disc);
    for (const auto& v : disc.vertices) {
      EXPECT_GE(v.position.x, a.x - kTolerance) << c.name;
      EXPECT_LE(v.position.x, b.x + kTolerance) << c.name;
      EXPECT_GE(v.position.y, a.y - kTolerance) << c.name;
      EXPECT_LE(v.position.y, b.y + kTolerance) << c.name;
      EXPECT_LE(Vec2::Distance({v.position.x, v.position.y}, {110, 60}), 50 + kTolerance) << c.name;
    }
    // In the corner cases the map's corner is about 42.4 from the disc's centre, inside the
    // radius, so it becomes a vertex itself. It counts for both edges, and each edge has one
    // crossing with the circle besides.
    for (const Edge& edge : c.edges) {
      const auto onEdge = std::ranges::count_if(disc.vertices, [&](const Platform::UiVertex& v) {
        return std::abs((edge.vertical ? v.position.x : v.position.y) - edge.at) < kTolerance;
      });
      EXPECT_EQ(onEdge, 2) << c.name << " edge at " << edge.at;
    }
    ExpectVerticesFollowTheMap(disc);
  }
}

TEST_F(MapSurfaceTest, DegenerateInputDrawsNothing) {
  struct Case {
    const char* name = "";
    std::function<void(OriginalMapSurface&)> spoil{};
  };
  // Ordered comparisons with NaN are false, so a test such as x <= 0 lets it through; extent and
  // scale are therefore tried with it separately.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases{
      {"NoTexture", [](OriginalMapSurface& s) { s.Texture = {}; }},
      {"UnloadedTexture",
       [](OriginalMapSurface& s) {
         // Here the reference still holds a texture object, unlike the empty reference of the case
         // before.
         auto texture = std::make_shared<Platform::Texture2D>(64, 64);
         Platform::AssetFactory::MarkUnloaded(*texture);
         s.Texture = AssetRef<Platform::Texture>(texture);
       }},
      {"ZeroExtentX", [](OriginalMapSurface& s) { s.Extent.x = 0; }},
      {"NegativeExtentY", [](OriginalMapSurface& s) { s.Extent.y = -5; }},
      {"NaNExtent", [nan](OriginalMapSurface& s) { s.Extent.x = nan; }},
      {"ContentNarrowerThanOne", [](OriginalMapSurface& s) { s.SetLayout({0, 0, 20.5f, 100}); }},
      {"ZeroScale", [](OriginalMapSurface& s) { s.PixelsPerMeter = 0; }},
      {"NegativeScale", [](OriginalMapSurface& s) { s.PixelsPerMeter = -1; }},
      {"NaNScale", [nan](OriginalMapSurface& s) { s.PixelsPerMeter = nan; }},
      {"MapLeftOfTheElement", [](OriginalMapSurface& s) { s.Center = {5000, 50}; }},
      {"MapBelowTheElement", [](OriginalMapSurface& s) { s.Center = {50, -5000}; }},
  };
  for (bool circular : {false, true}) {
    for (const Case& c : cases) {
      // Puts back every field that a case may have spoiled. The map then spans (60, 10) to (160,
      // 110) and must draw once, which ties the empty result afterwards to the one change made by
      // spoil.
      surface.SetLayout({40, 30, 220, 120});
      surface.Texture = map;
      surface.Extent = {100, 100};
      surface.Center = {50, 50};
      surface.PixelsPerMeter = 1;
      surface.Circular = circular;
      ASSERT_EQ(Repaint().size(), 1u) << c.name << ": the unspoiled map draws";
      c.spoil(surface);
      EXPECT_TRUE(Repaint().empty()) << c.name << (circular ? " (disc)" : " (rectangle)");
    }
  }
}

TEST_F(MapSurfaceTest, ProjectAndUnprojectAreInverseWithoutFlippingAnAxis) {
  surface.Center = {250, 120};
  for (float scale : {0.5f, 1.0f, 3.25f}) {
    surface.PixelsPerMeter = scale;
    for (const Vec2 world : {Vec2{250, 120}, Vec2{0, 0}, Vec2{1024, 37.5f}, Vec2{-12, 600}}) {
      const Vec2 element = surface.Project(world);
      // The expected value is worked out here without Project. At scale 0.5, world (1024, 37.5)
      // lands at (110 + 387, 60 - 41.25) = (497, 18.75): a smaller world y is higher up in the
      // element.
      ExpectNear(element, Vec2{110, 60} + (world - surface.Center) * scale, "project");
      ExpectNear(surface.Unproject(element), world, "round trip");
    }
  }
  // A scale of zero has no inverse, so Unproject answers with the centre instead of dividing by
  // it.
  surface.PixelsPerMeter = 0;
  EXPECT_EQ(surface.Unproject({5, 5}), surface.Center);
}

}  // namespace
}  // namespace Kelvox::Network

// The design-file records byte for byte: the entity header, the layer-name record, and the
// point, line, arc and spline records decoded by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gear/module_state.hpp"
#include "gear/records.hpp"
#include "gear/tooth/layer_record.hpp"
#include "gear/tooth/replication.hpp"
#include "geometry/geometry.hpp"
#include "support.hpp"
#include "support_geometry.hpp"

using namespace geometry;
using geometry_support::capture;
using geometry_support::f64_at;
using geometry_support::u16_at;
using geometry_support::u32_at;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Colour is passed before layer but stored after it, so 13 then 5 in the call becomes 05 0D at
// bytes 2 and 3. The distinct values make a swap visible, and the last argument is both written
// and returned.
TEST(Records, HeaderBytesFollowTheFileOrderNotTheArgumentOrder) {
    test_support::ModuleStateGuard state;
    std::int32_t returned = 0;
    const Bytes bytes =
        capture([&](std::FILE* f) { returned = write_record_header(f, 6, 13, 5, 0, 7); });
    EXPECT_EQ(bytes, (Bytes{0x06, 0x00, 0x05, 0x0D, 0x07, 0x00, 0x00, 0x00}));
    EXPECT_EQ(returned, 7);
    // A header-only entity writes the same 8 bytes from its own fields.
    db_gen_header h{9, 1, 2, 3, 0x01020304u};
    // The qualified call runs the base writer on a point, so the coordinates stay out and 8 bytes
    // remain. The last field has four different bytes to prove it is stored low byte first.
    const Bytes head = capture([&](std::FILE* f) { C3dPoint(h).CGenHead::WriteToFile(f); });
    EXPECT_EQ(head, (Bytes{9, 1, 2, 3, 0x04, 0x03, 0x02, 0x01}));
}

// Layer 0 writes nothing and still returns 0. Any other layer tried here gives 42 bytes: the
// 8-byte header and a 34-byte field.
TEST(Records, LayerNameRecordOnlyOffLayerZero) {
    test_support::ModuleStateGuard state;
    struct Case {
        int layer;
        std::size_t size;
    } cases[] = {{0, 0}, {5, 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        // The reset comes before the layer and colour are set, so nothing from the previous case
        // carries over.
        gear::reset_module_state_for_testing();
        gear::GearParameters.layer = c.layer;
        gear::GearParameters.color = 13;
        const Bytes bytes = capture([](std::FILE* f) {
            gear::run_state.dsn_stream = f;
            EXPECT_EQ(gear::write_layer_name_record(), 0);
        });
        ASSERT_EQ(bytes.size(), c.size);
        if (c.size == 0) continue;
        Bytes expected = {0x06, 0x00, 0x05, 0x0D, 0, 0, 0, 0, 0x47, 0x65, 0x61, 0x72};
        // The 12 bytes listed are followed by 30 zeros, so the unused rest of the field must be
        // zero-filled.
        expected.resize(42, 0);
        EXPECT_EQ(bytes, expected);
    }
    // The last capture has ended, so its stream must not stay reachable through the module state.
    gear::run_state.dsn_stream = nullptr;
}

TEST(Records, PointRecord) {
    test_support::ModuleStateGuard state;
    const Bytes bytes = capture([](std::FILE* f) { C3dPoint(1, 2, 3, 13, 5).WriteToFile(f); });
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 5);
    EXPECT_EQ(bytes[3], 13);
    const Bytes body(bytes.begin() + 8, bytes.end());
    // Each coordinate is a little-endian 8-byte double: 1.0 is 3FF0 followed by zeros, so its
    // bytes end in F0 3F. Three of them after the header make 32 bytes.
    EXPECT_EQ(body, (Bytes{0, 0, 0, 0,    0, 0, 0xF0, 0x3F, 0, 0, 0,    0,
                           0, 0, 0, 0x40, 0, 0, 0,    0,    0, 0, 0x08, 0x40}));
}

TEST(Records, LineAndArcBodies) {
    test_support::ModuleStateGuard state;
    const Bytes line =
        capture([](std::FILE* f) { CLine(1, 2, 3, -4, 5.5, 0, 7, 9).WriteToFile(f); });
    ASSERT_EQ(line.size(), 56u);
    EXPECT_EQ((Bytes{line.begin(), line.begin() + 8}), (Bytes{2, 0, 9, 7, 0, 0, 0, 0}));
    const double line_values[] = {1, 2, 3, -4, 5.5, 0};
    // The doubles are stored unconverted, so exact comparison is right; value i starts at 8 + 8i,
    // and the sixth ends at byte 56.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(f64_at(line, 8 + 8 * i), line_values[i]) << i;

    CArc arc(7, 9);
    arc.SetArc({{1, 2, 0}, {0, 0, -1}, {0.6, 0.8, 0}, 1.25, 0.5});
    const Bytes a = capture([&](std::FILE* f) { arc.WriteToFile(f); });
    // Three vectors and two scalars are 11 doubles: 8 + 88 = 96.
    ASSERT_EQ(a.size(), 96u);
    EXPECT_EQ((Bytes{a.begin(), a.begin() + 8}), (Bytes{3, 0, 9, 7, 0, 0, 0, 0}));
    const double arc_values[] = {1, 2, 0, 0, 0, -1, 0.6, 0.8, 0, 1.25, 0.5};
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(f64_at(a, 8 + 8 * i), arc_values[i]) << i;
}

TEST(Records, SplineBody) {
    test_support::ModuleStateGuard state;
    // More nodes than one block of the writer, so the blocks must join without a gap.
    const int n = 70;
    CSpline s(13, 5);
    s.SetNumberOfPoints(n);
    // The index appears in three of the seven values, so a node lost, repeated or moved where
    // blocks join shows up.
    for (int i = 0; i < n; ++i) s[i] = {{double(i), -1, 0.25}, {0.5, double(i), 0}, 1.0 + i};
    s.SetEndParameter(n - 1);
    const Bytes b = capture([&](std::FILE* f) { s.WriteToFile(f); });
    // The 28 bytes are the header, two 16-bit fields and two doubles; each node adds seven
    // doubles, giving 3948 bytes for 70 nodes.
    ASSERT_EQ(b.size(), 28u + 56u * n);
    EXPECT_EQ((Bytes{b.begin(), b.begin() + 8}), (Bytes{4, 0, 5, 13, 0, 0, 0, 0}));
    EXPECT_EQ(u16_at(b, 8), n);
    EXPECT_EQ(u16_at(b, 10), 1);  // cubic Hermite
    EXPECT_EQ(f64_at(b, 12), 0.0);
    EXPECT_EQ(f64_at(b, 20), n - 1.0);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        // Node 69 starts at 28 + 56 x 69 = 3892 and ends exactly at the end of the record.
        const std::size_t at = 28 + 56 * static_cast<std::size_t>(i);
        EXPECT_EQ(f64_at(b, at), double(i));
        EXPECT_EQ(f64_at(b, at + 8), -1.0);
        EXPECT_EQ(f64_at(b, at + 16), 0.25);
        EXPECT_EQ(f64_at(b, at + 24), 0.5);
        EXPECT_EQ(f64_at(b, at + 32), double(i));
        EXPECT_EQ(f64_at(b, at + 40), 0.0);
        EXPECT_EQ(f64_at(b, at + 48), 1.0 + i);
    }
    EXPECT_EQ(u32_at(b, 4), 0u);
}

}  // namespace

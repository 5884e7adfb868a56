// Tests of the design-file reader: every record kind decoded with its fields, the header length
// honoured, each fault reported with its offset, and no input that makes it misbehave.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <system_error>

#include "dsn/reader.hpp"
#include "dsn_builder.hpp"

namespace {

using dsn_test::DsnBytes;

// Each record gets values that differ from its neighbours', so a field read from the wrong place
// shows up. The reals are compared exactly, since decoding should hand back the very bits the
// builder stored.
TEST(DsnReader, DecodesEveryRecordKindWithItsFields) {
    DsnBytes b(0, "first", "second");
    b.layer_name(5, 13, "Gear");
    b.point({1, 2, 3}, 5, 13);
    b.line({1, 2, 0}, {3, 4, 0}, 5, 7);
    b.arc({1, 0, 0}, -1, {0, 1, 0}, dsn_test::pi / 2, 1, 5, 13);
    b.spline({{{0, 0}, {3, 0}, 0.5}, {{1, 1}, {0, 3}, 2}}, 5, 13);
    dsn::Drawing d = b.parse();

    EXPECT_EQ(d.header.version, 1);
    EXPECT_EQ(d.header.length, b.header_length);
    EXPECT_EQ(d.header.producer, "Cogmaker");
    EXPECT_EQ(d.header.producer_version, "Version 4.00");
    EXPECT_EQ(d.header.text1, "first");
    EXPECT_EQ(d.header.text2, "second");
    // Stops the test on a wrong count, because the loop and the lookups below index five records
    // without checking.
    ASSERT_EQ(d.records.size(), 5u);

    const std::size_t h = b.header_length;
    // Each offset is the header length plus the sizes of the records before it: 42 for the layer
    // name, 32 for the point, 56 for the line and 96 for the arc, which puts the spline at h +
    // 226.
    const std::size_t offsets[] = {h, h + 42, h + 42 + 32, h + 42 + 32 + 56, h + 42 + 32 + 56 + 96};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.records[i].offset, offsets[i]);
        EXPECT_EQ(d.records[i].layer, 5);
    }
    // std::get throws when the body holds another alternative, so each of these lookups also
    // checks the record's kind.
    EXPECT_EQ(std::get<dsn::LayerName>(d.records[0].body).name, "Gear");
    EXPECT_EQ(d.records[0].type, 6);
    const auto& p = std::get<dsn::Point>(d.records[1].body);
    EXPECT_EQ(p.z, 3);
    const auto& l = std::get<dsn::Line>(d.records[2].body);
    EXPECT_EQ(d.records[2].color, 7);
    EXPECT_EQ(l.end.y, 4);
    const auto& a = std::get<dsn::Arc>(d.records[3].body);
    EXPECT_EQ(a.normal.z, -1);
    EXPECT_EQ(a.begin_vector.y, 1);
    EXPECT_EQ(a.angle, dsn_test::pi / 2);
    const auto& s = std::get<dsn::Spline>(d.records[4].body);
    EXPECT_EQ(s.spline_type, 1);
    EXPECT_EQ(s.end_parameter, 1);
    ASSERT_EQ(s.nodes.size(), 2u);
    EXPECT_EQ(s.nodes[0].h, 0.5);
    EXPECT_EQ(s.nodes[1].tangent.y, 3);
}

TEST(DsnReader, RecordsStartAtTheHeaderLengthAndAnEmptyDrawingIsValid) {
    DsnBytes later_fields(6);  // a later version's fields after the texts
    EXPECT_TRUE(later_fields.parse().records.empty());
    later_fields.line({0, 0}, {1, 0});
    dsn::Drawing d = later_fields.parse();
    ASSERT_EQ(d.records.size(), 1u);
    // A reader that went on from the end of the texts would start six bytes too early, inside the
    // extra fields.
    EXPECT_EQ(d.records[0].offset, later_fields.header_length);
}

TEST(DsnReader, LayerNameEndsAtTheFirstZeroByte) {
    DsnBytes b;
    // The length is given explicitly because a string built from the bare literal would already
    // stop at the zero byte, and the reader would have nothing to cut off.
    b.layer_name(3, 1, std::string("Ge\0ar", 5));
    EXPECT_EQ(std::get<dsn::LayerName>(b.parse().records[0].body).name, "Ge");
}

// Each fault: how the bytes are spoilt, where the reader must point and what it must say.
struct Fault {
    const char* name;
    // A plain function pointer is enough, as none of the lambdas in the table captures anything.
    void (*spoil)(DsnBytes&);
    // A position k bytes into the first record is written as -(k + 1), so that the record's own
    // start, -1, stays distinct from the file start, 0.
    std::ptrdiff_t offset;  // from the file start; a negative value counts from the first record
    const char* reason;
};

// Stores the low byte first: 60000, or 0xEA60, becomes 0x60 then 0xEA. Both bytes must already
// exist, since the vector is overwritten and not extended.
void put_u16(DsnBytes& b, std::size_t at, std::uint16_t v) {
    b.bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
    b.bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put_real(DsnBytes& b, std::size_t at, double v) {
    std::memcpy(&b.bytes[at], &v, 8);  // the tests run on little-endian machines only
}

// Each row starts from a fresh builder without records and adds one itself when the fault lies in
// a record. The expected reason is only a part of the message.
const Fault faults[] = {
    {"empty file", [](DsnBytes& b) { b.bytes.clear(); }, 0, "bad magic"},
    {"bad magic", [](DsnBytes& b) { b.bytes[3] = 'X'; }, 0, "bad magic"},
    {"cut inside the version", [](DsnBytes& b) { b.bytes.resize(9); }, 8, "file ends inside"},
    {"unknown version", [](DsnBytes& b) { put_u16(b, 8, 2); }, 8, "unsupported format version 2"},
    {"header length past the end", [](DsnBytes& b) { put_u16(b, 10, 60000); }, 10,
     "beyond the end of the file"},
    {"header length inside the fixed fields", [](DsnBytes& b) { put_u16(b, 10, 5); }, 10,
     "too short for the header texts"},
    {"header length short of the text lengths", [](DsnBytes& b) { put_u16(b, 10, 13); }, 10,
     "too short for the header texts"},
    {"text longer than the header", [](DsnBytes& b) { put_u16(b, 12, 200); }, 12,
     "runs past the header length"},
    {"unknown record type",
     [](DsnBytes& b) {
         b.line({0, 0}, {1, 0}).bytes[b.header_length] = 5;
     },
     -1, "unknown record type 5"},
    {"record header cut short",
     [](DsnBytes& b) {
         b.line({0, 0}, {1, 0}).bytes.resize(b.header_length + 5);
     },
     -1, "truncated record header"},
    {"line cut short",
     [](DsnBytes& b) {
         b.line({0, 0}, {1, 0}).bytes.pop_back();
     },
     -1, "truncated line record: 56 bytes needed, 55 left"},
    {"spline nodes cut short",
     [](DsnBytes& b) {
         // The size is read after the spline has been appended, as the object of a call is
         // evaluated before its arguments since C++17. So 8 bytes go from the record's 140,
         // leaving 132.
         b.spline({{}, {{1, 0}}}).bytes.resize(b.bytes.size() - 8);
     },
     -1, "truncated spline record: 140 bytes needed, 132 left"},
    {"unknown spline type",
     [](DsnBytes& b) {
         b.spline({{}, {{1, 0}}}, 0, 13, 2);
     },
     -11, "unknown spline type 2"},
    {"spline of one node", [](DsnBytes& b) { b.spline({{}}); }, -9, "at least two"},
    {"line end not a number",
     [](DsnBytes& b) {
         b.line({0, 0}, {1, 0});
         // The end point starts 32 bytes into the record, so this spoils its y; the fault is
         // reported at that very component, 40 bytes in.
         put_real(b, b.header_length + 40, std::nan(""));
     },
     -41, "line end is not a finite number"},
    {"arc normal not a unit vector",
     [](DsnBytes& b) {
         b.arc({0, 0}, 1, {1, 0}, 1, 1);
         // Changes only the normal's z, 48 bytes in, yet the expected offset is 32, the start of
         // the normal, because the length belongs to the whole vector.
         put_real(b, b.header_length + 48, 0.5);
     },
     -33, "arc normal is not a unit vector"},
    {"arc begin vector along the normal",
     [](DsnBytes& b) {
         b.arc({0, 0}, 1, {0, 0, 1}, 1, 1);
     },
     -57, "not perpendicular"},
    {"arc of more than a turn",
     [](DsnBytes& b) {
         // The angle of 7 lies just above a full turn of about 6.283.
         b.arc({0, 0}, 1, {1, 0}, 7, 1);
     },
     -81, "more than a full turn"},
    {"arc of negative radius",
     [](DsnBytes& b) {
         b.arc({0, 0}, 1, {1, 0}, 1, -1);
     },
     -89, "radius is negative"},
};

TEST(DsnReader, ReportsEachFaultWithItsOffset) {
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        DsnBytes b;
        f.spoil(b);
        // Undoes the table's encoding: -41 gives header length + 41 - 1, which is 40 bytes into
        // the first record.
        std::size_t expected =
            f.offset >= 0 ? std::size_t(f.offset) : b.header_length - f.offset - 1;
        try {
            b.parse();
            ADD_FAILURE() << "no error";
        } catch (const dsn::FormatError& e) {
            EXPECT_EQ(e.offset(), expected) << e.what();
            EXPECT_NE(e.reason().find(f.reason), std::string::npos) << e.what();
            // Searching backwards from position 0 can match only at the very start, so this
            // requires the message to begin with the offset.
            EXPECT_EQ(std::string(e.what()).rfind("offset " + std::to_string(expected) + ": ", 0),
                      0u);
        }
    }
}

// Every cut of a valid file and every single-byte change either reads or fails with a
// FormatError whose offset lies inside the bytes; nothing else may happen.
TEST(DsnReader, AnyCutOrChangedByteReadsOrFailsCleanly) {
    DsnBytes b;
    b.layer_name(5, 13, "Gear").line({0, 0}, {1, 0}).arc({0, 0}, 1, {1, 0}, 1, 1);
    b.spline({{{0, 0}, {1, 0}}, {{1, 1}, {0, 1}}, {{2, 1}, {1, 0}}});
    const std::vector<std::uint8_t> good = b.bytes;
    auto check = [](const std::vector<std::uint8_t>& bytes) {
        try {
            // Only FormatError is caught; any other exception leaves the lambda and fails the
            // test.
            dsn::parse(bytes);
        } catch (const dsn::FormatError& e) {
            // Equality is allowed because a fault may lie right at the end: the empty input fails
            // at offset 0 with size 0.
            EXPECT_LE(e.offset(), bytes.size());
        }
    };
    // Runs from the empty input up to and including the whole file.
    for (std::size_t n = 0; n <= good.size(); ++n) {
        check(
            std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    }
    for (std::size_t i = 0; i < good.size(); ++i) {
        // These values also reach the special reals: 1.0 is 0x3FF0000000000000, and a top byte of
        // 0x7F or 0xFF turns it into plus or minus infinity.
        for (std::uint8_t v : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(0x7F)}) {
            std::vector<std::uint8_t> changed = good;
            changed[i] = v;
            check(changed);
        }
    }
}

// An input that never ends, of one byte over and over, counting what is read from it.
class EndlessSource : public dsn::ByteSource {
  public:
    explicit EndlessSource(std::vector<std::uint8_t> start, std::uint8_t fill = 0)
        : start_(std::move(start)), fill_(fill) {}
    // Always fills the whole request, so the reader never sees an end of input. The position
    // carries over between calls, which makes read_ both the cursor and the count the tests check.
    std::size_t read(std::uint8_t* to, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i, ++read_) {
            to[i] = read_ < start_.size() ? start_[read_] : fill_;
        }
        return n;
    }
    std::size_t read_ = 0;

  private:
    std::vector<std::uint8_t> start_;
    std::uint8_t fill_;
};

TEST(DsnRecordReader, ReadsTheHeaderAloneBeforeAnyRecord) {
    // Not a design file: refused after the magic's eight bytes, however long the input.
    EndlessSource zeros({});
    // The braces matter: with parentheses the statement would declare a new variable called zeros
    // instead of constructing a reader from the source.
    EXPECT_THROW(dsn::RecordReader{zeros}, dsn::FormatError);
    EXPECT_EQ(zeros.read_, 8u);

    // A header with room for later fields: exactly its bytes are read before the first record
    // is asked for.
    DsnBytes b(30);
    // The fill byte 0xFF becomes the first byte after the header, hence the record type 255
    // expected below.
    EndlessSource after_header(b.bytes, 0xFF);
    dsn::RecordReader reader(after_header);
    EXPECT_EQ(after_header.read_, b.header_length);
    EXPECT_EQ(reader.header().producer, "Cogmaker");
    dsn::Record r;
    try {
        reader.next(r);
        ADD_FAILURE() << "no error";
    } catch (const dsn::FormatError& e) {
        EXPECT_EQ(e.offset(), b.header_length);
        EXPECT_EQ(e.reason(), "unknown record type 255");
    }
}

TEST(DsnRecordReader, GivesRecordsOneByOneFromAnEndlessInputInBoundedMemory) {
    // A line record of zeros, over and over: each is read when asked for, and the reader's
    // buffer does not grow with the records read.
    DsnBytes b;
    b.line({0, 0}, {1, 0});
    // Cuts the header off to get the bytes of a single line record, which are then repeated behind
    // one copy of the header.
    std::vector<std::uint8_t> one(b.bytes.begin() + std::ptrdiff_t(b.header_length), b.bytes.end());
    std::vector<std::uint8_t> start(b.bytes.begin(),
                                    b.bytes.begin() + std::ptrdiff_t(b.header_length));
    for (int i = 0; i < 100000; ++i) start.insert(start.end(), one.begin(), one.end());
    EndlessSource source(start, 0);
    dsn::RecordReader reader(source);
    dsn::Record r;
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(reader.next(r));
        ASSERT_EQ(r.offset, b.header_length + 56u * std::size_t(i));
    }
    // The records take 5,600,000 bytes; the reader may have fetched at most 512 KiB beyond them,
    // so reading ahead is allowed but has a fixed limit.
    EXPECT_LT(source.read_, b.header_length + 56u * 100000 + 512 * 1024);
    EXPECT_THROW(reader.next(r), dsn::FormatError);  // zeros: a record of type 0
}

TEST(DsnReader, ReadFileReportsAMissingFileAsASystemError) {
    // Relies on the working directory having no such folder. Exceptions derived from
    // std::system_error are accepted too.
    EXPECT_THROW(dsn::read_file("no-such-dir/none.dsn"), std::system_error);
}

}  // namespace

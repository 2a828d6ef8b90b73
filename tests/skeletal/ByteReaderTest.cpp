#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "SkeletalFiles.h"

namespace {

// What the placement was shown, and the offset it asks for.
std::vector<std::uint8_t> g_head;
std::size_t g_offset = 0;

std::size_t recordingPlacement(const unsigned char* head, std::size_t size) {
    g_head.assign(head, head + size);
    return g_offset;
}

TEST(ByteReaderFile, APlacedFileStartsWhereItsFirstBytesAskAndReadsWhole) {
    struct Case {
        std::size_t size;
        std::size_t asked;   // what the placement answers
        std::size_t offset;  // where the bytes start
    };
    const Case cases[] = {
        {1, 3, 3},       {100, 1, 1},   {4095, 2, 2}, {4096, 15, 15},
        {4097, 7, 7},    {20000, 0, 0}, {20000, 19, 3},  // offsets are below 16
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", offset asked " + std::to_string(c.asked));
        std::vector<std::uint8_t> bytes(c.size);
        for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
        const std::string file = dir.write("f" + std::to_string(c.size) + ".bin", bytes);
        g_head.clear();
        g_offset = c.asked;
        rv::ByteReader::File read;
        ASSERT_TRUE(rv::ByteReader::ReadFile(file, read, recordingPlacement));
        const std::size_t headSize = std::min<std::size_t>(c.size, 4096);
        EXPECT_EQ(g_head, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + headSize));
        EXPECT_EQ(read.offset, c.offset);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(read.bytes()) % 16, c.offset);
        ASSERT_EQ(read.size, c.size);
        EXPECT_EQ(std::memcmp(read.bytes(), bytes.data(), c.size), 0);
    }
}

TEST(ByteReaderFile, WithoutAPlacementOrBytesThereIsNoOffset) {
    ScratchDir dir;
    std::vector<std::uint8_t> bytes(5000, 0xAB);
    rv::ByteReader::File read;
    ASSERT_TRUE(rv::ByteReader::ReadFile(dir.write("plain.bin", bytes), read));
    EXPECT_EQ(read.offset, 0u);
    ASSERT_EQ(read.size, 5000u);
    EXPECT_EQ(read.bytes()[4999], 0xAB);

    g_head = {1};
    g_offset = 5;
    rv::ByteReader::File empty;
    ASSERT_TRUE(rv::ByteReader::ReadFile(dir.write("empty.bin", {}), empty, recordingPlacement));
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.offset, 0u);
    EXPECT_EQ(g_head, std::vector<std::uint8_t>{1});  // not asked: there is nothing to place

    rv::ByteReader::File missing;
    EXPECT_FALSE(rv::ByteReader::ReadFile(dir / "missing.bin", missing, recordingPlacement));
}

}  // namespace

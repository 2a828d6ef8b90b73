#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "skeletal/ByteReader.h"
#include "tests/skeletal/SkeletalFiles.h"

namespace {

TEST(ByteReaderFile, ReadsEveryByteOfFilesOfAnySize) {
    // Around the sizes where a reader's buffers or chunks could end.
    const std::size_t sizes[] = {0, 1, 100, 4095, 4096, 4097, 20000, 65536, 65537};
    ScratchDir dir;
    for (std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
        rv::ByteReader::File read;
        ASSERT_TRUE(rv::ByteReader::ReadFile(dir.write("f" + std::to_string(size) + ".bin", bytes), read));
        ASSERT_EQ(read.size, size);
        if (size != 0) {
            EXPECT_EQ(std::memcmp(read.bytes(), bytes.data(), size), 0);
        }
    }
}

TEST(ByteReaderFile, AMissingFileOrAFolderIsNoContent) {
    ScratchDir dir;
    rv::ByteReader::File missing;
    EXPECT_FALSE(rv::ByteReader::ReadFile(dir / "missing.bin", missing));
    rv::ByteReader::File folder;
    if (rv::ByteReader::ReadFile(dir.path(), folder)) {
        EXPECT_EQ(folder.size, 0u);
    }
}

TEST(ByteReaderCursor, DecodesLittleEndianFieldsAndConsumesNothingThatDoesNotFit) {
    const unsigned char bytes[] = {0xFF, 0x00, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xC0, 0x3F, 'a', 'b', 'c'};
    rv::ByteReader in(bytes, sizeof bytes);
    std::uint16_t mark = 0;
    std::uint32_t word = 0;
    ASSERT_TRUE(in.U16(mark));
    EXPECT_EQ(mark, 0x00FF);
    ASSERT_TRUE(in.U32(word));
    EXPECT_EQ(word, 0x12345678u);
    float f = 0;
    rv::ByteReader::LoadF32s(&f, in.Take(4), 1);
    EXPECT_EQ(f, 1.5f);

    EXPECT_EQ(in.Left(), 3u);
    EXPECT_FALSE(in.U32(word));  // 3 bytes left: nothing consumed
    EXPECT_EQ(word, 0x12345678u);
    char text[4] = {};
    EXPECT_FALSE(in.Bytes(text, 4));
    EXPECT_EQ(in.Left(), 3u);
    EXPECT_TRUE(in.Bytes(text, 3));
    EXPECT_STREQ(text, "abc");
    EXPECT_FALSE(in.U16(mark));
    EXPECT_TRUE(in.Bytes(text, 0));
}

}  // namespace

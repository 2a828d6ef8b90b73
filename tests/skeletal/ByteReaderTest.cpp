/*
 * Checks the byte reader at two levels. ReadFile loads a whole file if it starts with the expected
 * mark and stays within a bound, and otherwise reports why not and hands back no bytes. The cursor
 * then decodes little-endian fields from memory, and a read that does not fit fails without
 * moving. The mesh and animation readers are run on huge files as well, to see that the mark and
 * the bound spare them the memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "skeletal/Anim.h"
#include "skeletal/ByteReader.h"
#include "skeletal/FileFormats.h"
#include "skeletal/Mesh.h"
#include "tests/skeletal/SkeletalFiles.h"

namespace {

using Found = rv::ByteReader::Found;

// Each block of 256 bytes is the one before it plus one, so a chunk put in the wrong place shows
// up in the comparison. The first two bytes are the mesh mark, without which ReadFile would stop
// at once.
std::vector<std::uint8_t> markedBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
    if (size >= 2) bytes[0] = 0xFF, bytes[1] = 0x00;
    return bytes;
}

TEST(ByteReaderFile, ReadsEveryByteOfFilesOfAnySizeUpToTheBound) {
    // Around the sizes where a reader's buffers or chunks could end; the
    // bound itself is 65537.
    const std::size_t bound = 65537;
    const std::size_t sizes[] = {2, 3, 100, 4095, 4096, 4097, 20000, 65536, 65537};
    ScratchDir dir;
    for (std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::vector<std::uint8_t> bytes = markedBytes(size);
        rv::ByteReader::File read;
        ASSERT_EQ(rv::ByteReader::ReadFile(dir.write("f" + std::to_string(size) + ".bin", bytes), rv::kMeshMark,
                                           bound, read),
                  Found::Read);
        // The mark belongs to the contents: it counts in the size and is compared with the rest.
        ASSERT_EQ(read.size, size);
        EXPECT_EQ(std::memcmp(read.bytes(), bytes.data(), size), 0);
    }
}

TEST(ByteReaderFile, AFileOverTheBoundIsRefusedWithItsSizeAndNothingKept) {
    ScratchDir dir;
    rv::ByteReader::File read;
    ASSERT_EQ(rv::ByteReader::ReadFile(dir.write("big.bin", markedBytes(4097)), rv::kMeshMark, 4096, read),
              Found::TooLarge);
    // The size found is still reported, one over the bound of 4096, so that a caller can name it
    // in a message.
    EXPECT_EQ(read.fileSize, 4097u);
    EXPECT_EQ(read.bytes(), nullptr);
    EXPECT_EQ(read.size, 0u);
}

// A pipe reports no size: what comes through it counts against the bound as
// it is read.
TEST(ByteReaderFile, WhatAPipeBringsIsReadUpToTheBoundAndNoFurther) {
    struct Case {
        std::size_t size;
        Found found;
    };
    const std::size_t bound = 200000;
    // The last two cases bracket the refusal: one byte too many, and far more than is ever read.
    const Case cases[] = {{5000, Found::Read}, {bound, Found::Read}, {bound + 1, Found::TooLarge}, {3 * bound, Found::TooLarge}};
    ScratchDir dir;
    // The writer of a refused pipe finds no reader: its write fails rather
    // than ending the process.
    void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        const std::string fifo = dir / ("pipe" + std::to_string(c.size));
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::vector<std::uint8_t> bytes = markedBytes(c.size);
        // Opening a named pipe waits for the other end, so writer and reader need separate
        // threads.
        std::thread writer([&] {
            const int fd = open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            // A pipe takes only as much as it has room for, so one write may send just a part.
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            // Closing the last writing end is what lets the reader see the end of the data.
            close(fd);
        });
        rv::ByteReader::File read;
        const Found found = rv::ByteReader::ReadFile(fifo, rv::kMeshMark, bound, read);
        // Joined before the assertions, since a failing one leaves the function, and destroying a
        // thread still joinable ends the process.
        writer.join();
        ASSERT_EQ(found, c.found);
        if (found == Found::Read) {
            ASSERT_EQ(read.size, c.size);
            EXPECT_EQ(std::memcmp(read.bytes(), bytes.data(), c.size), 0);
        } else {
            // One byte past the bound settles the matter and reading stops there, so this is the
            // count reached, not the pipe's full length, even for 600000 bytes.
            EXPECT_EQ(read.fileSize, bound + 1);
            EXPECT_EQ(read.bytes(), nullptr);
        }
    }
    std::signal(SIGPIPE, previous);
}

TEST(ByteReaderFile, OnlyTheFirstTwoBytesOfAnotherFormatAreRead) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint16_t mark;
    };
    const Case cases[] = {
        {"an animation", {0xFE, 0x00, 1, 0, 0, 0}, 0x00FE},
        {"byte-swapped", {0x00, 0xFF, 1, 0, 0, 0}, 0xFF00},
        {"one byte", {0xFF}, 0},
        {"empty", {}, 0},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rv::ByteReader::File read;
        ASSERT_EQ(rv::ByteReader::ReadFile(dir.write(std::string(c.what) + ".bin", c.bytes), rv::kMeshMark, 1 << 20,
                                           read),
                  Found::OtherMark);
        // The mark is decoded little-endian, so FE 00 reads as 0x00FE. With fewer than two bytes
        // it stays 0.
        EXPECT_EQ(read.mark, c.mark);
        EXPECT_EQ(read.bytes(), nullptr);
    }
    rv::ByteReader::File folder;
    // A directory has no bytes to offer and counts as another format. CannotOpen is what a path
    // that does not exist gives.
    EXPECT_EQ(rv::ByteReader::ReadFile(dir.path(), rv::kMeshMark, 1 << 20, folder), Found::OtherMark);
    rv::ByteReader::File missing;
    EXPECT_EQ(rv::ByteReader::ReadFile(dir / "missing.bin", rv::kMeshMark, 1 << 20, missing), Found::CannotOpen);
}

// The peak resident memory of this process, in bytes.
long peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this field in units of 1024 bytes.
    return usage.ru_maxrss * 1024L;
}

// Sparse files of 4 GiB as a player might leave them: the readers look at
// their first two bytes and their size, name them on stderr, stay empty and
// take no memory for them.
TEST(BoundedRead, FourGibibyteMeshesAndAnimationsAreRefusedUnreadAndNamed) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> head;
        const char* stdoutLine;  // the fixed line, or "" for none
        const char* stderrText;  // what the line naming the file says after it
    };
    // The files starting with zeros are just as large, yet they are reported for their mark: it is
    // checked before the size. The bound of 268435456 bytes is 256 MiB.
    const Case cases[] = {
        {"Duke.rvm", {0xFF, 0x00}, "", ": 4294967296 bytes, more than the 268435456 a mesh file may hold; not read"},
        {"Zeros.rvm", {0x00, 0x00}, "Not rvm format\n", ": not a mesh file (a mesh starts with the bytes FF 00)"},
        {"Duke_Walk.rva", {0xFE, 0x00}, "",
         ": 4294967296 bytes, more than the 268435456 an animation file may hold; not read"},
        {"Zeros.rva", {0x00, 0x00}, "Not rva format.\n",
         ": not an animation file (an animation starts with the bytes FE 00)"},
    };
    ScratchDir dir;
    const long before = peakResidentBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.write(c.name, c.head);
        // Extending a file this way adds a hole that reads as zeros and takes up no disk blocks.
        // The shift is done in off_t because 4 << 30 does not fit an int.
        if (truncate(file.c_str(), off_t{4} << 30) != 0) GTEST_SKIP() << "no room for a sparse 4 GiB file: " << file;
        CoutCapture out, err(std::cerr);
        // The last letter of the extension, rvm or rva, picks the reader.
        if (std::string(c.name).back() == 'm') {
            rv::Mesh mesh(file, nullptr);
            EXPECT_EQ(mesh.numSurfaces, 0u);
            EXPECT_EQ(mesh.surfaces, nullptr);
            EXPECT_EQ(mesh.numInfluence, 0u);
        } else {
            rv::Anim anim(file);
            EXPECT_EQ(anim.numFrames, 0u);
            EXPECT_EQ(anim.frames, nullptr);
        }
        EXPECT_EQ(out.text(), c.stdoutLine);
        EXPECT_EQ(err.text(), file + c.stderrText + "\n");
    }
    // The peak also covers memory already given back, so a large buffer held only briefly would
    // still raise it.
    EXPECT_LT(peakResidentBytes() - before, 50L << 20);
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
    // The bytes 00 00 C0 3F form 0x3FC00000, which is 1.5 as a float.
    rv::ByteReader::LoadF32s(&f, in.Take(4), 1);
    EXPECT_EQ(f, 1.5f);

    EXPECT_EQ(in.Left(), 3u);
    EXPECT_FALSE(in.U32(word));  // 3 bytes left: nothing consumed
    // A failed read leaves the output variable as it was, as well as the position.
    EXPECT_EQ(word, 0x12345678u);
    char text[4] = {};
    EXPECT_FALSE(in.Bytes(text, 4));
    EXPECT_EQ(in.Left(), 3u);
    EXPECT_TRUE(in.Bytes(text, 3));
    EXPECT_STREQ(text, "abc");
    EXPECT_FALSE(in.U16(mark));
    // Zero bytes fit even at the very end.
    EXPECT_TRUE(in.Bytes(text, 0));
}

TEST(ByteReaderCursor, FitsAnswersForCountsNoFileCouldHoldAndSkipStopsAtTheEnd) {
    const unsigned char bytes[] = {0x00, 0x00, 0x80, 0xBF, 1, 2, 3, 4, 5, 6, 7, 8};
    rv::ByteReader in(bytes, sizeof bytes);
    float f = 0;
    ASSERT_TRUE(in.F32(f));
    EXPECT_EQ(f, -1.0f);
    EXPECT_EQ(in.Offset(), 4u);
    // After the float 8 bytes are left: two items of 4 fit, three do not.
    EXPECT_TRUE(in.Fits(2, 4));
    EXPECT_FALSE(in.Fits(3, 4));
    // Cut to 32 bits this product would be 1 and seem to fit. The next one, 2^62 times 4, comes to
    // 0 in 64 bits, so multiplying in a wider type is not enough either.
    EXPECT_FALSE(in.Fits(0xFFFFFFFFu, 0xFFFFFFFFu));  // the product overflows 32 bits
    EXPECT_FALSE(in.Fits(std::uint64_t{1} << 62, 4));
    EXPECT_TRUE(in.Fits(0xFFFFFFFFu, 0));
    // A skip past the end is refused whole rather than cut short at the end.
    EXPECT_FALSE(in.Skip(9));
    EXPECT_EQ(in.Offset(), 4u);
    EXPECT_TRUE(in.Skip(8));
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_FALSE(in.F32(f));
    EXPECT_EQ(f, -1.0f);
}

}  // namespace

/*
 * Checks the outer form of a glTF file, either JSON text or a GLB container, before it is used,
 * and words what is wrong with it. The first four bytes choose between checkText() and checkGlb(),
 * and both parse the JSON through checkJson(). A document with skins that lack inverse bind
 * matrices is given identity ones and written out anew into fixed. After a successful check, an
 * empty fixed means that the original bytes serve as they are.
 */
#include "tools/rvconvert/GltfCheck.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "skeletal/ByteReader.h"

namespace rvconvert {

namespace {

// The letters as a little-endian number: 'g' is 0x67, the lowest byte.
constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"

// Lowest byte first on every machine, as glTF wants it: kJsonChunk comes out as the bytes 4A 53 4F
// 4E, "JSON".
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes make 24 bits, cut into four digits of 6 bits. The float 1.0 starts with 00
        // 00 80, which gives 0, 0, 2, 0 and so "AACA". Bytes past the end count as 0 and their
        // digits become '=': one matrix of 64 bytes leaves a single byte over and ends in "==".
        const std::uint32_t n = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

using Json = nlohmann::ordered_json;  // members stay in the file's order

constexpr int kMaxDepth = 512;  // far deeper than any model; bounds the writer's recursion

// Creates the member when it is missing and replaces one that is not an array. A new key can move
// the document's other members, so a reference from an earlier call must not be used after the
// next one.
Json& arrayMember(Json& object, const char* key) {
    Json& member = object[key];
    if (!member.is_array()) member = Json::array();
    return member;
}

// Gives every skin without inverse bind matrices an accessor of identity
// matrices, one per joint, in a buffer of its own. True when it changed any.
// Indices are taken afresh for each skin: adding to one array may move the
// others' items.
bool addIdentityBindMatrices(Json& document) {
    // contains() comes first because operator[] on a document without skins would add the key.
    if (!document.is_object() || !document.contains("skins") || !document["skins"].is_array()) return false;
    bool changed = false;
    for (std::size_t s = 0; s < document["skins"].size(); ++s) {
        const Json& skin = document["skins"][s];
        if (!skin.is_object() || skin.contains("inverseBindMatrices")) continue;
        const auto joints = skin.find("joints");
        if (joints == skin.end() || !joints->is_array() || joints->empty()) continue;
        // Copied now, since skin and joints may no longer be valid once arrayMember() has added a
        // member to the document.
        const std::size_t count = joints->size();
        std::vector<std::uint8_t> data;
        data.reserve(count * 64);
        for (std::size_t j = 0; j < count; ++j)
            for (int k = 0; k < 16; ++k) {
                // Elements 0, 5, 10 and 15 are the diagonal, whether the matrix is stored by rows
                // or by columns.
                const float value = k % 5 == 0 ? 1.0f : 0.0f;
                std::uint32_t bits;
                std::memcpy(&bits, &value, 4);
                putU32(data, bits);
            }
        Json& buffers = arrayMember(document, "buffers");
        // The size before the push is the new item's index. Adding at the end keeps the indices
        // already used in the file valid.
        const std::size_t buffer = buffers.size();
        buffers.push_back({{"byteLength", data.size()},
                           {"uri", "data:application/octet-stream;base64," + base64(data)}});
        Json& views = arrayMember(document, "bufferViews");
        const std::size_t view = views.size();
        views.push_back({{"buffer", buffer}, {"byteLength", data.size()}});
        Json& accessors = arrayMember(document, "accessors");
        const std::size_t accessor = accessors.size();
        // 5126 is glTF's code for 32-bit floats. Two joints make two MAT4 of 64 bytes each, which
        // fill the 128 bytes of the view.
        accessors.push_back({{"bufferView", view}, {"componentType", 5126}, {"count", count}, {"type", "MAT4"}});
        document["skins"][s]["inverseBindMatrices"] = accessor;
        changed = true;
    }
    return changed;
}

// Reads a document strictly (RFC 8259: no comments, no trailing commas, no
// NaN or Infinity); false with "JSON syntax error<where>, line L, column C:
// what" in error. tooLong is set when the document is followed by more
// than white space.
bool checkJson(const std::string& text, const std::string& where, std::string& error, Json& document,
               bool* tooLong = nullptr) {
    struct TooDeep {};
    try {
        // The callback throws because returning false would only drop the value and let the parser
        // go on. TooDeep is a type of its own, so the library's exceptions cannot be mistaken for
        // it.
        document = Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxDepth) throw TooDeep{};
            return true;
        });
        return true;
    } catch (const TooDeep&) {
        error = "JSON syntax error" + where + ": nested more than " + std::to_string(kMaxDepth) + " levels deep";
    } catch (const Json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 12: syntax error while parsing ..."
        std::string what = e.what();
        const std::size_t at = what.find(" at line ");
        what = at == std::string::npos ? what : what.substr(at + 4);
        const std::size_t colon = what.find(": ");
        if (colon != std::string::npos && what.compare(colon + 2, 13, "syntax error ") == 0) what.erase(colon + 2, 13);
        error = "JSON syntax error" + where + ", " + what;
        if (tooLong) *tooLong = what.find("expected end of input") != std::string::npos;
    } catch (const Json::exception& e) {  // a number too large for a double, say
        // Drops the library's tag in brackets: "[json.exception.out_of_range.406] number overflow
        // ..." keeps "number overflow ...".
        std::string what = e.what();
        const std::size_t bracket = what.find("] ");
        error = "JSON syntax error" + where + ": " + (bracket == std::string::npos ? what : what.substr(bracket + 2));
    }
    return false;
}

}  // namespace

bool GltfCheck::isGltf(const std::string& path) {
    auto endsWith = [&](const char* ext) {
        const std::size_t n = std::strlen(ext);
        if (path.size() < n) return false;
        // Only the path's letters are lowered, so ext must be given in lower case.
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != ext[i]) return false;
        return true;
    };
    // The name is enough, and the file is not opened; other names are judged by their first four
    // bytes.
    if (endsWith(".gltf") || endsWith(".glb")) return true;
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && std::memcmp(magic, "glTF", 4) == 0;
}

namespace {

// Part of a file: size bytes from offset into out; false when they cannot be read.
using Reader = std::function<bool(std::size_t offset, std::size_t size, std::vector<std::uint8_t>& out)>;

// GLB: a 12-byte header (magic, version, length), then chunks of (length,
// type, data): JSON first, then an optional binary one. Only the headers and
// the JSON chunk are read, unless the file must be fixed.
bool checkGlb(std::size_t fileSize, const Reader& read, std::string& error, std::vector<std::uint8_t>& fixed) {
    std::vector<std::uint8_t> header;
    // The size is tested before the read, here and for the chunks below, because a Reader need not
    // check its range.
    if (fileSize < 12 || !read(0, 12, header)) {
        error = "the GLB file is " + std::to_string(fileSize) + " bytes, shorter than its 12-byte header";
        return false;
    }
    const std::uint32_t version = rv::ByteReader::Load32(&header[4]);
    const std::uint32_t totalLength = rv::ByteReader::Load32(&header[8]);
    if (version != 2) {
        error = "GLB version " + std::to_string(version) + "; only glTF 2.0 is read";
        return false;
    }
    if (totalLength != fileSize) {
        error = "the GLB header gives a length of " + std::to_string(totalLength) + " bytes, but the file has " +
                std::to_string(fileSize);
        return false;
    }
    Json document;
    std::size_t at = 12, jsonEnd = 0;
    for (unsigned chunk = 0; at < fileSize; ++chunk) {
        std::vector<std::uint8_t> chunkHeader;
        // fileSize - at cannot wrap, since the loop runs only while at is below fileSize.
        if (fileSize - at < 8 || !read(at, 8, chunkHeader)) {
            error = "GLB chunk " + std::to_string(chunk) + " at byte " + std::to_string(at) +
                    ": its 8-byte header is cut short";
            return false;
        }
        const std::uint32_t length = rv::ByteReader::Load32(&chunkHeader[0]);
        const std::uint32_t type = rv::ByteReader::Load32(&chunkHeader[4]);
        const std::string name = type == kJsonChunk ? " (JSON)" : type == kBinChunk ? " (BIN)" : "";
        const std::size_t left = fileSize - at - 8;
        if (length > left) {
            error = "GLB chunk " + std::to_string(chunk) + name + " at byte " + std::to_string(at) + " gives a length of " +
                    std::to_string(length) + " bytes, but only " + std::to_string(left) + " follow";
            return false;
        }
        if (chunk == 0) {
            std::vector<std::uint8_t> bytes;
            if (type != kJsonChunk || !read(at + 8, length, bytes)) {
                error = "GLB chunk 0 is not the JSON chunk";
                return false;
            }
            std::string json(bytes.begin(), bytes.end());
            while (!json.empty() && json.back() == '\0') json.pop_back();  // padding that some exporters write
            // Text after the end of the document means that the chunk's length reaches past its
            // JSON, so the message then names the length instead of a place in the text.
            bool tooLong = false;
            if (!checkJson(json, " in the GLB's JSON chunk", error, document, &tooLong)) {
                if (tooLong)
                    error = "GLB chunk 0 (JSON) gives a length of " + std::to_string(length) +
                            " bytes, more than its JSON text";
                return false;
            }
            jsonEnd = at + 8 + length;
        }
        // length was compared with what is left, so at never passes fileSize and the loop ends
        // exactly on it.
        at += 8 + length;
    }
    if (jsonEnd == 0) {
        error = "the GLB file has no JSON chunk";
        return false;
    }
    if (addIdentityBindMatrices(document)) {
        // GLB chunks are aligned to 4 bytes and a JSON chunk is filled up with spaces: 1001
        // characters become 1004, and the chunk's length counts the padding.
        std::string text = document.dump();
        while (text.size() % 4) text += ' ';
        // The chunks after the JSON are copied with their headers, unchanged. The new matrices sit
        // in the JSON as a data URI, so the binary chunk need not grow. rest is empty when nothing
        // follows.
        std::vector<std::uint8_t> rest;
        if (!read(jsonEnd, fileSize - jsonEnd, rest)) {
            error = "cannot read the GLB file's binary chunk";
            return false;
        }
        fixed = header;
        putU32(fixed, static_cast<std::uint32_t>(text.size()));
        putU32(fixed, kJsonChunk);
        fixed.insert(fixed.end(), text.begin(), text.end());
        fixed.insert(fixed.end(), rest.begin(), rest.end());
        // The total is known only once every part is in place, so the old length copied with the
        // header, bytes 8 to 11, is overwritten last.
        const std::uint32_t total = static_cast<std::uint32_t>(fixed.size());
        for (int i = 0; i < 4; ++i) fixed[8 + i] = static_cast<std::uint8_t>(total >> (8 * i));
    }
    return true;
}

bool checkText(const std::vector<std::uint8_t>& bytes, std::string& error, std::vector<std::uint8_t>& fixed) {
    Json document;
    if (!checkJson(std::string(bytes.begin(), bytes.end()), "", error, document)) return false;
    // Text that needs no matrices leaves fixed empty, and so keeps its own spacing and bytes.
    if (addIdentityBindMatrices(document)) {
        const std::string text = document.dump();
        fixed.assign(text.begin(), text.end());
    }
    return true;
}

}  // namespace

bool GltfCheck::check(const std::vector<std::uint8_t>& bytes, std::string& error, std::vector<std::uint8_t>& fixed) {
    fixed.clear();
    // Whatever lacks the magic number is taken for JSON text; fewer than 4 bytes could not even be
    // loaded to compare.
    if (bytes.size() < 4 || rv::ByteReader::Load32(bytes.data()) != kGlbMagic) return checkText(bytes, error, fixed);
    return checkGlb(bytes.size(), [&bytes](std::size_t offset, std::size_t size, std::vector<std::uint8_t>& out) {
        // Does not check the range: checkGlb() asks only for parts it has already compared with
        // the size passed here.
        out.assign(bytes.begin() + offset, bytes.begin() + offset + size);
        return true;
    }, error, fixed);
}

bool GltfCheck::checkFile(const std::string& path, std::string& error, std::vector<std::uint8_t>& fixed) {
    fixed.clear();
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    // A file that did not open shows up here too, as the failed stream makes tellg() return -1.
    if (!in || end < 0) {
        error = "cannot read the file";
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(end);
    const Reader read = [&in](std::size_t offset, std::size_t count, std::vector<std::uint8_t>& out) {
        out.resize(count);
        // An earlier read that failed leaves its error bits set, and seekg() would then fail as
        // well.
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count)));
    };
    std::vector<std::uint8_t> magic;
    // A GLB is read in pieces, so a large binary chunk is not loaded unless the file must be
    // fixed.
    if (size >= 4 && read(0, 4, magic) && rv::ByteReader::Load32(magic.data()) == kGlbMagic)
        return checkGlb(size, read, error, fixed);
    std::vector<std::uint8_t> bytes;
    // JSON text is read whole. An empty file passes this read and is then refused by the parser as
    // a syntax error.
    if (!read(0, size, bytes)) {
        error = "cannot read the file";
        return false;
    }
    return checkText(bytes, error, fixed);
}

}  // namespace rvconvert

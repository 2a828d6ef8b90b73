#ifndef VELMORAK_TOOLS_RVCONVERT_JSONVALUE_H
#define VELMORAK_TOOLS_RVCONVERT_JSONVALUE_H

// A JSON document as a tree, read strictly (RFC 8259: no comments, no
// trailing commas, no NaN or Infinity) with the line of the first error, and
// written back compactly. Numbers and strings keep the text they were
// written as, so that a document read and written again means the same.

#include <string>
#include <utility>
#include <vector>

namespace rvconvert {

class JsonValue {
public:
    enum class Type { Null, Boolean, Number, String, Array, Object };

    JsonValue() = default;
    static JsonValue number(const std::string& text);
    static JsonValue string(const std::string& text);  // text without escapes to add
    static JsonValue array();
    static JsonValue object();

    // Reads a whole document; false with "line N: what is wrong" in error.
    static bool parse(const std::string& text, JsonValue& out, std::string& error);
    std::string write() const;

    Type type() const { return _type; }
    const std::string& text() const { return _text; }  // a number's or a string's text, as written

    // An object's member, or nullptr.
    JsonValue* member(const std::string& key);
    const JsonValue* member(const std::string& key) const;
    void set(const std::string& key, JsonValue value);
    // An array's items.
    std::vector<JsonValue>& items() { return _items; }
    const std::vector<JsonValue>& items() const { return _items; }

private:
    Type _type = Type::Null;
    std::string _text;
    std::vector<JsonValue> _items;                            // array items
    std::vector<std::pair<std::string, JsonValue>> _members;  // object members, in order

    friend class JsonReader;
};

}  // namespace rvconvert

#endif

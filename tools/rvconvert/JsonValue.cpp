/*
 * Reads JSON text into a tree of JsonValue and writes such a tree back as text. JsonReader is a
 * recursive descent parser: one cursor, _at, moves forward through the text, value() chooses by
 * the first character, and array() and object() call value() again for what they hold. Strings and
 * numbers are kept as the characters written, not converted, so write() gives them back unchanged.
 * A failure stores its message and returns false up through the calls. Between parse() and
 * write(), member() and set() look up and change an object's members.
 */
#include "tools/rvconvert/JsonValue.h"

#include <cctype>
#include <cstring>

namespace rvconvert {

namespace {

constexpr unsigned kMaxDepth = 512;  // far deeper than any model; bounds the recursion

}  // namespace

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : _text(text) {}

    bool document(JsonValue& out, std::string& error) {
        skipSpace();
        if (!value(out, 0)) {
            error = _error;
            return false;
        }
        // Space after the value, such as a final newline, is allowed; anything else there is an
        // error, as in "{} x".
        skipSpace();
        if (_at < _text.size()) {
            error = where() + "text after the end of the document";
            return false;
        }
        return true;
    }

private:
    std::string where() const {
        unsigned line = 1;
        // Counts the newlines before the cursor, from the start of the text. This runs only on
        // failure, so reading a good file does not pay for it.
        for (std::size_t i = 0; i < _at && i < _text.size(); ++i) line += _text[i] == '\n';
        return "line " + std::to_string(line) + ": ";
    }

    // Returns false so that a caller can report and leave in one statement. The first message
    // stands.
    bool fail(const std::string& what) {
        if (_error.empty()) _error = where() + what;
        return false;
    }

    std::string found() const {
        if (_at >= _text.size()) return "the end of the file";
        std::size_t end = _at;
        // Takes the first character whatever it is, then letters and digits up to 12 in all: at
        // "tru," it quotes 'tru', at "}" just '}'.
        while (end < _text.size() && end - _at < 12 && (std::isalnum(static_cast<unsigned char>(_text[end])) || end == _at))
            ++end;
        return "'" + _text.substr(_at, end - _at) + "'";
    }

    void skipSpace() {
        while (_at < _text.size() &&
               (_text[_at] == ' ' || _text[_at] == '\t' || _text[_at] == '\n' || _text[_at] == '\r'))
            ++_at;
    }

    // Moves the cursor only on a match. What follows the word is not looked at: in "[truex]" the
    // "true" is taken, and array() then complains of 'x'.
    bool literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (_text.compare(_at, n, word) != 0) return false;
        _at += n;
        return true;
    }

    bool value(JsonValue& out, unsigned depth) {
        // The outermost value has depth 0 and each array or object adds 1, so a value at depth 513
        // is refused.
        if (depth > kMaxDepth) return fail("nested more than " + std::to_string(kMaxDepth) + " levels deep");
        if (_at >= _text.size()) return fail("the file ends where a value should be");
        const char ch = _text[_at];
        if (ch == '{') return object(out, depth);
        if (ch == '[') return array(out, depth);
        if (ch == '"') {
            out._type = JsonValue::Type::String;
            return string(out._text);
        }
        if (ch == '-' || (ch >= '0' && ch <= '9')) return number(out);
        for (const char* word : {"true", "false"})
            if (literal(word)) {
                out._type = JsonValue::Type::Boolean;
                out._text = word;
                return true;
            }
        if (literal("null")) {
            out._type = JsonValue::Type::Null;
            return true;
        }
        // Not JSON, but some writers put them out for floats, so they get a message of their own.
        if (_text.compare(_at, 3, "NaN") == 0 || _text.compare(_at, 8, "Infinity") == 0)
            return fail(found() + " is not a JSON number (JSON has no NaN or Infinity)");
        return fail("expected a value, found " + found());
    }

    bool number(JsonValue& out) {
        const std::size_t start = _at;
        if (_text[_at] == '-') ++_at;
        if (_text.compare(_at, 8, "Infinity") == 0)
            return fail("'-Infinity' is not a JSON number (JSON has no NaN or Infinity)");
        // Moves over a run of digits and tells whether there was at least one, which JSON wants in
        // each part of a number.
        auto digits = [&] {
            const std::size_t from = _at;
            while (_at < _text.size() && std::isdigit(static_cast<unsigned char>(_text[_at]))) ++_at;
            return _at > from;
        };
        // A leading zero stands alone. Of "012" only "0" is taken, and the caller then fails on
        // the "12" left over.
        if (_at < _text.size() && _text[_at] == '0') ++_at;
        else if (!digits()) return fail("a number without digits");
        if (_at < _text.size() && _text[_at] == '.') {
            ++_at;
            if (!digits()) return fail("a number without digits after its point");
        }
        if (_at < _text.size() && (_text[_at] == 'e' || _text[_at] == 'E')) {
            ++_at;
            if (_at < _text.size() && (_text[_at] == '+' || _text[_at] == '-')) ++_at;
            if (!digits()) return fail("a number without digits in its exponent");
        }
        out._type = JsonValue::Type::Number;
        // Keeping the text avoids a round trip through a double: "1.50" is written back as "1.50".
        out._text = _text.substr(start, _at - start);
        return true;
    }

    bool string(std::string& out) {
        // Enters with the cursor on the opening quote and leaves it just past the closing one.
        const std::size_t start = ++_at;
        while (_at < _text.size() && _text[_at] != '"') {
            // Unsigned, so that the bytes of UTF-8 text, 0x80 and up, are not negative and taken
            // for control characters.
            const unsigned char ch = static_cast<unsigned char>(_text[_at]);
            if (ch < 0x20) return fail(ch == '\n' ? "a string runs past the end of its line" : "a control character in a string");
            if (ch == '\\') {
                // Stepping onto the escaped character here keeps the quote in \" from ending the
                // string.
                ++_at;
                if (_at >= _text.size()) break;
                const char e = _text[_at];
                if (e == 'u') {
                    for (int i = 1; i <= 4; ++i)
                        if (_at + i >= _text.size() || !std::isxdigit(static_cast<unsigned char>(_text[_at + i])))
                            return fail("a \\u escape without four hex digits");
                    // Leaves the cursor on the last hex digit; the step at the end of the loop
                    // passes it.
                    _at += 4;
                } else if (!std::strchr("\"\\/bfnrt", e)) {
                    return fail(std::string("'\\") + e + "' is not a JSON escape");
                }
            }
            ++_at;
        }
        if (_at >= _text.size()) return fail("a string is not closed before the end of the file");
        out = _text.substr(start, _at - start);  // as written, escapes included
        ++_at;
        return true;
    }

    bool array(JsonValue& out, unsigned depth) {
        out._type = JsonValue::Type::Array;
        ++_at;
        skipSpace();
        // The empty array is dealt with here, so a ']' met at the top of the loop can only follow
        // a comma.
        if (_at < _text.size() && _text[_at] == ']') return ++_at, true;
        for (;;) {
            skipSpace();
            if (_at < _text.size() && _text[_at] == ']') return fail("a comma before ']'");
            // The item is added first and read in place, so after a failure the tree holds what
            // was read so far.
            out._items.emplace_back();
            if (!value(out._items.back(), depth + 1)) return false;
            skipSpace();
            if (_at < _text.size() && _text[_at] == ',') {
                ++_at;
                continue;
            }
            if (_at < _text.size() && _text[_at] == ']') return ++_at, true;
            return fail("expected ',' or ']' in an array, found " + found());
        }
    }

    bool object(JsonValue& out, unsigned depth) {
        out._type = JsonValue::Type::Object;
        ++_at;
        skipSpace();
        if (_at < _text.size() && _text[_at] == '}') return ++_at, true;
        for (;;) {
            skipSpace();
            if (_at < _text.size() && _text[_at] == '}') return fail("a comma before '}'");
            if (_at >= _text.size() || _text[_at] != '"')
                return fail("expected a member name in quotes, found " + found());
            std::string key;
            if (!string(key)) return false;
            skipSpace();
            if (_at >= _text.size() || _text[_at] != ':') return fail("expected ':' after \"" + key + "\", found " + found());
            ++_at;
            skipSpace();
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            // Members keep the order of the file, and a repeated key is kept too: write() gives
            // out both, while member() finds the first.
            out._members.emplace_back(key, std::move(item));
            skipSpace();
            if (_at < _text.size() && _text[_at] == ',') {
                ++_at;
                continue;
            }
            if (_at < _text.size() && _text[_at] == '}') return ++_at, true;
            return fail("expected ',' or '}' in an object, found " + found());
        }
    }

    // Held by reference, so the text must outlive the reader; parse() uses the reader within a
    // single statement.
    const std::string& _text;
    std::size_t _at = 0;
    std::string _error;
};

// The text is not checked and goes into the output as it is, so it must already be a valid JSON
// number.
JsonValue JsonValue::number(const std::string& text) {
    JsonValue v;
    v._type = Type::Number;
    v._text = text;
    return v;
}

// Takes the text as it stands between the quotes in a file: a quote, backslash or control
// character in it must already be escaped, since write() adds no escapes.
JsonValue JsonValue::string(const std::string& text) {
    JsonValue v;
    v._type = Type::String;
    v._text = text;
    return v;
}

JsonValue JsonValue::array() {
    JsonValue v;
    v._type = Type::Array;
    return v;
}

JsonValue JsonValue::object() {
    JsonValue v;
    v._type = Type::Object;
    return v;
}

bool JsonValue::parse(const std::string& text, JsonValue& out, std::string& error) {
    // Cleared first, since array() and object() append to what is there. After a failure it may
    // hold part of a document.
    out = JsonValue();
    return JsonReader(text).document(out, error);
}

// Builds the text recursively without any spaces: { "a" : [1, 2.0] } comes back as {"a":[1,2.0]}.
std::string JsonValue::write() const {
    switch (_type) {
        case Type::Null: return "null";
        case Type::Boolean:
        case Type::Number: return _text;
        case Type::String: return "\"" + _text + "\"";
        case Type::Array: {
            std::string out = "[";
            for (std::size_t i = 0; i < _items.size(); ++i) out += (i ? "," : "") + _items[i].write();
            return out + "]";
        }
        case Type::Object: {
            std::string out = "{";
            for (std::size_t i = 0; i < _members.size(); ++i)
                out += (i ? ",\"" : "\"") + _members[i].first + "\":" + _members[i].second.write();
            return out + "}";
        }
    }
    return "null";
}

JsonValue* JsonValue::member(const std::string& key) {
    for (auto& m : _members)
        if (m.first == key) return &m.second;
    return nullptr;
}

const JsonValue* JsonValue::member(const std::string& key) const {
    for (const auto& m : _members)
        if (m.first == key) return &m.second;
    return nullptr;
}

// A replaced member keeps its place and a new one goes last. Call it on an object: the type is not
// changed here, and write() gives out members only for an object. Do not count on a pointer from
// member() after a new key is added.
void JsonValue::set(const std::string& key, JsonValue value) {
    if (JsonValue* existing = member(key)) *existing = std::move(value);
    else _members.emplace_back(key, std::move(value));
}

}  // namespace rvconvert

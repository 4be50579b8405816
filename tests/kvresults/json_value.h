// A small strict JSON reader for checking what kvresults prints: objects,
// arrays, strings (with their escapes), numbers, true, false and null, as
// RFC 8259 has them. Anything else, or anything after the value, is an
// error: parse gives false.
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvjson {

// One parsed JSON value, with kind saying which field holds it: flag for booleans, text for
// strings and numbers, items for arrays and members for objects.
struct Value {
    enum Kind { null, boolean, number, string, array, object } kind = null;
    bool flag = false;
    std::string text;  // a string's contents, or a number as written
    std::vector<Value> items;
    std::map<std::string, Value> members;

    // A missing key gives a shared static null Value instead of throwing, so lookups can be
    // chained as in doc["comparison"]["index"], and a missing member reads as kind null with empty
    // text.
    const Value& operator[](const std::string& key) const
    {
        static const Value none;
        auto it = members.find(key);
        return it == members.end() ? none : it->second;
    }
    bool has(const std::string& key) const { return members.count(key) != 0; }
    // Converts text with std::stod, which throws when text holds no number, as it does for a null
    // or missing value.
    double as_number() const { return std::stod(text); }
};

class Reader {
public:
    // Only a reference to s is kept, so the string must outlive the Reader.
    explicit Reader(const std::string& s) : s_(s) {}

    bool parse(Value* out)
    {
        // Succeeds only when one whole value is read and nothing but whitespace follows it: "1 2"
        // fails here, and so does "01", since num stops after the leading 0.
        if (!value(out, 0)) return false;
        space();
        return p_ == s_.size();
    }

private:
    void space()
    {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\t' || s_[p_] == '\r')) ++p_;
    }
    // Skips whitespace first, so any structural character may be preceded by spaces; c is consumed
    // only on a match.
    bool take(char c)
    {
        space();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool word(const char* w)
    {
        const std::string k(w);
        if (s_.compare(p_, k.size(), k) != 0) return false;
        p_ += k.size();
        return true;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // Appends the quoted string's contents to out and leaves p_ just past the closing quote;
    // reaching the end of input before that quote fails.
    bool str(std::string* out)
    {
        if (!take('"')) return false;
        while (p_ < s_.size()) {
            // The unsigned cast keeps bytes of 0x80 and above from comparing below 0x20, so UTF-8
            // bytes are copied unchecked while raw control characters fail.
            const auto c = static_cast<unsigned char>(s_[p_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                *out += static_cast<char>(c);
                continue;
            }
            if (p_ >= s_.size()) return false;
            const char e = s_[p_++];
            switch (e) {
            case '"': case '\\': case '/': *out += e; break;
            case 'b': *out += '\b'; break;
            case 'f': *out += '\f'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'u': {
                // The four hex digits must be present and valid, but their value is not decoded.
                if (p_ + 4 > s_.size()) return false;
                for (int i = 0; i < 4; ++i) {
                    const char h = s_[p_++];
                    if (!digit(h) && !(h >= 'a' && h <= 'f') && !(h >= 'A' && h <= 'F')) return false;
                }
                *out += "\\u?";  // kept as a marker; kvresults never writes one
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    // Matches the JSON number grammar and stores the span exactly as written, e.g. "-0.5e+3"; "-",
    // "1." and "1e" all fail.
    bool num(std::string* out)
    {
        const size_t start = p_;
        if (p_ < s_.size() && s_[p_] == '-') ++p_;
        if (p_ >= s_.size() || !digit(s_[p_])) return false;
        // A leading zero takes no further integer digits, so "007" reads as "0" and the rest is
        // left for the caller to reject.
        if (s_[p_] == '0') ++p_;
        else while (p_ < s_.size() && digit(s_[p_])) ++p_;
        if (p_ < s_.size() && s_[p_] == '.') {
            ++p_;
            if (p_ >= s_.size() || !digit(s_[p_])) return false;
            while (p_ < s_.size() && digit(s_[p_])) ++p_;
        }
        if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
            ++p_;
            if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
            if (p_ >= s_.size() || !digit(s_[p_])) return false;
            while (p_ < s_.size() && digit(s_[p_])) ++p_;
        }
        *out = s_.substr(start, p_ - start);
        return true;
    }

    bool value(Value* v, int depth)
    {
        // A value nested inside more than 64 arrays or objects fails, which bounds the recursion.
        if (depth > 64) return false;
        space();
        if (p_ >= s_.size()) return false;
        const char c = s_[p_];
        if (c == '{') {
            ++p_;
            v->kind = Value::object;
            if (take('}')) return true;
            do {
                std::string key;
                Value member;
                space();
                // The member is parsed into its own Value and inserted only after key, colon and
                // value all succeed.
                if (!str(&key) || !take(':') || !value(&member, depth + 1)) return false;
                if (v->members.count(key) != 0) return false;  // a key twice is a fault of the writer
                v->members.emplace(key, member);
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++p_;
            v->kind = Value::array;
            if (take(']')) return true;
            do {
                Value item;
                if (!value(&item, depth + 1)) return false;
                v->items.push_back(item);
            } while (take(','));
            return take(']');
        }
        if (c == '"') {
            v->kind = Value::string;
            return str(&v->text);
        }
        if (word("true")) { v->kind = Value::boolean; v->flag = true; return true; }
        if (word("false")) { v->kind = Value::boolean; return true; }
        if (word("null")) { v->kind = Value::null; return true; }
        v->kind = Value::number;
        return num(&v->text);
    }

    const std::string& s_;
    size_t p_ = 0;
};

// Parses the whole text into out and returns false on any error; out may then hold a partly filled
// value.
inline bool parse(const std::string& text, Value* out) { return Reader(text).parse(out); }

}  // namespace kvjson

/*
 * Turns the JSON text of a stored row into a game object without building a JSON tree. A small
 * cursor-based reader walks the text once, and the field and access-list readers are callbacks run
 * on it, member by member. Any form they do not know makes them return false, and that result
 * travels up to the object filler, which then builds the whole tree and fills the object from that
 * instead. Fields are gathered before the object is touched, so a refused text leaves no half-read
 * fields behind.
 */
#include "services/cloud/stored_row.h"

#include <charconv>
#include <utility>
#include <vector>

#include "platform/access/cloud_object_access.h"
#include "services/cloud/cloud_checks.h"

namespace pa::cloud {
namespace {

// A strict reader of the JSON the store writes: objects, strings, numbers, booleans and null.
// Anything else (arrays, a malformed text) makes it fail, and the caller takes the slow road.
class TextReader {
 public:
  // Keeps only a view, so the text must outlive the reader. A method that returns false may leave
  // the position partway through a value; callers give up on the whole text rather than try
  // another form.
  explicit TextReader(std::string_view text) : text_(text) {}

  bool AtEnd() {
    SkipSpace();
    return pos_ == text_.size();
  }
  bool Take(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Answers '\0' at the end of the text, which ReadValue sends to Number, where it fails for want
  // of digits.
  char Peek() {
    SkipSpace();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  // Calls `member(key)` for each member of an object; `member` reads the value.
  template <typename Member>
  bool Object(Member&& member) {
    // A comma must be followed by another key, so {"a":1,} is refused. One key buffer serves all
    // members of an object, so `member` has to copy a key it wants to keep; a nested object has
    // its own buffer.
    if (!Take('{')) return false;
    if (Take('}')) return true;
    std::string key;
    do {
      if (!String(key) || !Take(':') || !member(key)) return false;
    } while (Take(','));
    return Take('}');
  }
  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    while (pos_ < text_.size()) {
      // Plain characters in one piece: most strings have no escape at all.
      std::size_t run = pos_;
      while (run < text_.size() && text_[run] != '"' && text_[run] != '\\' &&
             static_cast<unsigned char>(text_[run]) >= 0x20) {
        ++run;
      }
      out.append(text_, pos_, run - pos_);
      pos_ = run;
      if (pos_ == text_.size()) return false;
      char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') return false;  // a control character
      if (pos_ == text_.size()) return false;
      switch (char e = text_[pos_++]) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          if (!Unicode(out)) return false;
          break;
        default:
          return false;
      }
    }
    // Reached when the text ends right after an escape, before the closing quote.
    return false;
  }
  bool Bool(bool& out) {
    if (Word("true")) return out = true, true;
    if (Word("false")) return out = false, true;
    return false;
  }
  bool Null() { return Word("null"); }
  // A number as the store's writer prints it: an integer when it has no fraction or exponent.
  bool Number(CloudValue& out) {
    SkipSpace();
    std::size_t start = pos_;
    bool integral = true;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      // Only gathers characters that can occur in a number; from_chars judges their order below.
      // "1-2" is gathered whole, but parsing stops after the 1, so `end` differs from `last` and
      // the number is refused.
      if (c == '.' || c == 'e' || c == 'E') {
        integral = false;
      } else if (!(c == '-' || c == '+' || (c >= '0' && c <= '9'))) {
        break;
      }
      ++pos_;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    // Also where values of unknown form end up: for '[' nothing is gathered, so an array fails
    // here.
    if (first == last) return false;
    if (integral) {
      std::int64_t i = 0;
      auto [end, ec] = std::from_chars(first, last, i);
      if (ec != std::errc() || end != last) return false;  // beyond 64 bits: the slow road
      out = i;
      return true;
    }
    double d = 0;
    auto [end, ec] = std::from_chars(first, last, d);
    if (ec != std::errc() || end != last) return false;
    out = d;
    return true;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\t' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool Word(std::string_view word) {
    SkipSpace();
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  // Needs exactly four hex digits and takes either case; 16 marks a character that is none. "00e9"
  // gives 14 * 16 + 9 = 233.
  bool Hex4(unsigned& out) {
    if (text_.size() - pos_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      unsigned digit = c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : 16;
      if (digit == 16) return false;
      out = out * 16 + digit;
    }
    return true;
  }
  // \uXXXX, with a surrogate pair for characters beyond the first plane, as UTF-8.
  bool Unicode(std::string& out) {
    unsigned code = 0;
    if (!Hex4(code)) return false;
    // A low surrogate has no meaning without a high one before it.
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      unsigned low = 0;
      if (text_.substr(pos_, 2) != "\\u") return false;
      pos_ += 2;
      if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    // The lead byte tells the length and each following byte carries six bits. 0xE9 takes the
    // two-byte form, C3 A9; 0x1F600 takes the four-byte form, F0 9F 98 80.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// {"__type": "Pointer", "className": ..., "objectId": ...}, as DecodeValue accepts it.
bool ReadPointer(TextReader& in, CloudValue& out) {
  std::string type, className, objectId, text;
  bool ok = in.Object([&](const std::string& key) {
    // Every member must be a string, even one whose key is not used; a nested object or number
    // fails the whole pointer.
    if (!in.String(text)) return false;
    if (key == "__type") {
      type = std::move(text);
    } else if (key == "className") {
      className = std::move(text);
    } else if (key == "objectId") {
      objectId = std::move(text);
    }
    return true;
  });
  // The type is checked only after the last member, since the keys may come in any order. Objects
  // of another "__type" fail here and so take the slow road.
  if (!ok || type != "Pointer" || !IsValidName(className) || objectId.empty() ||
      objectId.size() > 64) {
    return false;
  }
  out = CloudObject::WithoutData(std::move(className), std::move(objectId));
  return true;
}

// The first character alone decides the form, and the chosen reader then checks the rest. `out`
// means something only when this returns true.
bool ReadValue(TextReader& in, CloudValue& out) {
  switch (in.Peek()) {
    case '"': {
      std::string s;
      if (!in.String(s)) return false;
      out = std::move(s);
      return true;
    }
    case '{':
      return ReadPointer(in, out);
    case 't':
    case 'f': {
      bool b = false;
      if (!in.Bool(b)) return false;
      out = b;
      return true;
    }
    case 'n':
      out = std::monostate{};
      return in.Null();
    default:
      return in.Number(out);
  }
}

}  // namespace

bool ReadStoredFields(std::string_view text, CloudObject& object) {
  TextReader in(text);
  // Held back until the whole text has proved readable, because the caller is promised an
  // unchanged object on failure.
  std::vector<std::pair<std::string, CloudValue>> fields;
  fields.reserve(16);
  bool ok = in.Object([&](const std::string& key) {
    CloudValue value;
    if (!ReadValue(in, value)) return false;
    // The value has been read by now, so a key that is invalid or reserved is skipped without
    // failing the text.
    if (IsValidName(key) && !IsReservedKey(key)) fields.emplace_back(key, std::move(value));
    return true;
  });
  // Text after the closing brace is refused too.
  if (!ok || !in.AtEnd()) return false;
  for (auto& [key, value] : fields)
    CloudObjectAccess::SetField(object, key, std::move(value));
  return true;
}

// Rights not named stay off: {"*":{"read":true},"u1":{"write":true}} gives public read without
// public write, and puts u1 among the writers only. On false, `acl` may already hold some entries,
// so the caller must discard it.
bool ReadStoredAcl(std::string_view text, CloudAcl& acl) {
  TextReader in(text);
  acl = {};
  bool ok = in.Object([&](const std::string& who) {
    bool read = false, write = false;
    bool rightsOk = in.Object([&](const std::string& right) {
      bool on = false;
      if (!in.Bool(on)) return false;
      if (right == "read") read = on;
      if (right == "write") write = on;
      return true;
    });
    if (!rightsOk) return false;
    if (who == "*") {
      acl.publicRead = read;
      acl.publicWrite = write;
    } else if (!who.starts_with("role:")) {  // roles are not used by the game
      if (read) acl.readers.insert(who);
      if (write) acl.writers.insert(who);
    }
    return true;
  });
  return ok && in.AtEnd();
}

// Parses without exceptions: a broken text yields a value that is not an object, which becomes an
// empty one so the row's id and times still have a place. These are set after parsing and so
// replace stored fields of the same name.
Json StoredRow::ToJson() const {
  Json row = Json::parse(fields, nullptr, false);
  if (!row.is_object()) row = Json::object();
  row["objectId"] = objectId;
  row["createdAt"] = IsoTime(createdMs);
  row["updatedAt"] = IsoTime(updatedMs);
  if (!acl.empty()) {
    auto parsed = Json::parse(acl, nullptr, false);
    if (parsed.is_object()) row["ACL"] = parsed;
  }
  return row;
}

void FillObject(CloudObject& object, const StoredRow& row) {
  CloudAcl acl;
  bool fast =
      ReadStoredFields(row.fields, object) && (row.acl.empty() || ReadStoredAcl(row.acl, acl));
  // A readable field text with an unreadable access list also lands here, after the fields were
  // set; the call below goes to the overload for JSON and fills the object again from the full
  // row.
  if (!fast) {
    FillObject(object, row.ToJson());
    return;
  }
  if (!row.acl.empty()) CloudObjectAccess::SetAcl(object, std::move(acl));
  CloudObjectAccess::SetStored(object,
                               {row.objectId, TimePoint(row.createdMs), TimePoint(row.updatedMs)});
}

}  // namespace pa::cloud

/*
 * Packs a list of optional strings as a MessagePack array and reads such an array back. On the
 * writing side Reserve runs before bytes are stored, so the buffer is never shorter than the
 * written count. On the reading side a cursor checks what is left before it moves, and parsing
 * ends at the first mismatch with a message and no properties.
 */
#include "game/account/msgpack_array.h"

#include <algorithm>
#include <limits>

// With 250 bytes written and 10 more asked for, 260 exceeds 256 and the buffer doubles to 512.
// With 1000 more, doubling would not be enough, so it grows to exactly 1250.
void MsgPackWriter::Reserve(std::size_t more) {
  const std::size_t needed = written_ + more;
  if (buffer_.empty()) buffer_.resize(std::max(INITIAL_BUFFER, needed), 0);
  if (needed > buffer_.size()) buffer_.resize(std::max(buffer_.size() * 2, needed), 0);
}

void MsgPackWriter::Put(std::uint8_t byte) {
  Reserve(1);
  buffer_[written_++] = byte;
}

void MsgPackWriter::PutBigEndian(std::uint64_t value, int bytes) {
  Reserve(static_cast<std::size_t>(bytes));
  // The highest byte goes first: 300 in two bytes is written as 0x01, 0x2c.
  for (int i = bytes - 1; i >= 0; --i) {
    buffer_[written_++] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Up to 15 elements the count sits in the low four bits of a single byte, so 3 gives 0x93; 16
// needs the marker 0xdc followed by 0x00, 0x10.
void MsgPackWriter::WriteArrayHeader(std::size_t count) {
  if (count <= 15) {
    Put(static_cast<std::uint8_t>(0x90 | count));
  } else if (count <= 0xffff) {
    Put(0xdc);
    PutBigEndian(count, 2);
  } else {
    Put(0xdd);
    PutBigEndian(count, 4);
  }
}

void MsgPackWriter::WriteNil() {
  Put(0xc0);
}

// The shortest header that fits is chosen, by size in bytes and not in characters: 31 bytes give
// the single byte 0xbf, 32 give 0xd9, 0x20.
void MsgPackWriter::WriteString(std::string_view text) {
  const std::size_t size = text.size();
  if (size <= 31) {
    Put(static_cast<std::uint8_t>(0xa0 | size));
  } else if (size <= 0xff) {
    Put(0xd9);
    PutBigEndian(size, 1);
  } else if (size <= 0xffff) {
    Put(0xda);
    PutBigEndian(size, 2);
  } else {
    Put(0xdb);
    PutBigEndian(size, 4);
  }
  // Room is made before buffer_.begin() is taken, because growing can move the storage and leave
  // an older iterator dangling.
  Reserve(size);
  std::copy(text.begin(), text.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(written_));
  written_ += size;
}

void MsgPackWriter::WriteProperties(const MsgPackProperties& properties) {
  WriteArrayHeader(properties.size());
  for (const MsgPackProperty& property : properties) {
    if (property) {
      WriteString(*property);
    } else {
      WriteNil();
    }
  }
}

namespace {

// A cursor over bytes owned by the caller, which must outlive it. pos_ never passes the end, so
// the unsigned subtractions cannot wrap, and a read that fails leaves the position where it was.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Byte(std::uint8_t& out) {
    if (pos_ >= bytes_.size()) return false;
    out = bytes_[pos_++];
    return true;
  }
  bool BigEndian(int count, std::size_t& out) {
    if (bytes_.size() - pos_ < static_cast<std::size_t>(count)) return false;
    out = 0;
    for (int i = 0; i < count; ++i)
      out = (out << 8) | bytes_[pos_++];
    return true;
  }
  bool Text(std::size_t size, std::string& out) {
    if (bytes_.size() - pos_ < size) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), size);
    pos_ += size;
    return true;
  }
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  std::size_t Offset() const { return pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

std::string Hex(std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

MsgPackReadResult Fail(std::string why) {
  return {{}, std::move(why)};
}

}  // namespace

MsgPackReadResult ReadMsgPackProperties(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  std::uint8_t head = 0;
  if (!in.Byte(head)) return Fail("no MessagePack data");
  std::size_t count = 0;
  if ((head & 0xf0) == 0x90) {
    count = head & 0x0f;
  } else if (head == 0xdc || head == 0xdd) {
    if (!in.BigEndian(head == 0xdc ? 2 : 4, count)) return Fail("truncated array header");
  } else {
    return Fail("expected a MessagePack array, found type byte " + Hex(head));
  }
  // Every element takes at least one byte, so a count larger than what is left is corrupt;
  // checking first keeps a forged count from reserving gigabytes.
  if (count > in.Remaining()) return Fail("array of " + std::to_string(count) + " is truncated");

  MsgPackReadResult result;
  result.properties.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Taken before the type byte is read, so the error message points at that byte and not past
    // it.
    const std::size_t at = in.Offset();
    std::uint8_t type = 0;
    if (!in.Byte(type)) return Fail("truncated at element " + std::to_string(i));
    if (type == 0xc0) {
      result.properties.emplace_back(std::nullopt);
      continue;
    }
    std::size_t size = 0;
    // The top three bits 101 mark a short string and the low five hold its size: 0xa5 announces 5
    // bytes.
    if ((type & 0xe0) == 0xa0) {
      size = type & 0x1f;
    } else if (type == 0xd9 || type == 0xda || type == 0xdb) {
      const int width = type == 0xd9 ? 1 : type == 0xda ? 2 : 4;
      if (!in.BigEndian(width, size))
        return Fail("truncated string header at element " + std::to_string(i));
    } else {
      return Fail("element " + std::to_string(i) + " at offset " + std::to_string(at) +
                  " is not a string or nil (type byte " + Hex(type) + ")");
    }
    // The bytes are copied as they stand; whether they form valid UTF-8 is not checked here.
    std::string text;
    if (!in.Text(size, text))
      return Fail("string of element " + std::to_string(i) + " is truncated");
    result.properties.emplace_back(std::move(text));
  }
  return result;
}

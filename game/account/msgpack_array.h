#pragma once

// The stored form of a local record: a MessagePack array of the record's properties in
// declared order, each a UTF-8 string or nil. That is all the local store keeps, so this
// small codec replaces a general serialiser.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// nullopt is MessagePack nil.
using MsgPackProperty = std::optional<std::string>;
using MsgPackProperties = std::vector<MsgPackProperty>;

// Packs like a general serialiser's stream: the bytes go into a working buffer allocated at
// 256 bytes that grows to the larger of twice its size and the size needed. Buffer() is the
// whole allocation, zeros after the written bytes; the cipher takes all of it.
class MsgPackWriter {
 public:
  static constexpr std::size_t INITIAL_BUFFER = 256;

  void WriteArrayHeader(std::size_t count);
  void WriteNil();
  void WriteString(std::string_view text);
  void WriteProperties(const MsgPackProperties& properties);

  const std::vector<std::uint8_t>& Buffer() const { return buffer_; }
  std::size_t Written() const { return written_; }

 private:
  void Reserve(std::size_t more);
  void Put(std::uint8_t byte);
  void PutBigEndian(std::uint64_t value, int bytes);

  std::vector<std::uint8_t> buffer_;
  std::size_t written_ = 0;
};

struct MsgPackReadResult {
  MsgPackProperties properties;
  std::string error;  // empty when the bytes held an array of strings and nils
};

// Reads the first MessagePack object of `bytes`, which must be an array of strings and nils;
// whatever follows it (the zero fill of the working buffer) is ignored.
MsgPackReadResult ReadMsgPackProperties(std::span<const std::uint8_t> bytes);

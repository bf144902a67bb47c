/*
 * Turns room messages into datagrams and back. A datagram is a version byte, a type byte and then
 * the fields with no padding or names, so both ends must agree on their order and kinds. Encode
 * visits the message with a Writer that appends to the caller's buffer; Decode checks the two
 * header bytes, then has ReadBody pick the struct for the type and fill it through a Reader. The
 * Reader keeps its first error and yields zeros after it, so field lists run through without
 * checks of their own and Decode tests the outcome once, at the end.
 */
#include "services/room/protocol.h"

#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

namespace pa::room {
namespace {

// Raw copies numbers as they lie in memory, on both sides; a big-endian host would need a byte
// swap there before this could go.
static_assert(std::endian::native == std::endian::little, "the wire is little-endian");

// Every message, and every part a message is made of, lists its fields once, in a `Fields`
// template below. The Writer and the Reader both instantiate it: the writer takes the fields
// out of a const message, the reader fills a new one and checks each length as it goes. A
// field's wire kind is the method that names it (I32, Str, Part, List ...), in wire order.

// What a Fields template receives from its IO: a const message to write, a message to fill.
template <typename IO, typename T>
using Ref = typename IO::template Ref<T>&;

// These numbers travel in front of each value, so changing one breaks peers that still use the old
// one. None is 0: a failed read yields 0, which must not pass for a tag.
enum class ValueTag : std::uint8_t {
  Bool = 1,
  Byte = 2,
  Short = 3,
  Int = 4,
  Float = 5,
  String = 6,
  Vector2 = 7,
  Vector3 = 8,
};

class Writer {
 public:
  template <typename T>
  using Ref = const T;

  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

  // Grows the buffer first and copies the bytes in, as a field may start at any offset and a
  // direct store through a cast pointer could be misaligned.
  template <typename T>
  void Raw(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto at = out_.size();
    out_.resize(at + sizeof(T));
    std::memcpy(out_.data() + at, &value, sizeof(T));
  }
  void U8(std::uint8_t v) { out_.push_back(v); }
  void Bool(bool v) { out_.push_back(v ? 1 : 0); }
  // Here for the counts of strings and lists. The Reader has no U16, so a Fields template that
  // named this one would not compile for reading.
  void U16(std::uint16_t v) { Raw(v); }
  void I16(std::int16_t v) { Raw(v); }
  void I32(std::int32_t v) { Raw(v); }
  void F32(float v) { Raw(v); }
  // Callers keep strings within kMaxString; longer ones are cut rather than sent broken.
  void Str(const std::string& s) {
    // The length counts bytes, not characters, and must be the cut one, or the reader would take
    // the next field for text. "abc" takes 5 bytes: 3 and 0 for the length, then the letters.
    const auto n = static_cast<std::uint16_t>(s.size() < kMaxString ? s.size() : kMaxString);
    U16(n);
    out_.insert(out_.end(), s.begin(), s.begin() + n);
  }
  // The tag comes first because the reader must know the type before it knows how many bytes
  // follow: a bool takes 2 bytes in all, an Int 5, a Vector3 13.
  void Value(const RoomValue& value) {
    std::visit(
        [this](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) {
            U8(static_cast<std::uint8_t>(ValueTag::Bool));
            Bool(v);
          } else if constexpr (std::is_same_v<T, std::uint8_t>) {
            U8(static_cast<std::uint8_t>(ValueTag::Byte));
            U8(v);
          } else if constexpr (std::is_same_v<T, std::int16_t>) {
            U8(static_cast<std::uint8_t>(ValueTag::Short));
            I16(v);
          } else if constexpr (std::is_same_v<T, std::int32_t>) {
            U8(static_cast<std::uint8_t>(ValueTag::Int));
            I32(v);
          } else if constexpr (std::is_same_v<T, float>) {
            U8(static_cast<std::uint8_t>(ValueTag::Float));
            F32(v);
          } else if constexpr (std::is_same_v<T, std::string>) {
            U8(static_cast<std::uint8_t>(ValueTag::String));
            Str(v);
          } else if constexpr (std::is_same_v<T, NetVector2>) {
            U8(static_cast<std::uint8_t>(ValueTag::Vector2));
            Part(v);
          } else {
            // Takes the one alternative left over; a new value type needs a branch above this, a
            // tag, and a case in Reader::Value.
            U8(static_cast<std::uint8_t>(ValueTag::Vector3));
            Part(v);
          }
        },
        value);
  }
  // A field that is a part with Fields of its own.
  template <typename T>
  void Part(const T& part) {
    // The overloads stand further down. Argument-dependent lookup finds them through the Writer
    // itself, which is why it also works for a std::pair, whose own namespace has none.
    Fields(*this, part);
  }
  // A list behind a one-byte count; entries past `cap` are cut (callers stay within it).
  template <typename T>
  void Capped(const std::vector<T>& list, std::size_t cap) {
    // The count and the loop share this cut length, so the two stay in step. The cap has to be 255
    // or less to fit the count byte.
    const auto n = list.size() < cap ? list.size() : cap;
    U8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
      Part(list[i]);
  }
  // A list behind a two-byte count.
  template <typename T>
  void List(const std::vector<T>& list) {
    // Nothing is cut here, unlike in Capped, and the reader refuses more than kMaxListEntries, so
    // the caller has to keep the list within that.
    U16(static_cast<std::uint16_t>(list.size()));
    for (const auto& entry : list)
      Part(entry);
  }
  // A part behind a presence flag.
  template <typename T>
  void Optional(const std::optional<T>& part) {
    Bool(part.has_value());
    if (part) Part(*part);
  }
  // The reader's checks of a value's range; what we write is ours.
  void Check(bool) {}

 private:
  std::vector<std::uint8_t>& out_;
};

// Walks the bytes once, front to back. at_ never passes the end, so the size minus at_ cannot wrap
// below zero; each read must check what is left before it moves at_. The span is borrowed, so the
// bytes must outlive the Reader.
class Reader {
 public:
  template <typename T>
  using Ref = T;

  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  DecodeError error() const { return error_; }
  bool ok() const { return error_ == DecodeError::None; }
  bool AtEnd() const { return at_ == bytes_.size(); }

  // Keeps the first error only: what fails later is mostly a result of it and would hide the
  // cause.
  void Fail(DecodeError e) {
    if (error_ == DecodeError::None) error_ = e;
  }

  template <typename T>
  T Raw() {
    T value{};
    // After an error nothing more is read and at_ stays put; the caller gets zero, which also
    // makes later counts 0 and ends their loops.
    if (!ok()) return value;
    if (bytes_.size() - at_ < sizeof(T)) {
      Fail(DecodeError::Truncated);
      return value;
    }
    std::memcpy(&value, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  void U8(std::uint8_t& v) { v = Raw<std::uint8_t>(); }
  void Bool(bool& v) {
    const auto byte = Raw<std::uint8_t>();
    // Only 0 and 1 are what the Writer sends; another byte means the two sides are out of step.
    if (byte > 1) Fail(DecodeError::BadValue);
    v = byte == 1;
  }
  void I16(std::int16_t& v) { v = Raw<std::int16_t>(); }
  void I32(std::int32_t& v) { v = Raw<std::int32_t>(); }
  void F32(float& v) { v = Raw<float>(); }
  void Str(std::string& s) {
    const auto n = Raw<std::uint16_t>();
    if (!ok()) return;
    // Tested before the bytes left, so an overlong length is reported as TooLong even when the
    // datagram is short as well. Either way the string stays as it was.
    if (n > kMaxString) {
      Fail(DecodeError::TooLong);
      return;
    }
    if (bytes_.size() - at_ < n) {
      Fail(DecodeError::Truncated);
      return;
    }
    s.assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
  }
  void Value(RoomValue& value) {
    // Every known tag returns from its case, so only an unknown tag or a failed read, which gives
    // 0, gets past the switch.
    switch (static_cast<ValueTag>(Raw<std::uint8_t>())) {
      case ValueTag::Bool:
        return Read(&Reader::Bool, value);
      case ValueTag::Byte:
        return Read(&Reader::U8, value);
      case ValueTag::Short:
        return Read(&Reader::I16, value);
      case ValueTag::Int:
        return Read(&Reader::I32, value);
      case ValueTag::Float:
        return Read(&Reader::F32, value);
      case ValueTag::String:
        return Read(&Reader::Str, value);
      case ValueTag::Vector2:
        return Read(&Reader::Part<NetVector2>, value);
      case ValueTag::Vector3:
        return Read(&Reader::Part<NetVector3>, value);
    }
    // With an error already set this changes nothing; otherwise the tag was unknown.
    Fail(ok() ? DecodeError::BadValue : error_);
  }
  template <typename T>
  void Part(T& part) {
    Fields(*this, part);
  }
  template <typename T>
  void Capped(std::vector<T>& list, std::size_t cap) {
    const auto n = Raw<std::uint8_t>();
    // No return is needed: the error makes ok() false, so the loop below does not start. An entry
    // that fails midway stays in the list half filled, and Decode drops the whole message.
    if (n > cap) Fail(DecodeError::TooLong);
    for (std::size_t i = 0; i < n && ok(); ++i)
      Part(list.emplace_back());
  }
  // A count that cannot fit in what is left is refused before anything is reserved.
  template <typename T>
  void List(std::vector<T>& list) {
    const auto n = Raw<std::uint16_t>();
    if (n > kMaxListEntries) Fail(DecodeError::TooLong);
    // A WirePlayer with empty strings takes 8 bytes, so a count of 10 with 50 bytes left fails
    // here, before the first entry is made. Longer strings can still run out later, which the
    // reads catch.
    if (ok() && static_cast<std::size_t>(n) * MinimumBytes<T>() > bytes_.size() - at_)
      Fail(DecodeError::Truncated);
    for (std::size_t i = 0; i < n && ok(); ++i)
      Part(list.emplace_back());
  }
  template <typename T>
  void Optional(std::optional<T>& part) {
    // Stays false if the flag cannot be read, so no part is created then.
    bool present = false;
    Bool(present);
    if (present) Part(part.emplace());
  }
  void Check(bool valid) {
    if (!valid) Fail(DecodeError::BadValue);
  }

 private:
  template <typename T>
  void Read(void (Reader::*read)(T&), RoomValue& value) {
    // The exact type of v selects the alternative: a Short comes back as an int16 and would be
    // written again under the same tag.
    T v{};
    (this->*read)(v);
    value = std::move(v);
  }
  // The fewest bytes an entry takes: its encoding with every string and list empty.
  template <typename T>
  static std::size_t MinimumBytes() {
    // Worked out once per entry type by writing a default one, so it follows the Fields template
    // when a field is added.
    static const std::size_t bytes = [] {
      std::vector<std::uint8_t> out;
      Writer w(out);
      w.Part(T{});
      return out.size();
    }();
    return bytes;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  DecodeError error_ = DecodeError::None;
};

// The parts messages are made of.

template <typename IO>
void Fields(IO& io, Ref<IO, NetVector2> v) {
  // IO is deduced from the first argument alone; the type of the second then chooses among the
  // overloads. Changing the order or kind of fields in any of them changes the wire, so
  // kProtocolVersion has to change with it.
  io.F32(v.x);
  io.F32(v.y);
}
template <typename IO>
void Fields(IO& io, Ref<IO, NetVector3> v) {
  io.F32(v.x);
  io.F32(v.y);
  io.F32(v.z);
}
template <typename IO>
void Fields(IO& io, Ref<IO, NetQuaternion> q) {
  io.F32(q.x);
  io.F32(q.y);
  io.F32(q.z);
  io.F32(q.w);
}
// Lets a list of values go through Capped and Part like a list of structs; the tag is handled in
// Value.
template <typename IO>
void Fields(IO& io, Ref<IO, RoomValue> value) {
  io.Value(value);
}
// An animator parameter: its name and its integer.
template <typename IO>
void Fields(IO& io, Ref<IO, std::pair<std::string, std::int32_t>> parameter) {
  io.Str(parameter.first);
  io.I32(parameter.second);
}
template <typename IO>
void Fields(IO& io, Ref<IO, SyncState> s) {
  io.Part(s.position);
  io.Part(s.scale);
  io.Capped(s.parameters, kMaxParameters);
}
template <typename IO>
void Fields(IO& io, Ref<IO, WirePlayer> p) {
  io.I32(p.actor);
  io.Str(p.name);
  io.Str(p.userId);
}
template <typename IO>
void Fields(IO& io, Ref<IO, NetObject> o) {
  io.I32(o.viewId);
  io.I32(o.owner);
  io.I32(o.creator);
  io.Str(o.path);
  io.Part(o.position);
  io.Part(o.rotation);
  io.U8(o.group);
  // An object without a state costs one zero byte here; with one, the state follows the flag.
  io.Optional(o.state);
}
template <typename IO>
void Fields(IO& io, Ref<IO, SyncEntry> e) {
  io.I32(e.sender);
  io.I32(e.viewId);
  io.Part(e.state);
}

// Client to server.

template <typename IO>
void Fields(IO& io, Ref<IO, HelloMsg> m) {
  io.Str(m.gameVersion);
  io.Str(m.playerName);
}
template <typename IO>
void Fields(IO& io, Ref<IO, JoinOrCreateMsg> m) {
  io.Str(m.room);
  io.U8(m.maxPlayers);
  io.Bool(m.publishUserId);
}
// No body: the two header bytes are the whole message, and a third would be refused as trailing.
template <typename IO>
void Fields(IO&, Ref<IO, LeaveMsg>) {}
template <typename IO>
void Fields(IO& io, Ref<IO, InstantiateMsg> m) {
  io.I32(m.viewId);
  io.Str(m.path);
  io.Part(m.position);
  io.Part(m.rotation);
  io.U8(m.group);
  io.Bool(m.roomObject);
}
template <typename IO>
void Fields(IO& io, Ref<IO, DestroyMsg> m) {
  io.I32(m.viewId);
}
template <typename IO>
void Fields(IO& io, Ref<IO, RpcMsg> m) {
  io.I32(m.viewId);
  io.Str(m.method);
  io.U8(m.target);
  io.I32(m.actor);
  // Runs after the fields are read and matters to the Reader only. A target over kTargetActor
  // marks the message as bad, and the arguments below are then skipped.
  io.Check(m.target <= kTargetActor);
  io.Capped(m.args, kMaxValues);
}
template <typename IO>
void Fields(IO& io, Ref<IO, EventMsg> m) {
  io.U8(m.code);
  io.Capped(m.content, kMaxValues);
}
template <typename IO>
void Fields(IO& io, Ref<IO, SyncMsg> m) {
  io.I32(m.viewId);
  io.Part(m.state);
}

// Server to client.

template <typename IO>
void Fields(IO& io, Ref<IO, WelcomeMsg> m) {
  io.Str(m.userId);
}
template <typename IO>
void Fields(IO&, Ref<IO, LobbyJoinedMsg>) {}
template <typename IO>
void Fields(IO& io, Ref<IO, JoinedMsg> m) {
  io.Str(m.room);
  io.U8(m.maxPlayers);
  io.I32(m.actor);
  io.I32(m.master);
  io.List(m.players);
}
template <typename IO>
void Fields(IO& io, Ref<IO, JoinFailedMsg> m) {
  io.U8(m.code);
  io.Str(m.message);
}
template <typename IO>
void Fields(IO&, Ref<IO, LeftMsg>) {}
template <typename IO>
void Fields(IO& io, Ref<IO, PlayerEnteredMsg> m) {
  io.Part(m.player);
}
template <typename IO>
void Fields(IO& io, Ref<IO, PlayerLeftMsg> m) {
  io.I32(m.actor);
}
template <typename IO>
void Fields(IO& io, Ref<IO, MasterSwitchedMsg> m) {
  io.I32(m.actor);
}
template <typename IO>
void Fields(IO& io, Ref<IO, InstantiatedMsg> m) {
  io.Part(m.object);
}
template <typename IO>
void Fields(IO& io, Ref<IO, DestroyedMsg> m) {
  io.I32(m.viewId);
}
// Carries the sender where RpcMsg has the target and actor; the arguments keep the same cap, so a
// list accepted in one fits the other.
template <typename IO>
void Fields(IO& io, Ref<IO, RpcRelayMsg> m) {
  io.I32(m.sender);
  io.I32(m.viewId);
  io.Str(m.method);
  io.Capped(m.args, kMaxValues);
}
template <typename IO>
void Fields(IO& io, Ref<IO, EventRelayMsg> m) {
  io.I32(m.sender);
  io.U8(m.code);
  io.Capped(m.content, kMaxValues);
}
// BeginSyncBatch and EncodeSyncEntry write this same layout by hand; a field added here must be
// added there too.
template <typename IO>
void Fields(IO& io, Ref<IO, SyncBatchMsg> m) {
  io.List(m.entries);
}
template <typename IO>
void Fields(IO& io, Ref<IO, RefusedMsg> m) {
  io.Str(m.reason);
}

// Between the processes of a fleet, through the player.

template <typename IO>
void Fields(IO& io, Ref<IO, AdmitMsg> m) {
  io.Str(m.ticket);
}
template <typename IO>
void Fields(IO& io, Ref<IO, HandOverMsg> m) {
  io.Str(m.address);
  io.Str(m.ticket);
}

// Has no body on purpose of the build: a message in the variant without a line below cannot be
// built. Each struct needs a type of its own, since ReadBody stops at the first match.
template <typename T>
constexpr MessageType TypeOf();
#define PA_ROOM_TYPE(Struct, Type)         \
  template <>                              \
  constexpr MessageType TypeOf<Struct>() { \
    return MessageType::Type;              \
  }
PA_ROOM_TYPE(HelloMsg, Hello)
PA_ROOM_TYPE(JoinOrCreateMsg, JoinOrCreate)
PA_ROOM_TYPE(LeaveMsg, Leave)
PA_ROOM_TYPE(InstantiateMsg, Instantiate)
PA_ROOM_TYPE(DestroyMsg, Destroy)
PA_ROOM_TYPE(RpcMsg, Rpc)
PA_ROOM_TYPE(EventMsg, Event)
PA_ROOM_TYPE(SyncMsg, Sync)
PA_ROOM_TYPE(WelcomeMsg, Welcome)
PA_ROOM_TYPE(LobbyJoinedMsg, LobbyJoined)
PA_ROOM_TYPE(JoinedMsg, Joined)
PA_ROOM_TYPE(JoinFailedMsg, JoinFailed)
PA_ROOM_TYPE(LeftMsg, Left)
PA_ROOM_TYPE(PlayerEnteredMsg, PlayerEntered)
PA_ROOM_TYPE(PlayerLeftMsg, PlayerLeft)
PA_ROOM_TYPE(MasterSwitchedMsg, MasterSwitched)
PA_ROOM_TYPE(InstantiatedMsg, Instantiated)
PA_ROOM_TYPE(DestroyedMsg, Destroyed)
PA_ROOM_TYPE(RpcRelayMsg, RpcRelay)
PA_ROOM_TYPE(EventRelayMsg, EventRelay)
PA_ROOM_TYPE(SyncBatchMsg, SyncBatch)
PA_ROOM_TYPE(RefusedMsg, Refused)
PA_ROOM_TYPE(AdmitMsg, Admit)
PA_ROOM_TYPE(HandOverMsg, HandOver)
#undef PA_ROOM_TYPE

// The message whose type byte came in, read by its own Fields; every alternative of Message
// is tried, so a new message needs no line here.
template <typename... M>
Message ReadBody(Reader& r, MessageType type, std::type_identity<std::variant<M...>>) {
  // A placeholder until a type matches. If none does, the error set below keeps it from being
  // taken for a real LeaveMsg.
  Message message = LeaveMsg{};
  const auto readAs = [&]<typename T>(std::type_identity<T>) {
    if (type != TypeOf<T>()) return false;
    T m;
    Fields(r, m);
    message = std::move(m);
    return true;
  };
  // The fold stops at the first alternative that returns true, so one body at most is read from
  // the Reader.
  if (!(readAs(std::type_identity<M>{}) || ...)) r.Fail(DecodeError::UnknownType);
  return message;
}

}  // namespace

// Appends without clearing, so a caller that reuses a buffer for a new datagram has to empty it
// first.
void Encode(const Message& message, std::vector<std::uint8_t>& out) {
  Writer w(out);
  std::visit(
      [&w](const auto& m) {
        w.U8(kProtocolVersion);
        w.U8(static_cast<std::uint8_t>(TypeOf<std::decay_t<decltype(m)>>()));
        Fields(w, m);
      },
      message);
}

std::vector<std::uint8_t> Encode(const Message& message) {
  std::vector<std::uint8_t> out;
  Encode(message, out);
  return out;
}

// Writes the entry alone, with no header, so its bytes can be appended after BeginSyncBatch or
// copied into several batches.
void EncodeSyncEntry(const SyncEntry& entry, std::vector<std::uint8_t>& out) {
  Writer w(out);
  w.Part(entry);
}

// Starts a batch with 4 bytes: version, type and count. Exactly `count` entries must follow: with
// a count of 3, two entries decode as Truncated and four as TrailingBytes.
void BeginSyncBatch(std::uint16_t count, std::vector<std::uint8_t>& out) {
  Writer w(out);
  w.U8(kProtocolVersion);
  w.U8(static_cast<std::uint8_t>(MessageType::SyncBatch));
  w.U16(count);
}

const char* DecodeErrorName(DecodeError error) {
  // Without a default, a compiler can warn when a new error has no text; the last return is for
  // values outside the enum.
  switch (error) {
    case DecodeError::None:
      return "none";
    case DecodeError::Empty:
      return "empty datagram";
    case DecodeError::WrongVersion:
      return "wrong protocol version";
    case DecodeError::UnknownType:
      return "unknown message type";
    case DecodeError::Truncated:
      return "truncated";
    case DecodeError::TooLong:
      return "length over the limit";
    case DecodeError::BadValue:
      return "bad value";
    case DecodeError::TrailingBytes:
      return "trailing bytes";
  }
  return "unknown";
}

Decoded Decode(std::span<const std::uint8_t> bytes) {
  // One byte counts as empty too, as the header needs two.
  if (bytes.size() < 2) return {std::nullopt, DecodeError::Empty};
  // Comes before the type is looked at, because type numbers and fields mean something only within
  // one version.
  if (bytes[0] != kProtocolVersion) return {std::nullopt, DecodeError::WrongVersion};
  Reader r(bytes.subspan(2));
  auto message = ReadBody(r, static_cast<MessageType>(bytes[1]), std::type_identity<Message>{});
  // Left-over bytes mean the sender's fields differ from ours, even if all of ours could be read.
  if (r.ok() && !r.AtEnd()) r.Fail(DecodeError::TrailingBytes);
  // The message may be half filled at this point, so it is dropped and only the error goes back.
  if (!r.ok()) return {std::nullopt, r.error()};
  return {std::move(message), DecodeError::None};
}

}  // namespace pa::room

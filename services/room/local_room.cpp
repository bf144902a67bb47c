#include "services/room/local_room.h"

#include <arpa/inet.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "services/room/room_core.h"

namespace pa::room {
namespace {

// One connection between a client and the room: a queue each way and who has hung up.
struct Pipe {
  enum class State { Opening, Up, Done };
  State state = State::Opening;
  int id = -1;                 // the room's connection id while up
  bool clientClosing = false;  // the client said goodbye
  bool clientReset = false;    // the client dropped the link
  bool serverClosing = false;  // the room closed it (a refusal, a goodbye)
  std::deque<std::vector<std::uint8_t>> toRoom;
  std::deque<std::vector<std::uint8_t>> toClient;
};

// The room's list of connections, which links reach to open a new one.
struct Hub {
  std::vector<std::shared_ptr<Pipe>> pipes;  // by handle; null where free
  bool gone = false;
};

class MemoryLink final : public ClientLink {
 public:
  explicit MemoryLink(std::shared_ptr<Hub> hub) : hub_(std::move(hub)) {}
  ~MemoryLink() override { Reset(); }

  bool Open(std::string* error) override {
    Reset();
    if (hub_->gone) {
      *error = "the room in this process is gone";
      return false;
    }
    pipe_ = std::make_shared<Pipe>();
    auto free = std::find(hub_->pipes.begin(), hub_->pipes.end(), nullptr);
    if (free != hub_->pipes.end())
      *free = pipe_;
    else
      hub_->pipes.push_back(pipe_);
    upTold_ = false;
    return true;
  }

  bool Send(std::span<const std::uint8_t> bytes, Delivery) override {
    if (!pipe_ || pipe_->state == Pipe::State::Done || pipe_->clientClosing) return false;
    pipe_->toRoom.emplace_back(bytes.begin(), bytes.end());
    return true;
  }

  void Poll(Events& events) override {
    if (!pipe_) return;
    if (hub_->gone && pipe_->state != Pipe::State::Done) pipe_->state = Pipe::State::Done;
    if (pipe_->state != Pipe::State::Opening && !upTold_ && !hub_->gone) {
      upTold_ = true;
      events.OnLinkUp();
    }
    // A callback may reset the link (and drop this pipe) while the queue is walked.
    for (auto pipe = pipe_; pipe_ == pipe && !pipe->toClient.empty();) {
      const auto message = std::move(pipe->toClient.front());
      pipe->toClient.pop_front();
      events.OnLinkMessage(message);
    }
    if (pipe_ && pipe_->state == Pipe::State::Done) {
      const bool closedHere = pipe_->clientClosing && !pipe_->serverClosing;
      pipe_.reset();
      events.OnLinkDown(!upTold_     ? LinkEnd::Unreachable
                        : closedHere ? LinkEnd::Closed
                                     : LinkEnd::ServerClosed);
    }
  }

  void Flush() override {}

  void Close() override {
    if (pipe_) pipe_->clientClosing = true;
  }

  void Reset() override {
    if (pipe_) pipe_->clientReset = true;
    pipe_.reset();
  }

  std::string describe() const override { return "the room in this process"; }

 private:
  std::shared_ptr<Hub> hub_;
  std::shared_ptr<Pipe> pipe_;
  bool upTold_ = false;
};

}  // namespace

struct LocalRoom::Impl final : ServerTransport {
  RoomCore core;
  std::shared_ptr<Hub> hub = std::make_shared<Hub>();

  explicit Impl(ServerSettings s) : core(std::move(s)) {}

  ~Impl() override { hub->gone = true; }

  std::size_t Send(std::span<const std::uint32_t> handles, std::span<const std::uint8_t> bytes,
                   Delivery) override {
    for (const auto handle : handles)
      hub->pipes[handle]->toClient.emplace_back(bytes.begin(), bytes.end());
    return handles.size();
  }

  void Close(std::uint32_t handle) override { hub->pipes[handle]->serverClosing = true; }

  const char* name() const override { return "memory"; }

  void Pump() {
    const auto now = RoomClock::now();
    for (std::uint32_t handle = 0; handle < hub->pipes.size(); ++handle) {
      auto& slot = hub->pipes[handle];
      if (!slot) continue;
      auto& pipe = *slot;
      if (pipe.state == Pipe::State::Opening && !pipe.clientReset) {
        pipe.state = Pipe::State::Up;
        pipe.id = core.Open(*this, handle, PeerAddress{htonl(INADDR_LOOPBACK), 0});
      }
      if (pipe.state == Pipe::State::Up) {
        while (!pipe.toRoom.empty() && !pipe.clientReset) {
          const auto message = std::move(pipe.toRoom.front());
          pipe.toRoom.pop_front();
          core.Receive(pipe.id, message, now);
        }
        if (pipe.clientReset || pipe.clientClosing || pipe.serverClosing) {
          core.Closed(pipe.id);
          pipe.toRoom.clear();
          pipe.state = Pipe::State::Done;
        }
      }
      // The slot is free once the room is done with it; the link keeps its own end.
      if (pipe.state == Pipe::State::Done || pipe.clientReset) slot.reset();
    }
    core.Tick(now);
  }
};

LocalRoom::LocalRoom(ServerSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}

LocalRoom::~LocalRoom() = default;

std::unique_ptr<ClientLink> LocalRoom::Connect() {
  return std::make_unique<MemoryLink>(impl_->hub);
}

void LocalRoom::Pump() {
  impl_->Pump();
}

ServerMetrics LocalRoom::Metrics() const {
  return impl_->core.Metrics();
}

}  // namespace pa::room

/*
 * Wraps another cloud backend so that an answer is held until a frame later than the one its
 * request was made in. A tracked request opens a ticket stamped with the current frame; when the
 * inner backend answers, the ticket closes and the caller's callback joins a held list under that
 * stamp. Pump drives the inner backend, waits in real time while older tickets are open, then runs
 * the held callbacks whose frame has passed.
 */
#include "services/cloud/frame_paced_cloud.h"

#include <chrono>
#include <thread>

namespace pa {

void FramePacedCloud::SignUp(const std::string& userName, const std::string& password,
                             DoneCallback done) {
  inner_.SignUp(userName, password, Track(std::move(done)));
}

void FramePacedCloud::LogIn(const std::string& userName, const std::string& password,
                            DoneCallback done) {
  inner_.LogIn(userName, password, Track(std::move(done)));
}

void FramePacedCloud::LogOut(DoneCallback done) {
  inner_.LogOut(Track(std::move(done)));
}

void FramePacedCloud::Find(const CloudQuery& query, FindCallback done) {
  const auto ticket = Open();
  inner_.Find(query,
              [this, ticket, done](const CloudError& error, std::vector<CloudObjectPtr> found) {
                Close(ticket, [done, error, found = std::move(found)]() mutable {
                  if (done) done(error, std::move(found));
                });
              });
}

void FramePacedCloud::Fetch(CloudObjectPtr object, DoneCallback done) {
  inner_.Fetch(std::move(object), Track(std::move(done)));
}

void FramePacedCloud::Save(CloudObjectPtr object, DoneCallback done) {
  inner_.Save(std::move(object), Track(std::move(done)));
}

void FramePacedCloud::Pump() {
  const int frame = currentFrame_();
  // Measured on the real steady clock, since the worker answers in real time. A ticket still open
  // at the deadline stays open, and its answer is held when it does come.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  inner_.Pump();
  while (Waiting(frame) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    inner_.Pump();
  }
  // Answers to requests of earlier frames, in the order they came.
  std::vector<Held> due;
  for (auto it = held_.begin(); it != held_.end();) {
    // An answer to a request of frame 7 stays held during frame 7 and is due from frame 8 on.
    if (it->frame < frame) {
      due.push_back(std::move(*it));
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
  // Callbacks run only after the walk over held_, because one that makes a new request could add
  // to held_ and invalidate the iterator.
  for (auto& answer : due)
    answer.deliver();
}

std::uint64_t FramePacedCloud::Open() {
  open_[++lastTicket_] = currentFrame_();
  return lastTicket_;
}

void FramePacedCloud::Close(std::uint64_t ticket, std::function<void()> deliver) {
  auto it = open_.find(ticket);
  // The stamp is the frame of the request, not the frame in which the answer happened to arrive.
  const int frame = it == open_.end() ? currentFrame_() : it->second;
  if (it != open_.end()) open_.erase(it);
  held_.push_back({frame, std::move(deliver)});
}

FramePacedCloud::DoneCallback FramePacedCloud::Track(DoneCallback done) {
  const auto ticket = Open();
  return [this, ticket, done](const CloudError& error) {
    Close(ticket, [done, error] {
      if (done) done(error);
    });
  };
}

bool FramePacedCloud::Waiting(int frame) const {
  for (const auto& [ticket, issued] : open_)
    if (issued < frame) return true;
  return false;
}

}  // namespace pa

#include "engine/presenter.h"

#include <chrono>
#include <thread>

namespace pa {

void Presenter::WaitNextFrame(int targetFrameRate) {
  // Sleeps may end early; the schedule, not the sleep, decides when the frame is due.
  for (double left = SecondsToNextFrame(targetFrameRate); left > 0;
       left = SecondsToNextFrame(targetFrameRate))
    std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

}  // namespace pa

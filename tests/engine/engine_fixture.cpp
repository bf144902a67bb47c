/*
 * Logs a component's calls into the fixture's journal, reaching the protected Note through a local
 * subclass.
 */
#include "engine_fixture.h"

namespace pa::testing {

std::vector<std::string>* Recorder::journal = nullptr;

void Recorder::Log(const char* what) {
  struct Access : EngineTest {
    using EngineTest::Note;
  };
  Access::Note(tag + "." + what);
}

}  // namespace pa::testing

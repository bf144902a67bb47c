// arena: the game client.

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/automation_driver.h"
#include "engine/runtime.h"
#include "options.h"
#include "wiring.h"

int main(int argc, char** argv) {
  using namespace pa::arena;
  Options options;
  std::string error;
  if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::cerr << "arena: " << error << "\n" << Usage();
    return 2;
  }
  if (options.help) {
    std::cout << Usage();
    return 0;
  }
  std::unique_ptr<pa::Presenter> presenter = MakePresenter(options, error);
  if (!presenter) {
    std::cerr << "arena: " << error << "\n";
    return 2;
  }
  std::ifstream scriptFile;
  if (!options.script.empty() && options.script != "-") {
    scriptFile.open(options.script);
    if (!scriptFile) {
      std::cerr << "arena: cannot read the script " << options.script << "\n";
      return 2;
    }
  }

  const std::string dataDir = ResolveDataDir(options);
  pa::RuntimeOptions runtimeOptions;
  runtimeOptions.dataDir = dataDir;
  runtimeOptions.logToFile = true;
  pa::Runtime runtime(runtimeOptions, std::move(presenter));
  auto services = WireServices(options, dataDir, runtime);
  const std::string first = RegisterContent(options);
  if (!runtime.LoadFirstScene(first)) {
    std::cerr << "arena: no scene named " << first << "\n";
    return 2;
  }

  int code = 0;
  if (options.script.empty()) {
    code = runtime.Run();
  } else {
    pa::AutomationDriver driver(runtime, std::cout);
    code = driver.Run(options.script == "-" ? std::cin : scriptFile);
  }
  runtime.Clear();
  return code;
}
